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

    // The model and texture units provide these; until one is set, changes
    // of that kind are noted but nothing is reloaded.
    void SetReloaders(ReloadFunction reloadModel, ReloadFunction reloadTexture);

    // Reloads every watched file whose modification time changed since it
    // was added or last reloaded. A file that cannot be read is skipped.
    void Poll();

private:
    using WatchedFiles = std::map<std::string, std::filesystem::file_time_type>;

    static void Remember(WatchedFiles& files, const std::string& path);
    static void ReloadChanged(WatchedFiles& files, ReloadFunction reload);

    WatchedFiles models;
    WatchedFiles textures;
    ReloadFunction modelReloader = nullptr;
    ReloadFunction textureReloader = nullptr;
};

#endif
