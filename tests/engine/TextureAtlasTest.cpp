/*
 * Checks how one image inside a texture atlas is found through a text metadata file, from the
 * smallest step up. Tokenize cuts a line at its quotes, ReadAtlasEntry turns the tokens of a
 * matching line into a size and a scale and offset, and CreateTextureFromAtlas joins that with the
 * cached atlas image. The first two are tested on text in memory, the last with metadata files
 * written to a temporary directory. The atlas cache outlives a single test, so what one call loads
 * is still there for later calls with the same path.
 */
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FileWatcher.hpp"
#include "Log.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"
#include "TextureImpl.hpp"

namespace
{
namespace fs = std::filesystem;

// A run of delimiters is one cut and gives no empty token, at the ends of the text either. The
// delimiters are a set of single characters: ",;" cuts at a comma or a semicolon, and an empty set
// leaves the text whole.
TEST(Tokenize, CutsAtEveryDelimiterRunAndAppends)
{
    struct Case
    {
        std::string text;
        std::string delimiters;
        std::vector<std::string> tokens;
    };
    // The last case gives its lengths because a plain literal would end at the zero byte: 5 bytes
    // in, then the 3 before the quote and the "c" after it.
    const Case cases[] = {
        {R"(<Image Name="ship.png" XPos="10"/>)", "\"", {"<Image Name=", "ship.png", " XPos=", "10", "/>"}},
        {R"(""a"""b")", "\"", {"a", "b"}},
        {R"(<Image Name)", "\"", {"<Image Name"}},
        {"\"\"\"", "\"", {}},
        {"", "\"", {}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {"no delimiters", "", {"no delimiters"}},
        {std::string("a\0b\"c", 5), "\"", {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> tokens;
        Tokenize(c.text, tokens, c.delimiters);
        EXPECT_EQ(c.tokens, tokens) << c.text;
    }

    // Tokens already in the list stay in front, so a caller that reuses a list has to clear it
    // first.
    std::vector<std::string> tokens = {"kept"};
    Tokenize("\"more\"", tokens, "\"");
    EXPECT_EQ((std::vector<std::string>{"kept", "more"}), tokens);
}

// The float comparison allows a few rounding steps and takes equal infinities as equal, but a NaN
// equals nothing. Entries that may hold one have to be checked field by field instead.
void ExpectEntry(const AtlasEntry& expected, const AtlasEntry& actual)
{
    EXPECT_EQ(expected.width, actual.width);
    EXPECT_EQ(expected.height, actual.height);
    EXPECT_FLOAT_EQ(expected.scaleOffset.x, actual.scaleOffset.x);
    EXPECT_FLOAT_EQ(expected.scaleOffset.y, actual.scaleOffset.y);
    EXPECT_FLOAT_EQ(expected.scaleOffset.z, actual.scaleOffset.z);
    EXPECT_FLOAT_EQ(expected.scaleOffset.w, actual.scaleOffset.w);
}

// Read against an atlas of 256 by 128 pixels.
TEST(AtlasMetadata, EntriesOfA256By128Atlas)
{
    struct Case
    {
        const char* what;
        std::string metadata;
        std::string fileName;
        bool found;
        // An offset is divided by the entry's size as it stands when the key is read, which is the
        // atlas size until Width or Height has come. With Width 32 first, XPos 64 gives 64 / 32 =
        // 2, and YPos 16 after Height 64 gives 0.25. The order of the keys therefore changes the
        // result.
        AtlasEntry entry;
    };
    const AtlasEntry whole = {256, 128, Vec4(1, 1, 0, 0)};
    // The scale is 30 / 256 = 0.1171875 by 40 / 128 = 0.3125, and the offset 10 / 256 = 0.0390625
    // by 20 / 128 = 0.15625.
    const AtlasEntry ship = {30, 40, Vec4(1 / (256.0f / 30), 1 / (128.0f / 40), 10 / 256.0f, 20 / 128.0f)};
    const std::string shipLine = R"(  <Image Name="ship.png" XPos="10" YPos="20" Width="30" Height="40" />)";
    // Empty quotes leave no token, so after XPos="" the next token is " YPos=". It is read as the
    // value of XPos, giving 0, and then still serves as a key itself, which is why the 20 behind
    // it arrives. The clamped height is 40 beyond 2 to the power of 32, so cutting it to 32 bits
    // would give a harmless looking -40 instead of INT_MIN.
    const Case cases[] = {
        {"keys in the usual order", "<Atlas>\n" + shipLine + "\n</Atlas>\n", "ship.png", true, ship},
        {"lines ending in a carriage return", "<Atlas>\r\n" + shipLine + "\r\n", "ship.png", true, ship},
        {"the name compared exactly", shipLine, "Ship.png", false, whole},
        {"other lines are skipped",
         "<Img Name=\"ship.png\" Width=\"5\"/>\n<image Name=\"ship.png\" Width=\"5\"/>\n" + shipLine, "ship.png", true,
         ship},
        {"keys before the name apply none",
         R"(<Image Name XPos="10" YPos="20" Width="30" Height="40" Name="ship.png" />)", "ship.png", true, whole},
        {"no size keys", R"(<Image Name="ship.png" />)", "ship.png", true, whole},
        {"the first matching line wins",
         shipLine + "\n" + R"(<Image Name="ship.png" XPos="1" YPos="2" Width="3" Height="4" />)", "ship.png", true,
         ship},
        {"an empty value drops out: the next key is read as its value",
         R"(<Image Name="ship.png" XPos="" YPos="20" Width="30" Height="40" />)", "ship.png", true,
         {30, 40, Vec4(1 / (256.0f / 30), 1 / (128.0f / 40), 0, 20 / 128.0f)}},
        {"an empty name makes the next key text the name",
         R"(<Image Name="" XPos="10" YPos="20" Width="30" Height="40" />)", " XPos=", true, ship},
        {"an empty name matches nothing else", R"(<Image Name="" XPos="10" />)", "ship.png", false, whole},
        {"a width before the offset divides it by the entry's width",
         R"(<Image Name="ship.png" Width="32" XPos="64" Height="64" YPos="16" />)", "ship.png", true,
         {32, 64, Vec4(32 / 256.0f, 64 / 128.0f, 2, 0.25f)}},
        {"values as atoi reads them", R"(<Image Name="ship.png" XPos="  +12px" YPos="abc" Width="-8" />)",
         "ship.png", true, {-8, 128, Vec4(1 / (256.0f / -8), 1, 12 / 256.0f, 0)}},
        {"numbers beyond int are clamped",
         R"(<Image Name="ship.png" Width="99999999999999999999" Height="-4294967336" />)", "ship.png", true,
         {INT_MAX, INT_MIN, Vec4(1 / (256.0f / INT_MAX), 1 / (128.0f / INT_MIN), 0, 0)}},
        {"a line without quotes", "<Image Name", "ship.png", false, whole},
        {"a name as the last token", R"(<Image Name="ship.png)", "ship.png", true, whole},
        {"a key as the last token", R"(<Image Name="ship.png" Width=)", "ship.png", true, whole},
        {"no lines", "", "ship.png", false, whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::istringstream metadata(c.metadata);
        // Starts as the whole atlas, so a key that is absent, or a name that is not found, shows
        // as a value left unchanged.
        AtlasEntry entry = whole;
        EXPECT_EQ(c.found, ReadAtlasEntry(metadata, c.fileName, entry));
        ExpectEntry(c.entry, entry);
    }
}

TEST(AtlasMetadata, LongAndBinaryLinesAreReadWhole)
{
    const std::string name(100000, 'n');
    // The 50000 quotes on either side are one run each and give no tokens, so the line of some
    // 200000 characters still begins with the image key.
    std::istringstream longLine(std::string(50000, '"') + "<Image Name=\"" + name + "\" Width=\"7\"" +
                                std::string(50000, '"'));
    AtlasEntry entry = {256, 128, Vec4(1, 1, 0, 0)};
    EXPECT_TRUE(ReadAtlasEntry(longLine, name, entry));
    EXPECT_EQ(7, entry.width);

    std::string binary;
    for (int i = 0; i < 4096; ++i)
    {
        // 37 and 256 have no common factor, so each 256 steps produce all the byte values once,
        // among them zero, newline and the quote.
        binary += static_cast<char>(i * 37 % 256);
    }
    binary += "<Image Name\"\"\"\"";
    std::istringstream bytes(binary);
    EXPECT_FALSE(ReadAtlasEntry(bytes, "ship.png", entry));
    // The entry was not reset before the second read: finding nothing leaves the 7 of the first
    // read in place.
    EXPECT_EQ(7, entry.width);
}

// Textures are cached per atlas path for the whole process, so each test
// names its own files in a directory of its own.
class TextureAtlasTest : public testing::Test
{
protected:
    void SetUp() override { directory = trovtest::MakeTempDir(); }
    void TearDown() override { fs::remove_all(directory); }

    std::string Path(const std::string& name) const { return directory + "/" + name; }

    std::string WriteMetadata(const std::string& name, const std::string& text) const
    {
        trovtest::WriteText(Path(name), text);
        return Path(name);
    }

    static std::unique_ptr<TextureImpl> Entry(const std::string& atlas, const std::string& metadata,
                                              const std::string& fileName)
    {
        // The test owns the texture it gets. The cast gives access to members that are declared on
        // TextureImpl.
        return std::unique_ptr<TextureImpl>(
            static_cast<TextureImpl*>(CreateTextureFromAtlas(atlas, metadata, fileName)));
    }

    static void ExpectWholeAtlas(const TextureImpl& texture, int size)
    {
        EXPECT_EQ(size, texture.Width());
        EXPECT_EQ(size, texture.Height());
        EXPECT_EQ(0u, texture.Id());
        EXPECT_TRUE(texture.Opaque());
        ExpectEntry({size, size, Vec4(1, 1, 0, 0)}, {texture.Width(), texture.Height(), texture.ScaleOffset()});
    }

    std::string directory;
};

// The null backend's atlas is 0 by 0 pixels.
TEST_F(TextureAtlasTest, EntryTakesItsSizeAndSharesTheCachedAtlas)
{
    const std::string atlas = Path("atlas.png");
    const std::string metadata = WriteMetadata(
        "atlas.xml", "<Images>\n<Image Name=\"ship.png\" XPos=\"0\" YPos=\"20\" Width=\"30\" Height=\"40\" />\n");
    Log::Capture capture;
    const auto ship = Entry(atlas, metadata, "ship.png");
    EXPECT_EQ(30, ship->Width());
    EXPECT_EQ(40, ship->Height());
    const Vec4 scaleOffset = ship->ScaleOffset();
    // The divisions by the atlas size of 0 show here: the scales are 1 / (0 / 30) and 1 / (0 /
    // 40), both infinite, the x offset is 0 / 0, not a number, and the y offset 20 / 0, infinite.
    EXPECT_TRUE(std::isinf(scaleOffset.x));
    EXPECT_TRUE(std::isinf(scaleOffset.y));
    EXPECT_TRUE(std::isnan(scaleOffset.z));
    EXPECT_TRUE(std::isinf(scaleOffset.w));
    EXPECT_TRUE(ship->IsSRGB());
    EXPECT_FALSE(ship->HasMipmaps());
    EXPECT_FALSE(ship->IsCubemap());
    EXPECT_EQ(Texture::Tiling::Clamp, ship->GetSampler().tiling);
    EXPECT_EQ(Texture::Filter::Linear, ship->GetSampler().filter);

    // The metadata is read anew, the atlas image is not, and only the atlas
    // is watched.
    WriteMetadata("atlas.xml", "<Image Name=\"ship.png\" Width=\"5\" />\n");
    const auto again = Entry(atlas, metadata, "ship.png");
    EXPECT_EQ(5, again->Width());
    // The new metadata has no height, so the cached atlas supplies its 0. The 40 of the first
    // entry was not written into the cache.
    EXPECT_EQ(0, again->Height());
    EXPECT_EQ(1, FileWatcher::Instance().TimesTextureAdded(atlas));
    EXPECT_EQ(0, FileWatcher::Instance().TimesTextureAdded(metadata));
    EXPECT_TRUE(capture.Lines().empty());

    // The cache keeps the whole atlas.
    const auto image = std::unique_ptr<Texture>(
        CreateTexture(atlas, true, false, Texture::Tiling::Repeat, Texture::Filter::Point));
    EXPECT_EQ(0, image->Width());
    EXPECT_EQ(1, FileWatcher::Instance().TimesTextureAdded(atlas));
}

TEST_F(TextureAtlasTest, MetadataIsReadOnlyBehindAnXmlPath)
{
    const std::string text = "<Image Name=\"ship.png\" Width=\"30\" Height=\"40\" />\n";
    Log::Capture capture;
    // None of these has ".xml" or ".XML" in its name: mixed case does not count, nor does the word
    // without its dot. The text in the files would give 30 by 40 if it were read.
    for (const char* name : {"atlas.Xml", "atlas.txt", "xml"})
    {
        ExpectWholeAtlas(*Entry(Path("plain.png"), WriteMetadata(name, text), "ship.png"), 0);
    }
    EXPECT_TRUE(capture.Lines().empty());
    // The ending may stand anywhere in the path, here in front of another one.
    EXPECT_EQ(30, Entry(Path("plain.png"), WriteMetadata("atlas.XML.bak", text), "ship.png")->Width());
}

TEST_F(TextureAtlasTest, AnEntryNotFoundIs64By64)
{
    fs::create_directory(Path("folder.xml"));
    const std::string unnamed = WriteMetadata("other.xml", "<Image Name=\"hull.png\" Width=\"30\" />\n");
    const std::string empty = WriteMetadata("empty.xml", "");
    // The length covers the 18 bytes of the literal, so the zero bytes inside it reach the file as
    // well.
    const std::string binary = WriteMetadata("binary.xml", std::string("\0\x01\"\xff<Image Name\0\"\"", 18));
    const std::string atlas = Path("missing-entries.png");
    for (const std::string& metadata : {Path("missing.xml"), Path("folder.xml"), unnamed, empty, binary})
    {
        Log::Capture capture;
        // The atlas itself is 0 by 0, so 64 belongs to the failed search and not to the image. The
        // capture is new for each case, which must therefore log its own single line.
        ExpectWholeAtlas(*Entry(atlas, metadata, "ship.png"), 64);
        EXPECT_EQ((std::vector<std::string>{"Didn't find texture ship.png in atlas " + atlas + "."}),
                  capture.Lines())
            << metadata;
    }
}
}
