#ifndef TROVANE_FILEWATCHER_HPP
#define TROVANE_FILEWATCHER_HPP

#include <filesystem>
#include <map>
#include <string>

// Remembers the model and texture files the engine loaded, with their
// modification times, and reloads those that changed when polled. It runs no
// thread and no timer: the application calls Poll.
class FileWatcher
{
public:
    using ReloadFunction = void (*)(const std::string& path);

    static FileWatcher& Instance();

    void AddModel(const std::string& path);
    void AddTexture(const std::string& path);
    // How many times a path was handed over, for the engine's checks.
    int TimesModelAdded(const std::string& path) const;
    int TimesTextureAdded(const std::string& path) const;

    // The model and texture units name their reload with the paths they
    // hand over; until one is named, changes of that kind are noted but
    // nothing is reloaded.
    void SetModelReloader(ReloadFunction reload);
    void SetTextureReloader(ReloadFunction reload);

    // Reloads every watched file whose modification time changed since it
    // was added or last reloaded. A file that cannot be read is skipped.
    void Poll();

private:
    struct WatchedFile
    {
        std::filesystem::file_time_type knownTime;
        int timesAdded = 0;
    };
    using WatchedFiles = std::map<std::string, WatchedFile>;

    static void Remember(WatchedFiles& files, const std::string& path);
    static int TimesAdded(const WatchedFiles& files, const std::string& path);
    static void ReloadChanged(WatchedFiles& files, ReloadFunction reload);

    WatchedFiles models;
    WatchedFiles textures;
    ReloadFunction modelReloader = nullptr;
    ReloadFunction textureReloader = nullptr;
};

#endif
