// LoadObj on OBJ snippets: the meshes, lists and faces each must give.

#include <gtest/gtest.h>

#include <filesystem>

#include "ObjReader.hpp"
#include "RunProgram.hpp"
#include "common.hpp"

using namespace trovtest;

namespace
{
using Triple = std::array<unsigned short, 3>;

// Facts expected of a single loaded mesh. The three sizes count the entries the mesh holds itself,
// which are the ones its faces use and not all that the file lists; vInd holds zero-based indices
// into the mesh's own positions, a triple per triangle.
struct MeshFacts
{
    std::string name;
    size_t positions;
    size_t texCoords;
    size_t normals;
    std::vector<Triple> vInd;
};

// One OBJ text and the meshes it must leave in gMeshes, in the same order.
struct ReaderCase
{
    const char* label;
    std::string obj;
    std::vector<MeshFacts> meshes;
};

// The corners of a unit cube. OBJ indices are one-based, so "f 1" means (0, 0, 0) and, right after
// these lines, "f -1" means the eighth, (0, 1, 1). Changing the number or order of lines changes
// what the cases below expect.
const std::string kEightPositions =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n";
const std::string kFourTexCoords = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
const std::string kFourNormals = "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n";

class ObjReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs LoadObj on the text as a file. gMeshes is global, so it is emptied first to keep meshes
    // of an earlier load out of the checks. What the reader prints is captured into stdoutText,
    // which holds the output of the latest call alone.
    void Load(const std::string& obj)
    {
        gMeshes.clear();
        WriteText(dir + "/in.obj", obj);
        testing::internal::CaptureStdout();
        LoadObj(dir + "/in.obj");
        stdoutText = testing::internal::GetCapturedStdout();
    }

    std::string dir;
    std::string stdoutText;
};

std::string Repeated(const std::string& text, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
    {
        s += text;
    }
    return s;
}

// Turns the position indices into a value type with ==, so that a whole list of triangles can be
// compared in one expectation.
Triple VInd(const Face& f)
{
    return {f.vInd[0], f.vInd[1], f.vInd[2]};
}
}

TEST_F(ObjReaderTest, SnippetsGiveTheirMeshes)
{
    // Own indices go by first use: in "f 7 1 2" then "f 2 7 3", file positions 7, 1, 2, 3 become
    // 0, 1, 2, 3, so the second face is {2, 0, 3}. A quad splits into {0, 1, 2} and {2, 3, 0}, and
    // a fifth corner is dropped. Faces under an unnamed group go to the next named mesh. A group
    // statement also starts the numbering afresh: after the 65537 "g" lines, more than a 16-bit
    // count can hold, "f 1 2 3" copies its positions again as 3, 4, 5, and "f 3 2 1" then reuses
    // them as {5, 4, 3}.
    const std::vector<ReaderCase> cases = {
        {"quad with every index kind",
         kEightPositions + kFourTexCoords + kFourNormals + "f 1/1/1 2/2/2 3/3/3 4/4/4\n",
         {{"unnamed", 4, 4, 4, {{0, 1, 2}, {2, 3, 0}}}}},
        {"position//normal", kEightPositions + kFourNormals + "f 1//1 2//2 3//3\n", {{"unnamed", 3, 0, 3, {{0, 1, 2}}}}},
        {"position/texture", kEightPositions + kFourTexCoords + "f 1/1 2/2 3/3\n", {{"unnamed", 3, 3, 0, {{0, 1, 2}}}}},
        {"positions only", kEightPositions + "f 1 2 3 4 5\n", {{"unnamed", 4, 0, 0, {{0, 1, 2}, {2, 3, 0}}}}},
        {"two objects, own lists", kEightPositions + "o A\nf 1 2 3 4\no B\nf 5 6 7 8\n",
         {{"A", 4, 0, 0, {{0, 1, 2}, {2, 3, 0}}}, {"B", 4, 0, 0, {{0, 1, 2}, {2, 3, 0}}}}},
        {"faces before the first object join it", kEightPositions + "f 8 7 6\no Late\nf 6 5 4\n",
         {{"Late", 6, 0, 0, {{0, 1, 2}, {3, 4, 5}}}}},
        {"a position used twice is copied once", kEightPositions + "g G\nf 7 1 2\nf 2 7 3\n",
         {{"G", 4, 0, 0, {{0, 1, 2}, {2, 0, 3}}}}},
        {"relative indices", kEightPositions + "f -1 -8 -2\n", {{"unnamed", 3, 0, 0, {{0, 1, 2}}}}},
        {"relative indices count only earlier statements", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -1 -2 -3\n",
         {{"unnamed", 4, 0, 0, {{0, 1, 2}, {3, 2, 1}}}}},
        {"blank lines, carriage returns, no final line end",
         "\r\nv 0 0 0\r\n   \r\nv 1 0 0\r\nv 0 1 0\r\n\r\no Crlf\r\nf 1 2 3", {{"Crlf", 3, 0, 0, {{0, 1, 2}}}}},
        {"unnamed group after a named one", kEightPositions + "o A\nf 1 2 3\ng\nf 4 5 6\ng B\nf 1 2 3\n",
         {{"A", 3, 0, 0, {{0, 1, 2}}}, {"B", 6, 0, 0, {{0, 1, 2}, {3, 4, 5}}}}},
        {"only the first word names the mesh", kEightPositions + "g left right\nf 1 2 3\n",
         {{"left", 3, 0, 0, {{0, 1, 2}}}}},
        {"faces without normals in a file with normals", kEightPositions + kFourNormals + "o N\nf 1//1 2//1 3//1\no P\nf 4 5 6\n",
         {{"N", 3, 0, 1, {{0, 1, 2}}}, {"P", 3, 0, 0, {{0, 1, 2}}}}},
        {"no faces at all", kEightPositions + "g points\n", {{"points", 0, 0, 0, {}}}},
        {"group maps are forgotten however many group statements come",
         kEightPositions + "f 1 2 3\n" + Repeated("g\n", 65537) + "f 1 2 3\nf 3 2 1\n",
         {{"unnamed", 6, 0, 0, {{0, 1, 2}, {3, 4, 5}, {5, 4, 3}}}}},
        {"other statements are skipped", "# comment\nmtllib a.mtl\nusemtl red\ns 1\n" + kEightPositions + "l 1 2\nf 1 2 3\n",
         {{"unnamed", 3, 0, 0, {{0, 1, 2}}}}},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Load(c.obj);
        // Must hold before gMeshes[i] is read below. A mismatch here ends the whole test, so later
        // cases do not run.
        ASSERT_EQ(gMeshes.size(), c.meshes.size());
        for (size_t i = 0; i < c.meshes.size(); ++i)
        {
            const Mesh& m = gMeshes[i];
            const MeshFacts& expected = c.meshes[i];
            EXPECT_EQ(m.name, expected.name);
            EXPECT_EQ(m.vertex.size(), expected.positions);
            EXPECT_EQ(m.tcoord.size(), expected.texCoords);
            EXPECT_EQ(m.vnormal.size(), expected.normals);
            EXPECT_TRUE(m.colors.empty());
            std::vector<Triple> vInd;
            for (const Face& f : m.face)
            {
                vInd.push_back(VInd(f));
            }
            EXPECT_EQ(vInd, expected.vInd);
        }
    }
}

