// Runs the real collada-import on files and reads what it wrote.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "ColladaDocuments.hpp"
#include "RunProgram.hpp"
#include "TrovFile.hpp"

using namespace trovtest;

namespace
{
const std::string kProgram = COLLADA_IMPORT;
const std::string kExample = EXAMPLES_DIR "/crate.dae";

const std::string kTriangleDocument = colladatest::Document(
    colladatest::Geometry("tri", "Tri",
                          colladatest::kTrianglePositions + colladatest::FloatSource("uv", "0 0 1 0 0 1", 6) +
                              colladatest::Triangles(1, colladatest::VertexInput(0) +
                                                            colladatest::Input("TEXCOORD", "uv", 0), "0 1 2")),
    colladatest::InstanceNode("#tri"));

class ColladaImport : public ::testing::Test
{
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    RunResult Convert(const std::string& name, const std::string& text)
    {
        WriteText(dir + "/" + name, text);
        return RunProgram(kProgram, {name}, dir);
    }

    TrovFile ReadModel(const std::string& name)
    {
        TrovFile file;
        std::string error;
        EXPECT_TRUE(ParseTrov(ReadBytes(dir + "/" + name), file, error)) << error;
        return file;
    }

    // The run ended with exactly `line` after the opening message, status 1,
    // and left nothing but its input behind.
    void ExpectRefused(const RunResult& r, const std::string& input, const std::string& line)
    {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Converting... \n" + line + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ListDir(dir), (std::vector<std::string>{input}));
    }

    std::string dir;
};
}

namespace
{
using Floats3 = std::array<float, 3>;

// The crate as the example document holds it (Z up): its corners, side
// normals and texture corners, and each triangle's (position, normal,
// texture coordinate) indices.
const Floats3 kCratePositions[8] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
                                    {-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 1}};
const Floats3 kCrateNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
const float kCrateMap[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const int kCrateSides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};

struct CrateCorner
{
    int position, normal, map;
};

// Side s gives the triangles (a, b, c) and (a, c, d) of its corners a, b, c, d.
CrateCorner CrateCornerOf(int triangle, int k)
{
    const int side = triangle / 2;
    const int quadCorner = triangle % 2 == 0 ? k : (k == 0 ? 0 : k + 1);
    return {kCrateSides[side][quadCorner], side, quadCorner};
}

// How each node places the crate, already turned to Y up: a document point
// (x, y, z) is stored as (x, z, -y).
struct CratePlacement
{
    const char* node;
    Floats3 (*position)(const Floats3&);
    Floats3 (*normal)(const Floats3&);
    Floats3 boxMin, boxMax;
};

// CrateA: a quarter turn about Z, then 2 along X: (x, y, z) -> (2 - y, x, z).
Floats3 CrateAPosition(const Floats3& d) { return {2 - d[1], d[2], -d[0]}; }
Floats3 CrateANormal(const Floats3& n) { return {-n[1], n[2], -n[0]}; }
// CrateB: height doubled, then moved by (-2, 1, 0); normals are stretched
// with it and keep the length that gives.
Floats3 CrateBPosition(const Floats3& d) { return {d[0] - 2, 2 * d[2], -d[1] - 1}; }
Floats3 CrateBNormal(const Floats3& n) { return {n[0], 2 * n[2], -n[1]}; }

const CratePlacement kCratePlacements[2] = {
    {"CrateA", CrateAPosition, CrateANormal, {1.5f, 0, -0.5f}, {2.5f, 1, 0.5f}},
    {"CrateB", CrateBPosition, CrateBNormal, {-2.5f, 0, -1.5f}, {-1.5f, 2, -0.5f}},
};

Floats3 Unit(const Floats3& from, const Floats3& to)
{
    const Floats3 d = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / length, d[1] / length, d[2] / length};
}

