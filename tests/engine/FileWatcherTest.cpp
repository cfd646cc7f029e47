/*
 * Checks that polling the process-wide file watcher passes the path of a changed file to the
 * reloader for its kind, model or texture. The reloaders installed here only append the path to
 * one of two global lists, which the tests then compare. The watcher outlives each test, so SetUp
 * empties the lists and installs the recorders, and TearDown takes them out again.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileWatcher.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"

namespace
{
namespace fs = std::filesystem;

// Global because the reloaders are plain function pointers and cannot carry a reference to the
// fixture.
std::vector<std::string> reloadedModels;
std::vector<std::string> reloadedTextures;

void RecordModel(const std::string& path)
{
    reloadedModels.push_back(path);
}

void RecordTexture(const std::string& path)
{
    reloadedTextures.push_back(path);
}

// Files in a fresh directory of each test's own; changes are made by setting
// modification times, so nothing waits for the clock.
class FileWatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        directory = trovtest::MakeTempDir();
        reloadedModels.clear();
        reloadedTextures.clear();
        SetReloaders(&RecordModel, &RecordTexture);
    }

    // The engine's model and texture units name their own reloaders again
    // with the next path they hand over.
    void TearDown() override
    {
        // The recorders go first, so that a later poll cannot report the removal of these files or
        // anything else to them.
        SetReloaders(nullptr, nullptr);
        fs::remove_all(directory);
    }

    void SetReloaders(FileWatcher::ReloadFunction model, FileWatcher::ReloadFunction texture)
    {
        watcher.SetModelReloader(model);
        watcher.SetTextureReloader(texture);
    }

    std::string MakeFile(const std::string& name)
    {
        const fs::path path = directory / name;
        // The temporary stream closes at the end of this statement, so the modification time is
        // settled before the path is handed out.
        std::ofstream(path) << name;
        return path.string();
    }

    static void Touch(const std::string& path)
    {
        // Five seconds is more than the coarse steps in which some file systems store times.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }

    FileWatcher& watcher = FileWatcher::Instance();
    fs::path directory;
};

TEST_F(FileWatcherTest, InstanceIsOneWatcher)
{
    EXPECT_EQ(&FileWatcher::Instance(), &watcher);
}

TEST_F(FileWatcherTest, ReloadsOnlyWhatChangedThroughItsKind)
{
    const std::string model = MakeFile("ship.trov");
    const std::string texture = MakeFile("hull.png");
    watcher.AddModel(model);
    watcher.AddTexture(texture);

    // The time found when the path was added is the baseline, so an untouched file causes no
    // reload.
    watcher.Poll();
    EXPECT_TRUE(reloadedModels.empty());
    EXPECT_TRUE(reloadedTextures.empty());

    Touch(model);
    watcher.Poll();
    // The second poll shows that one change is reported once.
    watcher.Poll();
    EXPECT_EQ((std::vector<std::string>{model}), reloadedModels);
    EXPECT_TRUE(reloadedTextures.empty());

    Touch(texture);
    watcher.Poll();
    EXPECT_EQ(1u, reloadedModels.size());
    EXPECT_EQ((std::vector<std::string>{texture}), reloadedTextures);
}

TEST_F(FileWatcherTest, CountsEachHandingOverByKind)
{
    const std::string path = MakeFile("counted.trov");
    EXPECT_EQ(0, watcher.TimesModelAdded(path));
    watcher.AddModel(path);
    watcher.AddModel(path);
    EXPECT_EQ(2, watcher.TimesModelAdded(path));
    EXPECT_EQ(0, watcher.TimesTextureAdded(path));
    watcher.AddTexture(path);
    EXPECT_EQ(1, watcher.TimesTextureAdded(path));
}

TEST_F(FileWatcherTest, MissingFileIsSkippedUntilItAppears)
{
    const std::string model = (directory / "later.trov").string();
    watcher.AddModel(model);
    watcher.Poll();
    EXPECT_TRUE(reloadedModels.empty());

    // Appearing counts as a change, while the removal further down does not.
    MakeFile("later.trov");
    watcher.Poll();
    EXPECT_EQ((std::vector<std::string>{model}), reloadedModels);

    fs::remove(model);
    watcher.Poll();
    EXPECT_EQ(1u, reloadedModels.size());
}

TEST_F(FileWatcherTest, WithoutReloadersChangesAreOnlyNoted)
{
    const std::string model = MakeFile("quiet.trov");
    watcher.AddModel(model);
    SetReloaders(nullptr, nullptr);
    Touch(model);
    // This poll takes note of the new time even with nobody to tell, so the reloaders installed
    // afterwards do not hear of the old change.
    watcher.Poll();

    SetReloaders(&RecordModel, &RecordTexture);
    watcher.Poll();
    EXPECT_TRUE(reloadedModels.empty());
}
}
