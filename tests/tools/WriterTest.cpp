// WriteTrov on hand-built meshes, read back byte by byte.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "RunProgram.hpp"
#include "TrovFile.hpp"
#include "common.hpp"

using namespace trovtest;

namespace
{
// Little-endian bytes built field by field, the way the file lays them out.
struct Bytes
{
    std::vector<uint8_t> data;

    // The type chosen by the caller sets the width of the field: Add<uint16_t>(1) appends the two
    // bytes 1 and 0. The bytes are copied as the machine holds them, so the result is
    // little-endian only on a little-endian machine.
    template <typename T>
    Bytes& Add(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
        {
            Add(f);
        }
        return *this;
    }
    // Appends the characters alone; the caller adds the length field in front where the format has
    // one.
    Bytes& Text(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
};

// One right-angled triangle in the xy plane whose texture coordinates equal its x and y. Its
// tangent is therefore (1,0,0) with handedness 1 around the normal (0,0,1), values that can be
// written down by hand.
Mesh Triangle(const std::string& name, const Vec3& offset = Vec3())
{
    Mesh m;
    m.name = name;
    m.vertex = {offset + Vec3(0, 0, 0), offset + Vec3(1, 0, 0), offset + Vec3(0, 1, 0)};
    m.vnormal = {Vec3(0, 0, 1)};
    m.tcoord = {TexCoord(0, 0), TexCoord(1, 0), TexCoord(0, 1)};
    Face f;
    for (unsigned short k = 0; k < 3; ++k)
    {
        f.vInd[k] = f.uvInd[k] = k;
    }
    m.face = {f};
    return m;
}

class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The writer takes its meshes from this global, which outlives a test, so what an earlier
        // test left must go first.
        gMeshes.clear();
        dir = MakeTempDir();
        path = dir + "/out.trov";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes gMeshes to path and parses the result. Standard output is captured only to keep it
    // out of the test log.
    TrovFile WriteAndParse()
    {
        testing::internal::CaptureStdout();
        WriteTrov(path);
        testing::internal::GetCapturedStdout();
        TrovFile file;
        std::string error;
        EXPECT_TRUE(ParseTrov(ReadBytes(path), file, error)) << error;
        return file;
    }

    std::string dir;
    std::string path;
};
}

TEST_F(WriterTest, SingleTriangleIsTheExact277ByteFile)
{
    gMeshes.push_back(Triangle("abc"));
    testing::internal::CaptureStdout();
    WriteTrov(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrote " + path + "\n");

    Bytes expected;
    // The header is 28 bytes: the tag (2), the box of the whole file (24) and the mesh count (2).
    expected.Text("t9").Floats({0, 0, 0, 1, 1, 0}).Add<uint16_t>(1);
    // The mesh begins with its own box, its name with the length in front, and its vertex count.
    expected.Floats({0, 0, 0, 1, 1, 0}).Add<uint16_t>(3).Text("abc").Add<uint16_t>(3);
    const float corners[3][5] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}};
    for (const auto& c : corners)
    {
        // Position and texture coordinate come from the table; the rest is the normal (0,0,1), the
        // tangent (1,0,0) with handedness 1, and 0, 0, 0, 1. That makes 64 bytes per vertex.
        expected.Floats({c[0], c[1], c[2], c[3], c[4], 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1});
    }
    expected.Add<uint16_t>(1).Add<uint16_t>(0).Add<uint16_t>(1).Add<uint16_t>(2);
    expected.Floats({0, 0, 1});
    // The morph flag, the number of morph names, the skin flag and the animation count are all
    // zero. The closing byte 100 belongs to the file, not the mesh: it is there without meshes
    // too.
    expected.Add<uint8_t>(0).Add<uint8_t>(0).Add<uint8_t>(0).Add<int16_t>(0).Add<uint8_t>(100);
    ASSERT_EQ(expected.data.size(), 277u);
    EXPECT_EQ(ReadBytes(path), expected.data);
}

TEST_F(WriterTest, NoMeshesIsThe29ByteFile)
{
    testing::internal::CaptureStdout();
    WriteTrov(path);
    testing::internal::GetCapturedStdout();
    Bytes expected;
    // With no vertex to narrow it, the box keeps its starting values, the minimum above the
    // maximum. The size is 2 + 24 + 2 + 1 = 29 bytes.
    expected.Text("t9").Floats({1e8f, 1e8f, 1e8f, -1e8f, -1e8f, -1e8f}).Add<uint16_t>(0).Add<uint8_t>(100);
    EXPECT_EQ(ReadBytes(path), expected.data);
}