void ExpectCrate(const TrovMesh& mesh, const CratePlacement& placement)
{
    SCOPED_TRACE(placement.node);
    EXPECT_EQ(mesh.name, "Crate");
    EXPECT_EQ(mesh.boxMin, placement.boxMin);
    EXPECT_EQ(mesh.boxMax, placement.boxMax);
    // Five vertices a side: the second triangle reuses only corner a.
    EXPECT_EQ(mesh.vertices.size(), 30u);
    ASSERT_EQ(mesh.triangles.size(), 12u);
    for (int t = 0; t < 12; ++t)
    {
        SCOPED_TRACE("triangle " + std::to_string(t));
        const int side = t / 2;
        const Floats3 normal = placement.normal(kCrateNormals[side]);
        const Floats3 faceNormal = Unit({0, 0, 0}, normal);
        // The texture's u runs from a side's corner a to its corner b.
        const Floats3 tangent = Unit(placement.position(kCratePositions[kCrateSides[side][0]]),
                                     placement.position(kCratePositions[kCrateSides[side][1]]));
        EXPECT_EQ(mesh.faceNormals[t], faceNormal);
        for (int k = 0; k < 3; ++k)
        {
            const CrateCorner corner = CrateCornerOf(t, k);
            const Floats3 position = placement.position(kCratePositions[corner.position]);
            const std::array<float, 16> expected = {
                position[0], position[1], position[2], kCrateMap[corner.map][0], kCrateMap[corner.map][1],
                normal[0],   normal[1],   normal[2],   tangent[0],              tangent[1],
                tangent[2],  1,           0,           0,                       0,
                1};
            ASSERT_LT(mesh.triangles[t][k], mesh.vertices.size());
            EXPECT_EQ(mesh.vertices[mesh.triangles[t][k]], expected) << "corner " << k;
        }
    }
    EXPECT_EQ(mesh.morphTarget, 0);
    EXPECT_TRUE(mesh.morphTargets.empty());
    EXPECT_EQ(mesh.skinned, 0);
    EXPECT_TRUE(mesh.animations.empty());
}
}

// The shipped example, Z up, one node placed by a matrix and one by
// translate, rotate and scale: every field of the model file read back.
TEST_F(ColladaImport, ConvertsTheShippedExample)
{
    std::filesystem::copy_file(kExample, dir + "/crate.dae");
    const RunResult r = RunProgram(kProgram, {"crate.dae"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Converting... \n");
    EXPECT_EQ(r.out, "Wrote crate.trov\n");

    const TrovFile file = ReadModel("crate.trov");
    EXPECT_EQ(file.tag, "t9");
    EXPECT_EQ(file.boxMin, (Floats3{-2.5f, 0, -1.5f}));
    EXPECT_EQ(file.boxMax, (Floats3{2.5f, 2, 0.5f}));
    ASSERT_EQ(file.meshes.size(), 2u);
    ExpectCrate(file.meshes[0], kCratePlacements[0]);
    ExpectCrate(file.meshes[1], kCratePlacements[1]);
}

TEST_F(ColladaImport, ChecksItsCommandLine)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"a.dae", "b.dae"}})
    {
        const RunResult r = RunProgram(kProgram, args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Usage: ./collada-import file.dae\n");
        EXPECT_EQ(r.out, "");
    }
    const RunResult missing = RunProgram(kProgram, {"missing.dae"}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Error: Couldn't open file missing.dae\n");
    EXPECT_TRUE(ListDir(dir).empty());
    // A directory opens as a stream but is no document.
    std::filesystem::create_directory(dir + "/scene.dae");
    const RunResult directory = RunProgram(kProgram, {"scene.dae"}, dir);
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, "Error: Couldn't open file scene.dae\n");
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"scene.dae"}));
}

TEST_F(ColladaImport, WritesTheModelBesideItsInput)
{
    struct Case
    {
        const char* input;
        const char* output;
    };
    for (const Case& c : {Case{"ship.dae", "ship.trov"}, Case{"ship.DAE", "ship.trov"}, Case{"ship.xml", "ship.trov"},
                          Case{"ship.collada", "ship.colltrov"}, Case{"ab", "abtrov"}})
    {
        SCOPED_TRACE(c.input);
        const RunResult r = Convert(c.input, kTriangleDocument);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "Converting... \n");
        EXPECT_EQ(r.out, std::string("Wrote ") + c.output + "\n");
        const TrovFile file = ReadModel(c.output);
        ASSERT_EQ(file.meshes.size(), 1u);
        EXPECT_EQ(file.meshes[0].name, "Tri");
        std::filesystem::remove(dir + "/" + c.input);
        std::filesystem::remove(dir + "/" + c.output);
    }
}

