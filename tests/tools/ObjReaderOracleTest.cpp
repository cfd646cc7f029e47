// LoadObj against the plain string-stream reader on seeded random OBJ text,
// well-formed and malformed: both must leave the same meshes, print the same
// lines and end with the same status.

#include <gtest/gtest.h>

#include <filesystem>

#include "LiteralObjReader.hpp"
#include "ObjReader.hpp"
#include "ObjText.hpp"
#include "ReaderOutcome.hpp"
#include "RunProgram.hpp"

using namespace trovtest;

namespace
{
class ObjReaderOracleTest : public ::testing::Test
{
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // True when both readers give the same outcome; reports the first few differences.
    bool SameOutcome(const std::string& text, const std::string& label)
    {
        const std::string path = dir + "/input.obj";
        WriteText(path, text);
        const ReaderOutcome fast = RunReader(LoadObj, path);
        const ReaderOutcome literal = RunReader(LiteralLoadObj, path);
        if (fast == literal)
        {
            return true;
        }
        ADD_FAILURE() << label << ", input:\n"
                      << Escaped(text) << "\nfast reader: " << Describe(fast) << "\nstream reader: " << Describe(literal);
        return false;
    }

    std::string dir;
};
}

TEST_F(ObjReaderOracleTest, SameOutcomeForEveryOddTokenInEveryPlace)
{
    const std::string lists = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    const std::vector<std::string> places = {
        "v @ 0 0\n", "v 0 0 @\n",          "vt 0 @\n",           "vn @ 1 0\n",       "f @ 2 3\n",
        "f 1 2 3 @\n", "f 1/@ 2/1 3/1\n", "f 1//@ 2//1 3//1\n", "f 1/1/1 2/@/1 3/1/1\n", "f 1@ 2 3\n",
        "f 1 @ 3\n",  "g @\nf 1 2 3\n",
    };
    int failures = 0;
    for (const std::string& token : kOddTokens)
    {
        for (const std::string& place : places)
        {
            std::string line = place;
            line.replace(line.find('@'), 1, token);
            if (!SameOutcome(lists + line, "token " + Escaped(token)) && ++failures == 3)
            {
                return;
            }
        }
    }
}

TEST_F(ObjReaderOracleTest, SameOutcomeOnLinesAcrossAndBeyondTheReadBuffer)
{
    // Far more than one read of the file, lines of every length crossing
    // the reads' ends, one line longer than several reads, and no final line end.
    std::string text;
    for (int i = 0; i < 40000; ++i)
    {
        text += "v " + std::to_string(i % 97) + ".25 " + std::string(static_cast<size_t>(i % 13), ' ') + "-1.5 " +
                std::to_string(i) + "e-3\n";
    }
    text += "vn 0 0 1 #" + std::string(1 << 20, 'x') + "\n";
    for (int i = 1; i + 3 <= 40000; i += 3)
    {
        text += (i % 3000 == 1 ? "g part" + std::to_string(i) + "\n" : "") + "f " + std::to_string(i) + "//1 " +
                std::to_string(i + 1) + "//1 " + std::to_string(i + 2) + "//1\n";
    }
    text += "f -1//1 -2//1 -3//1";
    EXPECT_TRUE(SameOutcome(text, "large file"));
}

TEST_F(ObjReaderOracleTest, SameOutcomeAroundLongListRunsAndAtTheBufferEnd)
{
    // Runs of list lines long enough for the second pass to step over them,
    // one past the read buffer and one within it, with faces that count
    // back across them, an error line after them, and a run that ends the
    // file with and without a line end. Then numbers and corners ending
    // right at the end of the file, where the reads of several bytes at a
    // time meet the buffer's end.
    const auto lists = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += "v " + std::to_string(i % 89) + "." + std::to_string(i % 1000) + " -0.5 1\nvt 0.25 0.75\n# note\n\n";
        }
        return text;
    };
    const std::string faces = "g a\nf -1/-1 -2/-2 -3/-3 -4/-4\n";
    const std::string first = "f 1/1 2/2 3/3 4/4\n";
    const std::vector<std::string> texts = {
        lists(12000) + faces + lists(3000) + faces + "f 1/1 2/2 0/1\n",
        first + lists(12000) + faces + lists(3000),
        first + lists(3000) + faces + lists(12000) + "v 1 2 3",
        first + lists(3000) + "v 1 2 3",
        lists(4) + first + "# " + std::string(70000, 'x'),
        lists(3) + "v 1 2 3.25",
        lists(3) + "f 1/1 2/2 3/3 4/4",
        lists(3) + "f 1 2 3 1234567",
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_TRUE(SameOutcome(texts[i], "text " + std::to_string(i)));
    }
}