TEST_F(WriterTest, FileBoxSpansEveryMesh)
{
    Mesh a = Triangle("a");
    a.vertex = {Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(0, 1, 0)};
    Mesh b = Triangle("b");
    // The expected box needs both meshes: the lowest x (-2) and highest y (3) come from b, the
    // highest x and z (1) from a.
    b.vertex = {Vec3(-2, 0.5f, 0), Vec3(0, 3, 0.5f), Vec3(0, 1, 0)};
    gMeshes = {a, b};
    const TrovFile file = WriteAndParse();
    EXPECT_EQ(file.boxMin, (std::array<float, 3>{-2, 0, 0}));
    EXPECT_EQ(file.boxMax, (std::array<float, 3>{1, 3, 1}));
}

TEST_F(WriterTest, MorphSkinAndAnimationRecords)
{
    Mesh m = Triangle("skin");
    m.morphTarget = true;
    m.morphTargets = {"smile", "blink"};

    Joint arm;
    arm.name = "arm";
    Joint ghost;
    ghost.name = "ghost";
    Joint root;
    root.name = "root";
    root.children = {arm, ghost};
    // A value that tells this joint's transform from the others when it is read back.
    root.transform.m[12] = 5;
    m.skeletonRoot.children = {root};
    // A name that two joints bear names the first of them.
    Joint laterArm = arm;
    laterArm.transform.m[13] = 9;
    m.jointNames = {"root", "arm"};
    // The ghost is a child of root but is not in this list of three, so its child index is written
    // as 3. For arm the first match counts, index 1, and the 9 in laterArm must not appear.
    m.joints = {root, arm, laterArm};
    m.weights = {1.0f, 0.25f};
    for (int p = 0; p < 3; ++p)
    {
        Influence influence;
        // The vertices use joint and weight 0, 1, 0 in turn. Vertex 1 is read back as four joint
        // indices (1, 0, 0, 0) followed by four weights (0.25, 0, 0, 0), with unused places zero.
        influence.jointIndices = {p % 2};
        influence.weightIndices = {p % 2};
        m.influences.push_back(influence);
    }

    Animation b;
    b.name = "b";
    Animation a;
    a.name = "a";
    a.input = {0, 1};
    a.interpolation = {Animation::Linear, Animation::Bezier, Animation::Bezier};
    // The joint is stored in 16 bits, so 0x10001 is read back as 1.
    a.joint = 0x10001;
    a.operation = "transform";
    // Listed with b first, to show that the file holds them in order of their names.
    m.animations = {{"b", b}, {"a", a}};
    gMeshes = {m};

    const TrovFile file = WriteAndParse();
    ASSERT_EQ(file.meshes.size(), 1u);
    const TrovMesh& out = file.meshes[0];
    EXPECT_EQ(out.morphTarget, 1);
    EXPECT_EQ(out.morphTargets, (std::vector<std::string>{"smile", "blink"}));
    ASSERT_EQ(out.skinned, 1);
    EXPECT_EQ(out.jointNames, (std::vector<std::string>{"root", "arm"}));
    ASSERT_EQ(out.joints.size(), 2u);
    EXPECT_EQ(out.joints[0].children, (std::vector<uint16_t>{1, 3})) << "a child not among the joints gets their count";
    EXPECT_EQ(out.joints[0].transform[12], 5);
    EXPECT_TRUE(out.joints[1].children.empty());
    EXPECT_EQ(out.joints[1].transform[13], 0);
    ASSERT_EQ(out.influences.size(), 3u);
    EXPECT_EQ(out.influences[1], (std::array<float, 8>{1, 0, 0, 0, 0.25f, 0, 0, 0}));
    ASSERT_EQ(out.animations.size(), 2u);
    EXPECT_EQ(out.animations[0].name, "a");
    EXPECT_EQ(out.animations[1].name, "b");
    EXPECT_EQ(out.animations[0].interpolations, (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(out.animations[0].joint, 1);
    EXPECT_EQ(out.animations[0].operation, "transform");

    // The morph bytes follow the face normals directly.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Header 28, box 24, name length 2, "skin" 4, vertex count 2, three vertices of 64, triangle
    // count 2, indices 6 and face normal 12 add up to 272. There follow the flag 1, the name count
    // 2 and 5, the length of "smile".
    const size_t morphAt = 28 + 24 + 2 + 4 + 2 + 3 * 64 + 2 + 6 + 12;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + morphAt, bytes.begin() + morphAt + 3),
              (std::vector<uint8_t>{1, 2, 5}));
}

