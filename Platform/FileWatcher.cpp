/*
 * Keeps two path-keyed tables, models and textures, in one process-wide object and compares stored
 * modification times with the disk on each poll. Adding a path records its current time; polling
 * collects the paths whose time differs and hands them to that table's reload function.
 */
#include "FileWatcher.hpp"

#include <system_error>
#include <vector>

namespace
{
// A file that cannot be read gets the minimum time, so that it counts as
// changed once it can be read again.
std::filesystem::file_time_type ModificationTime(const std::string& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    return error ? std::filesystem::file_time_type::min() : time;
}
}

FileWatcher& FileWatcher::Instance()
{
    // Built on first call, so code running during static initialisation can already use it.
    static FileWatcher watcher;
    return watcher;
}

void FileWatcher::AddModel(const std::string& path)
{
    Remember(models, path);
}

void FileWatcher::AddTexture(const std::string& path)
{
    Remember(textures, path);
}

int FileWatcher::TimesModelAdded(const std::string& path) const
{
    return TimesAdded(models, path);
}

int FileWatcher::TimesTextureAdded(const std::string& path) const
{
    return TimesAdded(textures, path);
}

void FileWatcher::SetModelReloader(ReloadFunction reload)
{
    modelReloader = reload;
}

void FileWatcher::SetTextureReloader(ReloadFunction reload)
{
    textureReloader = reload;
}

void FileWatcher::Poll()
{
    ReloadChanged(models, modelReloader);
    ReloadChanged(textures, textureReloader);
}

void FileWatcher::Remember(WatchedFiles& files, const std::string& path)
{
    WatchedFile& file = files[path];
    // Adding a known path again also refreshes its time, so a change made before that is no longer
    // reported.
    file.knownTime = ModificationTime(path);
    ++file.timesAdded;
}

int FileWatcher::TimesAdded(const WatchedFiles& files, const std::string& path)
{
    // A lookup with find leaves unknown paths out of the table, where Poll would otherwise check
    // them.
    const auto found = files.find(path);
    return found != files.end() ? found->second.timesAdded : 0;
}

// The reloads run after the scan, since a reload may register paths again.
void FileWatcher::ReloadChanged(WatchedFiles& files, ReloadFunction reload)
{
    std::vector<std::string> changed;
    for (auto& [path, file] : files)
    {
        const auto time = ModificationTime(path);
        // Any difference counts, even an older time.
        if (time != std::filesystem::file_time_type::min() && time != file.knownTime)
        {
            // Stored before the reload and even without a reloader, so each change is reported
            // once and not retried.
            file.knownTime = time;
            changed.push_back(path);
        }
    }
    if (reload == nullptr)
    {
        return;
    }
    for (const std::string& path : changed)
    {
        reload(path);
    }
}