TEST_F(ObjReaderOracleTest, SameOutcomeAtTheEdgesOfTheEightByteForms)
{
    // Numbers of eight bytes with their point and what follows them, a
    // ninth digit, a value halfway between two floats; corner indices that
    // repeat the first one's digits, or begin with them and go on, and
    // indices that count back.
    std::string lists;
    for (int i = 0; i < 100; ++i)
    {
        lists += "v 1 2 3\nvt 0.5 0.5\nvn 0 0 1\n";
    }
    // The face uses every element, as only used ones reach the meshes.
    const std::vector<std::string> texts = {
        "f 1/1/1 2/2/2 3/1/2 4/2/1\nf 5/1/1 1/1/1 2/2/2\nv 1.000000 -2.500000 .1234567\n"
        "v 12.345678 -99.999999 1234.567\nv 1.0000001 123.456789 1.2345678\n"
        "v 12.3456789 12.34567e1 12.345678e1\nv 12.34567 -12.34567\t12.34567\n"
        "vt 8388608.5 -8388609.5\nvt 1677721.75 0.500000\n"
        "vn 1.000000e1 2.500000E-1 3.000000x\nvn 0.000000\t-1.000000\v2\r\n",
        "f 1 2 3\nv 9.999999 -0.000000 1.00000000\nv 1 2 3\nv 1.000000 0.0000000 1.2345678",
        "v 1 2 3\nvt 0.500000. 1\n",
        "v 1 2 3\nvt 1.000000/ 2\n",
        lists + "g a\nf 1/12/1 12/1/12 2/22/2 22/2/22\ng b\nf 7//7 7//77 77//7\ng c\nf 9/9 9/99 99/9 3/3\n",
        lists + "f 5/5/5 5/5/5x 6/6/6\n",
        lists + "f 4/4 4/4/4 5/5\n",
        lists + "f 1/1/1 2/2/2 3/3/3 1234567/1234567/1234567\n",
        // Indices that count back, as the plain corner takes them after a '-'.
        lists + "g a\nf -1/-1/-1 -2/-2/-2 -3/-3/-3 -100/-100/-100\ng b\nf -1//-1 -12//-1 -1//-12\n"
                "g c\nf -1 -2 -3\ng d\nf -1/-1 -22/-22 -2/-22 3/3\n",
        lists + "f 1/1/1 -1/-1/-1 -1234567/-1234567/-1 -12345678/1/1\n",
        lists + "f -0/-0/-0 1/1/1 2/2/2\n",
        lists + "f 1/1/1 -1/-1/-1 2/2/2 --1/1/1\n",
        lists + "f -1 - 1 -2 -3\n",
        lists + "f -1/-/1 -2/-2/-2 -3/-3/-3\n",
        lists + "f -1 -2 /3\n",
        lists + "f 1 -2 -3\nf -1 2 3\n",
        lists + "f -1/-1/-1 -2/-2/-2 -3/-3/-3\r\nf -1/-1/-1 -2/-2/-2 -3/-3/-3 \r\n",
        lists + "f -1/-1/-1 -2/-2/-2 -101/-3/-3\n",
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_TRUE(SameOutcome(texts[i], "text " + std::to_string(i)));
    }
}

TEST_F(ObjReaderOracleTest, SameOutcomeOnRandomText)
{
    int failures = 0;
    for (unsigned seed = 1; seed <= 3000 && failures < 3; ++seed)
    {
        if (!SameOutcome(ObjTextMaker(seed).Make(), "seed " + std::to_string(seed)))
        {
            ++failures;
        }
    }
}

TEST_F(ObjReaderOracleTest, SameOutcomeAtTheMeshCountLimit)
{
    // Meshes with faces up to the model file's 65535 and one beyond, among
    // meshes without faces, which do not count, and with a mesh ending the
    // file or a face error after the last mesh.
    const auto meshes = [](int count) {
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
        for (int i = 0; i < count; ++i)
        {
            text += i % 3 == 0 ? "g empty\ng part\nf 1 2 3\n" : "o part\nf 1 2 3\n";
        }
        return text;
    };
    const std::vector<std::string> texts = {
        meshes(65535),
        meshes(65536),
        meshes(65535) + "g empty\n",
        meshes(65535) + "g last\nf 3 2 1",
        meshes(65536) + "g last\nf 3 2 9\n",
    };
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_TRUE(SameOutcome(texts[i], "text " + std::to_string(i)));
    }
}