TEST_F(WriterTest, CountsBeyondTheirFieldsAreRefused)
{
    struct Case
    {
        const char* label;
        void (*spoil)(Mesh&);
        const char* message;
    } cases[] = {
        {"256 morph target names", [](Mesh& m) { m.morphTargets.assign(256, "t"); },
         "^Error: mesh m morph target names: 256 is more than the model file can hold \\(at most 255\\)\n$"},
        {"long morph target name", [](Mesh& m) { m.morphTargets = {std::string(256, 'x')}; },
         "morph target name length: 256 is more than"},
        {"long mesh name", [](Mesh& m) { m.name = std::string(65536, 'n'); }, "mesh name length: 65536"},
        {"joint name without joint",
         [](Mesh& m) {
             m.skeletonRoot.children.resize(1);
             m.jointNames = {"hand"};
             m.weights = {1};
             m.influences.resize(3);
         },
         "^Error: skinned mesh m names joint hand, which its skeleton lacks\n$"},
        {"skinned mesh without weights",
         [](Mesh& m) {
             m.skeletonRoot.children.resize(1);
             m.jointNames = {"hand"};
         },
         "^Error: skinned mesh m has vertex influences that do not match its weights\n$"},
        {"face index beyond normals", [](Mesh& m) { m.face[0].vnInd[1] = 1; },
         "^Error: mesh m: triangle 0 names normal 1 of 1\n$"},
        {"animation values", [](Mesh& m) { m.animations["x"].input.assign(32768, 0); }, "key times: 32768"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Built anew for each case, so that one case's damage does not carry over.
        gMeshes = {Triangle("m")};
        c.spoil(gMeshes[0]);
        // WriteTrov ends the process on a refusal, so it runs in a child process. The message is a
        // regular expression matched against standard error and may match a part of it unless
        // anchored by ^ and $.
        EXPECT_EXIT(WriteTrov(path), testing::ExitedWithCode(1), c.message);
        EXPECT_EQ(ListDir(dir), std::vector<std::string>{}) << "the half-written file is removed";
    }
}

// Meshes are written as they are completed; a refusal of the writer still
// waits until every mesh is complete, so a mesh that cannot be completed is
// the one reported, and only the first refusal is.
TEST_F(WriterTest, AMeshThatCannotBeCompletedIsReportedBeforeAnEarlierRefusal)
{
    Mesh longName = Triangle(std::string(65536, 'n'));
    Mesh badIndex = Triangle("bad");
    badIndex.face[0].vnInd[1] = 1;
    // The long name comes first and is a refusal of the writer; the bad normal index shows only
    // when the second mesh is completed, and still it alone is reported.
    gMeshes = {longName, badIndex};
    EXPECT_EXIT(WriteTrov(path), testing::ExitedWithCode(1), "^Error: mesh bad: triangle 0 names normal 1 of 1\n$");

    Mesh manyTargets = Triangle("many");
    manyTargets.morphTargets.assign(256, "t");
    // Now both meshes can be completed and both break a limit of the format, so the first one in
    // order is reported.
    gMeshes = {longName, manyTargets};
    EXPECT_EXIT(WriteTrov(path), testing::ExitedWithCode(1), "^Error: mesh name length: 65536 is more than");
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{});
}

TEST_F(WriterTest, MeshesWithoutFacesAreLeftOutOnlyBesideMeshesWithFaces)
{
    Mesh empty;
    empty.name = "empty";
    gMeshes = {empty, Triangle("tri")};
    testing::internal::CaptureStdout();
    WriteTrov(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Mesh empty has no faces; it is left out.\nWrote " + path + "\n");

    // A list holding only meshes without faces is refused, whereas an empty list gives a valid
    // 29-byte file.
    gMeshes = {empty};
    EXPECT_EXIT(WriteTrov(path), testing::ExitedWithCode(1),
                "void Mesh::SolveFaceTangents\\(\\).*!indices.empty\\(\\)");
}
