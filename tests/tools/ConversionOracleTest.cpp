// ConvertObj, which completes and writes each mesh as soon as it is read,
// against LoadObj followed by WriteTrov: the same model file, the same lines
// on both streams in the same order, the same status, no file left behind.

#include <gtest/gtest.h>

#include <filesystem>

#include "ConversionComparison.hpp"
#include "ObjReader.hpp"
#include "ObjText.hpp"
#include "ReaderOutcome.hpp"
#include "RunProgram.hpp"

using namespace trovtest;

namespace
{
std::string Repeated(const std::string& text, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
    {
        s += text;
    }
    return s;
}

const std::string kLists = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
const std::string kFace = "f 1/1/1 2/2/1 3/3/1\n";
// Every corner at one texture coordinate: a warning from the passes.
const std::string kDegenerateFace = "f 1/1/1 2/1/1 4/1/1\n";
// A face index beyond the positions: an error of the reader's second pass.
const std::string kBadFace = "f 1/1/1 2/2/1 9/3/1\n";
// 65,536 triangles, one more than a mesh may have: the passes refuse it.
const std::string kTooManyTriangles = Repeated("f 1/1/1 2/2/1 4/3/1 3/1/1\n", 32768);
// 65,536 meshes with faces, one more than a model file counts, among as many without.
const std::string kTooManyMeshes = Repeated("g E\ng A\n" + kDegenerateFace, 65536);

class ConversionOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        outFile = dir + "/input.trov";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Conversion Run(bool whileReading, const std::string& path)
    {
        return Converted(RunConversion(whileReading, path, outFile), dir);
    }

    // True when both ways give the same conversion; reports the difference.
    bool SameConversion(const std::string& text, const std::string& label)
    {
        const std::string path = dir + "/input.obj";
        WriteText(path, text);
        const std::string difference = ConversionDifference(Run(true, path), Run(false, path));
        if (difference.empty())
        {
            return true;
        }
        ADD_FAILURE() << label << ", input:\n" << Escaped(text.substr(0, 2000)) << "\n" << difference;
        return false;
    }

    std::string outFile;
    std::string dir;
};
}

TEST_F(ConversionOracleTest, SameConversionOfEveryOrderOfWarningsAndFailures)
{
    const std::string longName(70000, 'n');
    const struct
    {
        const char* label;
        std::string text;
    } cases[] = {
        {"two meshes", kLists + "g A\n" + kFace + "g B\n" + kFace + kFace},
        {"faceless meshes among them", kLists + "g E1\ng A\n" + kFace + "g E2\ng B\n" + kFace + "g E3\n"},
        {"no faces anywhere", kLists + "g A\ng B\n"},
        {"no faces, no groups", kLists},
        {"warnings of the passes, then faceless meshes",
         kLists + "g A\n" + kDegenerateFace + "g B\n" + kDegenerateFace + "g E\n"},
        {"a position beyond the bound", "v 2e8 0 0\n" + kLists + "g A\nf 1/1/1 2/2/1 3/3/1\ng B\n" + kFace},
        {"warnings, then a reading error", kLists + "g A\n" + kDegenerateFace + "g E\ng B\n" + kBadFace},
        {"a refused mesh", kLists + "g A\n" + kTooManyTriangles + "g B\n" + kDegenerateFace},
        {"warnings, then a refused mesh", kLists + "g B\n" + kDegenerateFace + "g A\n" + kTooManyTriangles + "g E\n"},
        {"a refused mesh, then a reading error", kLists + "g A\n" + kTooManyTriangles + "g B\n" + kBadFace},
        {"a name too long, then warnings", kLists + "g " + longName + "\n" + kFace + "g B\n" + kDegenerateFace},
        {"too many meshes", kLists + kTooManyMeshes},
        {"too many meshes, then a reading error", kLists + kTooManyMeshes + "g B\n" + kBadFace},
        {"a reading error, then too many meshes", kLists + "g B\n" + kBadFace + kTooManyMeshes},
        {"a refused mesh, then too many meshes", kLists + "g A\n" + kTooManyTriangles + kTooManyMeshes},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(SameConversion(c.text, c.label));
    }
}

TEST_F(ConversionOracleTest, SameConversionWhenTheModelFileCannotBeMade)
{
    outFile = dir + "/missing/input.trov";
    EXPECT_TRUE(SameConversion(kLists + "g A\n" + kDegenerateFace, "no directory for the model file"));
    EXPECT_TRUE(SameConversion(kLists + "g A\n" + kFace + kBadFace, "no directory, then a reading error"));
}

TEST_F(ConversionOracleTest, SameConversionOfRandomText)
{
    int failures = 0;
    for (unsigned seed = 1; seed <= 1500 && failures < 3; ++seed)
    {
        if (!SameConversion(ObjTextMaker(seed).Make(), "seed " + std::to_string(seed)))
        {
            ++failures;
        }
    }
}
