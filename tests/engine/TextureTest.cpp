/*
 * Checks how textures are created, cached and reloaded with the null backend, and how image files
 * are decoded. The first load of a path puts an entry with its settings into the cache, and later
 * requests for that path take those settings whatever they ask for. Cache and file watcher are
 * shared by the whole process, so the tests tell what a call did from the number of times a path
 * was added to the watcher and from the captured log. The last tests work on pixel data and the
 * reporting of decoding failures, without the cache.
 */
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"
#include "TextureImpl.hpp"

namespace
{
namespace fs = std::filesystem;

// Textures are cached per path for the whole process, so each test names
// its own; with the null backend the files need not exist.
std::string TexturePath(const std::string& name)
{
    // The process id keeps two runs apart and the test's name two tests of one run. There is a
    // current test only while one runs, so this must not be called from a static initializer.
    return "/trovane-textures-" + std::to_string(getpid()) + "/" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + name;
}

// Takes over the texture, which is deleted when the returned pointer goes.
std::unique_ptr<TextureImpl> Own(Texture* texture)
{
    return std::unique_ptr<TextureImpl>(static_cast<TextureImpl*>(texture));
}

void ExpectWholeImageDefaults(const TextureImpl& texture)
{
    EXPECT_EQ(0, texture.Width());
    EXPECT_EQ(0, texture.Height());
    EXPECT_EQ(0u, texture.Id());
    EXPECT_EQ(0u, texture.FBO());
    EXPECT_TRUE(texture.Opaque());
    // A scale of 1 and an offset of 0 cover the whole image, in contrast to an atlas entry.
    const Vec4 scaleOffset = texture.ScaleOffset();
    EXPECT_EQ(1, scaleOffset.x);
    EXPECT_EQ(1, scaleOffset.y);
    EXPECT_EQ(0, scaleOffset.z);
    EXPECT_EQ(0, scaleOffset.w);
}

TEST(Texture, RenderTextureSizesBelowOneBecome256)
{
    struct Case
    {
        int width;
        int height;
        std::vector<std::string> messages;
    };
    // Width and height are checked separately, width first, and 1 is the smallest size that
    // passes. The 256 can be seen only in the messages, because the null backend's textures report
    // 0 by 0.
    const Case cases[] = {
        {0, 300, {"MakeRenderTexture: Invalid width 0, defaulting to 256."}},
        {-5, -5,
         {"MakeRenderTexture: Invalid width -5, defaulting to 256.",
          "MakeRenderTexture: Invalid height -5, defaulting to 256."}},
        {640, 0, {"MakeRenderTexture: Invalid height 0, defaulting to 256."}},
        {1, 1, {}},
    };
    for (const Case& c : cases)
    {
        Log::Capture capture;
        const auto texture = Own(CreateRenderTexture(c.width, c.height));
        EXPECT_EQ(c.messages, capture.Lines()) << c.width << " by " << c.height;
        EXPECT_FALSE(texture->IsCubemap());
        ExpectWholeImageDefaults(*texture);
        EXPECT_EQ(Texture::Tiling::Repeat, texture->GetSampler().tiling);
    }

    Log::Capture capture;
    // A cube size of 0 passes without a message, unlike the flat sizes above.
    const auto cube = Own(CreateRenderTextureCube(0));
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(cube->IsCubemap());
    EXPECT_TRUE(cube->IsSRGB());
}

TEST(Texture, ImageIsLoadedOnceAndLaterCopiesTakeItsSettings)
{
    const std::string path = TexturePath("hull.png");
    const auto first = Own(CreateTexture(path, true, false, Texture::Tiling::Clamp, Texture::Filter::Point));
    EXPECT_EQ(1, FileWatcher::Instance().TimesTextureAdded(path));
    ExpectWholeImageDefaults(*first);
    EXPECT_FALSE(first->IsCubemap());
    EXPECT_TRUE(first->HasMipmaps());
    EXPECT_FALSE(first->IsSRGB());

    // Each setting differs from the first call, so getting the first call's values back shows that
    // the cache entry was used. The watcher's count staying at 1 shows that the path was not added
    // again.
    const auto second = Own(CreateTexture(path, false, true, Texture::Tiling::Repeat, Texture::Filter::Anisotropic16));
    EXPECT_EQ(1, FileWatcher::Instance().TimesTextureAdded(path));
    EXPECT_TRUE(second->HasMipmaps());
    EXPECT_FALSE(second->IsSRGB());
    EXPECT_EQ(Texture::Tiling::Clamp, second->GetSampler().tiling);
    EXPECT_EQ(Texture::Filter::Point, second->GetSampler().filter);
}

TEST(Texture, CubeMapIsCachedUnderItsJoinedFacesWithoutTheWatcher)
{
    const std::string base = TexturePath("sky-");
    const auto cube = Own(CreateTextureCube(base + "l", base + "r", base + "t", base + "b", base + "f", base + "k"));
    EXPECT_TRUE(cube->IsCubemap());
    EXPECT_TRUE(cube->IsSRGB());
    EXPECT_FALSE(cube->HasMipmaps());
    EXPECT_EQ(Texture::Tiling::Clamp, cube->GetSampler().tiling);
    EXPECT_EQ(Texture::Filter::Linear, cube->GetSampler().filter);
    ExpectWholeImageDefaults(*cube);
    EXPECT_EQ(0, FileWatcher::Instance().TimesTextureAdded(base + "l"));

    // The joined key is in the cache, a single face is not.
    Log::Capture capture;
    // Reload logs an assertion for a path the cache does not hold. Its silence here shows that the
    // key is the six paths joined in the order of the arguments, with nothing between them.
    TextureImpl::Reload(base + "l" + base + "r" + base + "t" + base + "b" + base + "f" + base + "k");
    EXPECT_TRUE(capture.Lines().empty());
    TextureImpl::Reload(base + "l");
    EXPECT_EQ(1u, capture.Lines().size());
}

// A texture load tells the watcher to reload changed textures through the
// texture unit: a changed file that the cache does not hold shows its
// reload ran, and the loaded one reloads without a word.
TEST(Texture, TheWatcherReloadsChangedTexturesThroughTheTextureUnit)
{
    const std::string directory = trovtest::MakeTempDir();
    const std::string loaded = directory + "/sail.png";
    const std::string unknown = directory + "/unknown.png";
    trovtest::WriteText(loaded, "image");
    trovtest::WriteText(unknown, "image");
    FileWatcher& watcher = FileWatcher::Instance();
    // Known to the watcher but not to the cache, since no texture is created from it.
    watcher.AddTexture(unknown);
    const auto texture = Own(CreateTexture(loaded, true, false, Texture::Tiling::Repeat, Texture::Filter::Linear));
    for (const std::string& path : {loaded, unknown})
    {
        // The times move after both paths were added, so the watcher has an older time to compare
        // with. Five seconds is a visible step even where file times are coarse.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    {
        // Begins after the load, so that it holds only what polling logs.
        Log::Capture capture;
        watcher.Poll();
        EXPECT_EQ((std::vector<std::string>{"Assertion failed: Tried to reload a texture that wasn't loaded."}),
                  capture.Lines());
    }
    fs::remove_all(directory);
}

TEST(Texture, ReloadOfAPathNeverLoadedMakesADefaultEntry)
{
    const std::string path = TexturePath("late.png");
    {
        Log::Capture capture;
        TextureImpl::Reload(path);
        EXPECT_EQ((std::vector<std::string>{"Assertion failed: Tried to reload a texture that wasn't loaded."}),
                  capture.Lines());
    }
    // The failed reload has left an entry under this path, so this call loads nothing and its
    // arguments have no effect. The texture has the default settings, no mipmaps, sRGB and repeat,
    // and the path never reaches the watcher.
    const auto texture = Own(CreateTexture(path, true, false, Texture::Tiling::Clamp, Texture::Filter::Point));
    EXPECT_FALSE(texture->HasMipmaps());
    EXPECT_TRUE(texture->IsSRGB());
    EXPECT_EQ(Texture::Tiling::Repeat, texture->GetSampler().tiling);
    EXPECT_EQ(0, FileWatcher::Instance().TimesTextureAdded(path));
}

TEST(Texture, ReloadOfALoadedPathLeavesHandedOutTexturesAlone)
{
    const std::string path = TexturePath("deck.png");
    const auto texture = Own(CreateTexture(path, true, true, Texture::Tiling::Clamp, Texture::Filter::Anisotropic8));
    Log::Capture capture;
    TextureImpl::Reload(path);
    EXPECT_TRUE(capture.Lines().empty());
    // The texture handed out before the reload still has the settings it was created with.
    EXPECT_TRUE(texture->HasMipmaps());
    EXPECT_EQ(Texture::Filter::Anisotropic8, texture->GetSampler().filter);
}

TEST(TextureData, DecodesAnImageToFourChannels)
{
    const fs::path path = fs::temp_directory_path() / ("trovane-texture-data-" + std::to_string(getpid()) + ".png");
    const unsigned char rgb[] = {255, 0, 0, 0, 128, 255};
    // The last argument is the length of a row in bytes: 2 pixels of 3 channels.
    ASSERT_NE(0, stbi_write_png(path.c_str(), 2, 1, 3, rgb, 2 * 3));

    int width = 0;
    int height = 0;
    int components = 0;
    Log::Capture capture;
    unsigned char* pixels = LoadTextureData(path.string(), width, height, components);
    // Removed before the assertions, so that a failing one does not leave the file behind.
    fs::remove(path);
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(2, width);
    EXPECT_EQ(1, height);
    // This is the channel count of the file, not of the buffer, which has 4 per pixel: 2 * 1 * 4 =
    // 8 bytes. Code that steps through the pixels must use 4. The added alpha is 255.
    EXPECT_EQ(3, components);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255, 0, 128, 255, 255}),
              std::vector<unsigned char>(pixels, pixels + 8));
    // The pixels belong to the caller, who has to give them back through this function.
    FreeTextureData(pixels);

    // A file that cannot be opened gives null and logs nothing.
    EXPECT_EQ(nullptr, LoadTextureData(path.string() + ".missing", width, height, components));
    EXPECT_TRUE(capture.Lines().empty());
}

// The decoder installed here reads progressive JPEGs, so its reason is
// given directly.
TEST(TextureData, OnlyAProgressiveJpegIsReported)
{
    Log::Capture capture;
    // The reason is compared as a whole, so one more character is enough to keep it quiet. A null
    // reason is accepted and reports nothing.
    ReportTextureDataFailure("sky.jpg", "progressive jpeg");
    ReportTextureDataFailure("sky.jpg", "progressive jpeg!");
    ReportTextureDataFailure("sky.jpg", "can't fopen");
    ReportTextureDataFailure("sky.jpg", nullptr);
    EXPECT_EQ((std::vector<std::string>{"sky.jpg is a progressive JPEG which is not supported by stb_image.c."}),
              capture.Lines());
}
}