// A directory at the output path is refused before the passes run: the
// warning of a triangle without texture coordinates never comes.
TEST_F(ColladaImport, ADirectoryAtTheOutputPathIsRefusedBeforeThePasses)
{
    using namespace colladatest;
    std::filesystem::create_directory(dir + "/tri.trov");
    const RunResult r = Convert("tri.dae", Document(Geometry("tri", "Tri", kTrianglePositions +
                                                                              Triangles(1, VertexInput(0), "0 1 2")),
                                                    InstanceNode("#tri")));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... \nCouldn't open file for writing!\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/tri.trov"));
}

namespace
{
uint32_t BitsOf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
}

// A transform that overflows makes NaN positions, and the Z-up axis turn
// flips the sign of some: the model file keeps those positions as they are,
// and every NaN the passes compute from them is the one default NaN, however
// the compiled arithmetic orders NaN operands of different signs.
TEST_F(ColladaImport, NaNsThePassesComputeAreTheDefaultNaN)
{
    using namespace colladatest;
    const std::string overflowing = "<matrix>1e30 -1e30 0 0 1e30 -1e30 0 0 0 0 1 0 0 0 0 1</matrix>";
    const RunResult r = Convert(
        "nan.dae", Document(Geometry("tri", "Tri", Positions("1e10 1e10 0 0 0 0 1 0 0", 9) +
                                                       Triangles(1, VertexInput(0), "0 1 2")),
                            InstanceNode("#tri", overflowing), "Z_UP"));
    ASSERT_EQ(r.status, 0) << r.err;
    const TrovFile file = ReadModel("nan.trov");
    ASSERT_EQ(file.meshes.size(), 1u);
    const TrovMesh& mesh = file.meshes[0];
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // (NaN, 0, -NaN) in the document's axes, stored turned as (x, z, -y).
    EXPECT_EQ(BitsOf(mesh.vertices[0][0]), 0xFFC00000u);
    EXPECT_EQ(BitsOf(mesh.vertices[0][2]), 0x7FC00000u);
    std::vector<float> computed(mesh.faceNormals[0].begin(), mesh.faceNormals[0].end());
    for (const auto& v : mesh.vertices)
    {
        computed.insert(computed.end(), v.begin() + 5, v.begin() + 11);
    }
    for (float f : computed)
    {
        EXPECT_TRUE(std::isnan(f));
        EXPECT_EQ(BitsOf(f), 0xFFC00000u);
    }
}

// UTF-16 with a byte order mark reads like the same document in UTF-8.
TEST_F(ColladaImport, ReadsOtherEncodings)
{
    ASSERT_EQ(Convert("utf8.dae", kTriangleDocument).status, 0);
    std::string utf16 = "\xFF\xFE";
    for (char c : kTriangleDocument)
    {
        utf16 += c;
        utf16 += '\0';
    }
    const RunResult r = Convert("utf16.dae", utf16);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir + "/utf16.trov"), ReadBytes(dir + "/utf8.trov"));
}

// A document of some megabytes is read whole, to its last byte: a comment
// before its closing tag changes nothing.
TEST_F(ColladaImport, ReadsALargeDocumentWhole)
{
    ASSERT_EQ(Convert("small.dae", kTriangleDocument).status, 0);
    std::string large = kTriangleDocument;
    const std::size_t closing = large.rfind("</COLLADA>");
    ASSERT_NE(closing, std::string::npos);
    large.insert(closing, "<!--" + std::string((5 << 20) + 123, 'x') + "-->");
    const RunResult r = Convert("large.dae", large);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir + "/large.trov"), ReadBytes(dir + "/small.trov"));
}