TEST_F(ObjReaderTest, ListsHoldTheFileValuesInOrderOfFirstUse)
{
    // The added lines are the fifth vt and the ninth v, which the face names first, so they land
    // at index 0 of the mesh's lists although they come last in the file.
    Load(kEightPositions + kFourTexCoords + kFourNormals + "vt 0.25 0.75 9\nv 1 2 3 0.5\n" +
         "f 9/5/4 3/1/2 9/5/4\n");
    ASSERT_EQ(gMeshes.size(), 1u);
    const Mesh& m = gMeshes[0];
    ASSERT_EQ(m.vertex.size(), 2u);
    EXPECT_EQ(m.vertex[0].z, 3) << "a fourth number on a v line is ignored";
    EXPECT_EQ(m.vertex[1].y, 1);
    ASSERT_EQ(m.tcoord.size(), 2u);
    EXPECT_EQ(m.tcoord[0].u, 0.25f);
    // The file's 0.75 becomes 1 - 0.75 = 0.25. As u is 0.25 too, the check on the second entry,
    // where 0 becomes 1, is the one that tells a flip from a copied u.
    EXPECT_EQ(m.tcoord[0].v, 0.25f) << "the vertical coordinate is flipped";
    EXPECT_EQ(m.tcoord[1].v, 1);
    ASSERT_EQ(m.vnormal.size(), 2u);
    EXPECT_EQ(m.vnormal[0].z, -1);
    const Face& f = m.face[0];
    // The third corner repeats the first, so it gets index 0 again in all three lists and adds no
    // entry.
    EXPECT_EQ((Triple{f.vInd[0], f.vInd[1], f.vInd[2]}), (Triple{0, 1, 0}));
    EXPECT_EQ((Triple{f.uvInd[0], f.uvInd[1], f.uvInd[2]}), (Triple{0, 1, 0}));
    EXPECT_EQ((Triple{f.vnInd[0], f.vnInd[1], f.vnInd[2]}), (Triple{0, 1, 0}));
}

TEST_F(ObjReaderTest, NormalsWarningComesOnceBeforeReadingMeshes)
{
    Load(kEightPositions + "f 1 2 3\n");
    EXPECT_EQ(stdoutText, "Warning: The file doesn't contain normals. Generating...\nReading meshes.\n");
    // The file lists normals but its face names none. The warning depends on the file having
    // normals, not on the faces using them, so it must not appear here.
    Load(kEightPositions + kFourNormals + "f 1 2 3\n");
    EXPECT_EQ(stdoutText, "Reading meshes.\n");
}