// A NORMAL input that matches no source is no error: the toolkit makes the
// normals, as for a mesh without a NORMAL input.
TEST_F(ColladaImport, NormalsNamedByNoSourceAreGenerated)
{
    using namespace colladatest;
    const std::string withoutNormals = Document(
        Geometry("tri", "Tri", kTrianglePositions + Triangles(1, VertexInput(0), "0 1 2")), InstanceNode("#tri"));
    ASSERT_EQ(Convert("plain.dae", withoutNormals).status, 0);
    const std::string missingSource = Document(
        Geometry("tri", "Tri", kTrianglePositions + Triangles(1, VertexInput(0) + Input("NORMAL", "missing", 1),
                                                              "0 5 1 5 2 5")),
        InstanceNode("#tri"));
    const RunResult r = Convert("missing.dae", missingSource);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Converting... \n");
    EXPECT_EQ(ReadBytes(dir + "/missing.trov"), ReadBytes(dir + "/plain.trov"));
    const TrovFile file = ReadModel("missing.trov");
    ASSERT_EQ(file.meshes.size(), 1u);
    for (const auto& v : file.meshes[0].vertices)
    {
        EXPECT_EQ((std::array<float, 3>{v[5], v[6], v[7]}), (std::array<float, 3>{0, 0, 1}));
    }
}

TEST_F(ColladaImport, ADocumentWithoutInstancesGivesAModelWithoutMeshes)
{
    const RunResult r = Convert("empty.dae", colladatest::Document("", "<node name=\"Empty\"/>"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadModel("empty.trov").meshes.size(), 0u);
    EXPECT_EQ(ReadBytes(dir + "/empty.trov").size(), 29u);
}

// Input the converter cannot handle ends with one line, status 1 and no
// model file; nothing crashes, hangs or reads outside a list.
TEST_F(ColladaImport, RefusesBadInputWithOneLine)
{
    using namespace colladatest;
    struct Case
    {
        const char* name;
        std::string document;
        const char* line;
    };
    std::string deep = "<COLLADA><library_visual_scenes><visual_scene>";
    for (int i = 0; i < 100000; ++i)
    {
        deep += "<node>";
    }
    const Case cases[] = {
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "Could not parse file."},
        {"empty", "", "Could not parse file."},
        {"truncated", kTriangleDocument.substr(0, kTriangleDocument.size() / 2), "Could not parse file."},
        {"UTF-16 without a byte order mark", std::string("<\0C\0O\0", 6), "Could not parse file."},
        {"deeply nested and unclosed", deep, "Could not parse file."},
        {"not COLLADA", "<html><body/></html>", "Not a valid .dae file!"},
        {"an index past its list",
         Document(Geometry("g", "g", kTrianglePositions + Triangles(1, VertexInput(), "0 1 7")), InstanceNode("#g")),
         "Error: Index 7 is beyond the end of the positions (3 entries)."},
        {"a huge offset",
         Document(Geometry("g", "g", kTrianglePositions + FloatSource("n", "0 0 1", 3) +
                                         Triangles(65535, VertexInput() + Input("NORMAL", "n", 2000000000), "0 1 2")),
                  InstanceNode("#g")),
         "Error: Index 2 is beyond the end of the normals (1 entries)."},
        {"a negative count",
         Document(Geometry("g", "g", Positions("0 0 0", -1) + Triangles(1, VertexInput(), "0 0 0")),
                  InstanceNode("#g")),
         "Error: Negative count in <float_array>."},
        {"an empty reference", Document("", "<node><instance_geometry url=\"\"/></node>"),
         "Error: Missing or empty reference in <instance_geometry>."},
        {"a mesh without triangles", Document(Geometry("g", "g", kTrianglePositions), InstanceNode("#g")),
         "Unhandled indices node type."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectRefused(Convert("bad.dae", c.document), "bad.dae", c.line);
        std::filesystem::remove(dir + "/bad.dae");
    }
}

namespace
{
const std::string kArmExample = EXAMPLES_DIR "/arm.dae";

std::array<float, 16> Translation(float x, float y, float z)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
}

// The shipped rigged arm (Z up, joints named by sid, two animations): the
// skin record and the animation list read back field by field.
TEST_F(ColladaImport, ConvertsTheShippedRiggedArm)
{
    std::filesystem::copy_file(kArmExample, dir + "/arm.dae");
    const RunResult r = RunProgram(kProgram, {"arm.dae"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Converting... \n");
    EXPECT_EQ(r.out, "Wrote arm.trov\n");

    const TrovFile file = ReadModel("arm.trov");
    ASSERT_EQ(file.meshes.size(), 1u);
    const TrovMesh& arm = file.meshes[0];
    EXPECT_EQ(arm.name, "Arm");
    // The armature stands one unit up the document's Z axis: Y up, it is lifted.
    EXPECT_EQ(arm.boxMin, (Floats3{0, 0.8f, -0.2f}));
    EXPECT_EQ(arm.boxMax, (Floats3{2, 1.2f, 0.2f}));
    ASSERT_EQ(arm.skinned, 1);
    EXPECT_EQ(arm.jointNames, (std::vector<std::string>{"Armature_Shoulder", "Armature_Elbow"}));

    // The shoulder holds the upper arm, the elbow the forearm, the ring at
    // the elbow both by half.
    ASSERT_EQ(arm.influences.size(), arm.vertices.size());
    for (std::size_t i = 0; i < arm.vertices.size(); ++i)
    {
        const float x = arm.vertices[i][0];
        const std::array<float, 8> expected = x == 0   ? std::array<float, 8>{0, 0, 0, 0, 1, 0, 0, 0}
                                              : x == 1 ? std::array<float, 8>{0, 1, 0, 0, 0.5f, 0.5f, 0, 0}
                                                       : std::array<float, 8>{1, 0, 0, 0, 1, 0, 0, 0};
        EXPECT_EQ(arm.influences[i], expected) << "vertex " << i << " at x " << x;
    }

    // Each joint's transform: the armature's lift, the inverse bind matrix,
    // the joint's own (and the lift again for the root), in the document's axes.
    ASSERT_EQ(arm.joints.size(), 2u);
    EXPECT_EQ(arm.joints[0].invBindMatrix, Translation(0, 0, 0));
    EXPECT_EQ(arm.joints[0].transform, Translation(0, 0, 2));
    EXPECT_EQ(arm.joints[0].children, (std::vector<uint16_t>{1}));
    EXPECT_EQ(arm.joints[1].invBindMatrix, Translation(-1, 0, 0));
    EXPECT_EQ(arm.joints[1].transform, Translation(0, 0, 1));
    EXPECT_TRUE(arm.joints[1].children.empty());

    ASSERT_EQ(arm.animations.size(), 2u);
    const TrovAnimation& elbow = arm.animations[0];
    EXPECT_EQ(elbow.name, "Armature_Elbow_pose_matrix");
    EXPECT_EQ(elbow.times, (std::vector<float>{0, 0.5f, 1}));
    ASSERT_EQ(elbow.values.size(), 48u);
    // Key values stay as the document writes them, row by row.
    EXPECT_EQ(std::vector<float>(elbow.values.begin(), elbow.values.begin() + 16),
              (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(elbow.interpolations, (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_TRUE(elbow.inTangents.empty());
    EXPECT_EQ(elbow.joint, 1);
    EXPECT_EQ(elbow.operation, "transform");
    const TrovAnimation& shoulder = arm.animations[1];
    EXPECT_EQ(shoulder.name, "Armature_Shoulder_pose_matrix");
    EXPECT_EQ(shoulder.interpolations, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(shoulder.joint, 0);
}

TEST_F(ColladaImport, RefusesASkinItCannotWrite)
{
    using namespace colladatest;
    Rig ghost;
    ghost.jointNodes = JointNode("Root", "Root", kIdentityRows, JointNode("Arm", "Arm", kIdentityRows));
    ghost.skinBody = JointNames("Root Ghost") + FloatSource("weights", "1", 1) + VertexWeights(3, "1 1 1", "0 0 0 0 0 0");
    // The passes have run (and warned of the missing texture map) when the writer finds it.
    const RunResult r = Convert("ghost.dae", ghost.Text());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Converting... \nError: skinned mesh Body names joint Ghost, which its skeleton lacks\n");
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"ghost.dae"}));
    std::filesystem::remove(dir + "/ghost.dae");

    Rig stepped = ghost;
    stepped.skinBody = JointNames("Root") + FloatSource("weights", "1", 1) + VertexWeights(3, "1 1 1", "0 0 0 0 0 0");
    stepped.animations = "<animation id=\"a\"><source id=\"i\"><Name_array count=\"1\">STEP</Name_array></source>"
                         "<sampler><input semantic=\"INTERPOLATION\" source=\"#i\"/></sampler></animation>";
    ExpectRefused(Convert("stepped.dae", stepped.Text()), "stepped.dae", "Unhandled interpolation type.");
}
