// The mesh passes on small hand-built meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common.hpp"

namespace
{
// Runs the mesh passes on meshes of a few triangles and compares the lists they fill with values
// worked out by hand. Interleave turns faces, which index positions, normals and texture
// coordinates separately, into one vertex list plus triangle indices, and the face normal and
// tangent tests run their passes on that result. The vertex normal and bounding box tests call
// their passes straight on the positions and faces. Joint influences are tested both through
// Interleave and on hand-filled lists. Tests of fatal errors expect exit code 1 and match the text
// on stderr.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Uses one number for the position, normal and texture index of a corner, so the meshes built from
// it need parallel lists: entry i of each list describes the same point.
Face MakeFace(unsigned short a, unsigned short b, unsigned short c)
{
    Face f;
    f.vInd[0] = f.vnInd[0] = f.uvInd[0] = a;
    f.vInd[1] = f.vnInd[1] = f.uvInd[1] = b;
    f.vInd[2] = f.vnInd[2] = f.uvInd[2] = c;
    return f;
}

// A mesh whose every position has its own normal (0, 0, 1).
Mesh MakeMesh(const std::vector<Vec3>& positions, const std::vector<Face>& faces)
{
    Mesh m;
    m.name = "test";
    m.vertex = positions;
    m.vnormal.assign(positions.size(), Vec3(0, 0, 1));
    m.face = faces;
    return m;
}

// Copies the indices into std::array, which compares by value, so a test can check the whole
// triangle list, order included, with one EXPECT_EQ.
std::vector<std::array<unsigned short, 3>> Triangles(const Mesh& m)
{
    std::vector<std::array<unsigned short, 3>> out;
    for (const VertexInd& t : m.indices)
    {
        out.push_back({t.a, t.b, t.c});
    }
    return out;
}

// EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, which leaves room for
// rounding in normalised results such as 1 / sqrt(2).
void ExpectVec(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void ExpectTangent(const Vec4& t, float x, float y, float z, float w)
{
    ExpectVec(Vec3(t.x, t.y, t.z), x, y, z);
    // Compared exactly, unlike x, y and z, because w is expected to be precisely 0, 1 or -1.
    EXPECT_EQ(t.w, w);
}

// The largest float above `base` whose difference from it is still not above 1e-4.
float AtTolerance(float base)
{
    // The sum is rounded, so it may land on either side of the limit. The first loop steps down
    // until the difference is within 1e-4, the second steps up while the next float still is. The
    // 1e9f only gives the upward direction, so base must lie well below it.
    float edge = base + 1e-4f;
    while (std::fabs(edge - base) > 1e-4f)
    {
        edge = std::nextafter(edge, base);
    }
    while (!(std::fabs(std::nextafter(edge, 1e9f) - base) > 1e-4f))
    {
        edge = std::nextafter(edge, 1e9f);
    }
    return edge;
}
}

// Position 0 is in slot a of both triangles and is reused. Position 2 is in slot c of the first
// but slot b of the second, so it becomes a new vertex 3, and position 3 becomes vertex 4: five
// vertices where matching across slots would give four.
TEST(InterleaveTest, ReusesOnlyVerticesHeldInTheSameSlot)
{
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)},
                      {MakeFace(0, 1, 2), MakeFace(0, 2, 3)});
    m.tcoord.clear();
    m.Interleave();
    EXPECT_EQ(m.interleavedVertices.size(), 5u);
    EXPECT_EQ(Triangles(m), (std::vector<std::array<unsigned short, 3>>{{0, 1, 2}, {0, 3, 4}}));
}

TEST(InterleaveTest, SingleTriangleGetsDefaultTexCoordColourAndTangent)
{
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {MakeFace(0, 1, 2)});
    m.Interleave();
    ASSERT_EQ(m.interleavedVertices.size(), 3u);
    // The mesh has no texture coordinates, so they are expected as (0, 0). The colour is opaque
    // black, and the tangent stays zero because no tangent pass has run.
    for (const Vertex& v : m.interleavedVertices)
    {
        EXPECT_EQ(v.texCoord.u, 0);
        EXPECT_EQ(v.texCoord.v, 0);
        EXPECT_EQ((std::array<float, 4>{v.color.x, v.color.y, v.color.z, v.color.w}),
                  (std::array<float, 4>{0, 0, 0, 1}));
        EXPECT_EQ((std::array<float, 4>{v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w}),
                  (std::array<float, 4>{0, 0, 0, 0}));
    }
    EXPECT_EQ(Triangles(m), (std::vector<std::array<unsigned short, 3>>{{0, 1, 2}}));
}

TEST(InterleaveTest, MatchesWithinToleranceAndThroughNaN)
{
    // Two triangles have six corners. Only the first corners are close enough to merge, so 5 means
    // they matched and 6 means they did not. The NaN row pins down that a NaN difference counts as
    // a match: NaN is never greater than a tolerance.
    struct Case
    {
        const char* label;
        float secondX;
        size_t expectedVertices;
    } cases[] = {
        {"difference at the tolerance", AtTolerance(0.5f), 5},
        {"difference just beyond", std::nextafter(AtTolerance(0.5f), 1.0f), 6},
        {"NaN difference", kNaN, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Slot a of the second triangle sees slot a of the first.
        Mesh m = MakeMesh({Vec3(0.5f, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(c.secondX, 0, 0), Vec3(2, 0, 0),
                           Vec3(0, 2, 0)},
                          {MakeFace(0, 1, 2), MakeFace(3, 4, 5)});
        m.Interleave();
        EXPECT_EQ(m.interleavedVertices.size(), c.expectedVertices);
    }
}

TEST(InterleaveTest, InfluencesFollowNewVertices)
{
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0)},
                      {MakeFace(0, 1, 2), MakeFace(0, 2, 3)});
    m.weights = {1.0f};
    for (int p = 0; p < 4; ++p)
    {
        Influence influence;
        // The joint number equals the position number, so the joints found after Interleave show
        // which position each vertex came from.
        influence.jointIndices = {p};
        influence.weightIndices = {0};
        m.influences.push_back(influence);
    }
    m.Interleave();
    ASSERT_EQ(m.interleavedInfluences.size(), m.interleavedVertices.size());
    // Position 2 yields two vertices, 2 and 3, so its influence has to appear twice to keep the
    // influence list parallel to the vertex list.
    const int expectedJoints[] = {0, 1, 2, 2, 3};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(m.interleavedInfluences[i].jointIndices, std::vector<int>{expectedJoints[i]});
    }
}

TEST(VertexNormalsTest, UnweightedSumsOfFaceNormals)
{
    // A flat quad: every position gets the plane's normal.
    Mesh quad = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 1, 0), Vec3(5, 5, 5)},
                         {MakeFace(0, 1, 2), MakeFace(0, 2, 3)});
    quad.vnormal.clear();
    quad.SolveVertexNormals();
    ASSERT_EQ(quad.vnormal.size(), 5u);
    for (int p = 0; p < 4; ++p)
    {
        ExpectVec(quad.vnormal[p], 0, 0, 1);
    }
    // With no face to add a normal the sum stays zero and cannot be normalised; the expected
    // fallback is (1, 0, 0).
    ExpectVec(quad.vnormal[4], 1, 0, 0);  // used by no face
    EXPECT_EQ(quad.face[1].vnInd[2], 3);

    // A large triangle in z = 0 and a small one in x = 0 share position 0:
    // both count the same, whatever their areas.
    Mesh corner = MakeMesh({Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(0, 10, 0), Vec3(0, 0.1f, 0), Vec3(0, 0, 0.1f)},
                           {MakeFace(0, 1, 2), MakeFace(0, 3, 4)});
    corner.vnormal.clear();
    corner.SolveVertexNormals();
    // The face normals are (0, 0, 1) and (1, 0, 0). Their plain sum (1, 0, 1) normalises to (h, 0,
    // h), while weighting by area would leave the result almost on the z axis.
    const float h = 1 / std::sqrt(2.0f);
    ExpectVec(corner.vnormal[0], h, 0, h);

    // A face naming a position twice adds its normal once.
    Mesh twice = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {MakeFace(0, 0, 1), MakeFace(0, 1, 2)});
    // Face (0, 0, 1) has no area and contributes the fallback (1, 0, 0); the other face
    // contributes (0, 0, 1). Adding the first once gives (1, 0, 1) and so (h, 0, h); adding it for
    // both corners would give (2, 0, 1), about (0.89, 0, 0.45).
    twice.vnormal.clear();
    twice.SolveVertexNormals();
    ExpectVec(twice.vnormal[0], h, 0, h);
}

TEST(AABBTest, FoldsEveryPositionAndWarnsOutsideTheBound)
{
    Mesh m;
    // The first position lies outside ±1e8 in x and y, which should trigger one warning for the
    // maximum and one for the minimum, yet both values must still enter the box.
    m.vertex = {Vec3(2e8f, -2e8f, 0), Vec3(1, 2, 3)};
    testing::internal::CaptureStderr();
    m.SolveAABB();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "AABB's max value is too low in file common near line 203\n"
              "AABB's min value is too high in file common near line 208\n");
    ExpectVec(m.aabbMin, 1, -2e8f, 0);
    ExpectVec(m.aabbMax, 2e8f, 2, 3);

    // Without positions the box keeps its starting values, with the minimum above the maximum. A
    // caller can recognise an empty box by that inversion.
    Mesh empty;
    empty.SolveAABB();
    ExpectVec(empty.aabbMin, 1e8f, 1e8f, 1e8f);
    ExpectVec(empty.aabbMax, -1e8f, -1e8f, -1e8f);
}

TEST(FaceNormalsTest, UnitNormalsAndFallbackForDegenerateTriangles)
{
    // Positions 0, 1 and 3 all lie on the x axis, so the second triangle's cross product is zero
    // and it must get the fallback (1, 0, 0) instead of a division by zero length.
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 2, 0), Vec3(4, 0, 0)},
                      {MakeFace(0, 1, 2), MakeFace(0, 1, 3)});
    m.Interleave();
    m.SolveFaceNormals();
    ASSERT_EQ(m.fnormal.size(), 2u);
    ExpectVec(m.fnormal[0], 0, 0, 1);
    ExpectVec(m.fnormal[1], 1, 0, 0);
}

namespace
{
// The edges from the first corner are the x and y unit vectors, so the expected tangents can be
// read directly from the texture coordinates. These must be set before Interleave, which carries
// them into the vertices.
Mesh TangentTriangle(TexCoord uv1, TexCoord uv2, TexCoord uv3)
{
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)}, {MakeFace(0, 1, 2)});
    m.tcoord = {uv1, uv2, uv3};
    m.Interleave();
    return m;
}
}

TEST(TangentTest, FaceAndVertexTangentsWithHandedness)
{
    // Mirroring u turns the tangent to -x while the bitangent stays +y. With normal +z, normal ×
    // tangent is then -y, opposite to the bitangent, hence handedness -1; the unmirrored case
    // gives +y and 1.
    struct Case
    {
        const char* label;
        TexCoord uv2;
        float tangentX;
        float handedness;
    } cases[] = {
        {"right-handed mapping", TexCoord(1, 0), 1, 1},
        {"mirrored mapping", TexCoord(-1, 0), -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Mesh m = TangentTriangle(TexCoord(0, 0), c.uv2, TexCoord(0, 1));
        testing::internal::CaptureStdout();
        m.SolveFaceTangents();
        m.SolveVertexTangents();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The face tangent has w = 0; the handedness is expected only in the vertex tangents
        // checked below.
        ExpectTangent(m.tangents[0], c.tangentX, 0, 0, 0);
        ExpectVec(m.bitangents[0], 0, 1, 0);
        for (const Vertex& v : m.interleavedVertices)
        {
            ExpectTangent(v.tangent, c.tangentX, 0, 0, c.handedness);
        }
    }
}

TEST(TangentTest, DegenerateMappingWarnsOnceAndDefaults)
{
    Mesh m = MakeMesh({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0)},
                      {MakeFace(0, 1, 2), MakeFace(1, 3, 2)});
    m.name = "flat";
    // Every coordinate has u equal to v, so the mapping has no area: for the first triangle 0.5 *
    // 1 - 1 * 0.5 = 0. Both triangles are degenerate, yet the two passes together may print the
    // warning only once.
    m.tcoord = {TexCoord(0, 0), TexCoord(0.5f, 0.5f), TexCoord(1, 1), TexCoord(2, 2)};
    m.Interleave();
    testing::internal::CaptureStdout();
    m.SolveFaceTangents();
    m.SolveVertexTangents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nWarning: Degenerate UV map in mesh flat.  Author needs to separate texture points.\n");
    for (const Vertex& v : m.interleavedVertices)
    {
        ExpectTangent(v.tangent, 1, 0, 0, 1);
    }
    EXPECT_EQ(m.vbitangents.size(), m.interleavedVertices.size());
}

TEST(TangentDeathTest, MeshWithoutTrianglesEndsTheRun)
{
    Mesh m;
    m.name = "void";
    EXPECT_EXIT(m.SolveFaceTangents(), testing::ExitedWithCode(1),
                "^Error: mesh void has no triangles \\(void Mesh::SolveFaceTangents\\(\\): !indices.empty\\(\\)\\)\n$");
    // EXPECT_EXIT runs its statement in a child process, so the mesh here is unchanged by the call
    // above and can be used again.
    EXPECT_EXIT(m.SolveVertexTangents(), testing::ExitedWithCode(1), "void Mesh::SolveVertexTangents\\(\\)");
}

namespace
{
// The two lists are parallel: joint i is weighted by the entry of the mesh's weight list that
// weightIndices[i] selects.
Influence MakeInfluence(const std::vector<int>& joints, const std::vector<int>& weightIndices)
{
    Influence i;
    i.jointIndices = joints;
    i.weightIndices = weightIndices;
    return i;
}
}

// Joints are numbered from 10 in input order, so the expected lists show both the ranking and how
// ties fall. Equal weights keep their input order and the later ones are dropped: with 0.3, 0.3,
// 0.2, 0.1, 0.1 joint 13 stays and 14 goes. Several joints may share one weight entry, and a list
// shorter than four is sorted but not padded.
TEST(InfluenceTest, KeepsTheFourStrongestInDescendingOrder)
{
    struct Case
    {
        const char* label;
        std::vector<float> weights;
        std::vector<int> weightIndices;
        std::vector<int> expectedJoints;
    } cases[] = {
        {"distinct weights", {0.1f, 0.4f, 0.2f, 0.05f, 0.25f}, {0, 1, 2, 3, 4}, {11, 14, 12, 10}},
        {"all equal", {0.2f}, {0, 0, 0, 0, 0}, {10, 11, 12, 13}},
        {"equal smallest", {0.3f, 0.3f, 0.2f, 0.1f, 0.1f}, {0, 1, 2, 3, 4}, {10, 11, 12, 13}},
        {"short weight list", {0.5f, 0.25f}, {1, 0, 1, 0, 1}, {11, 13, 10, 12}},
        {"fewer than four", {0.5f, 0.25f}, {1, 0}, {11, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<int> joints;
        for (size_t j = 0; j < c.weightIndices.size(); ++j)
        {
            joints.push_back(10 + static_cast<int>(j));
        }
        Influence influence = MakeInfluence(joints, c.weightIndices);
        Take4mostSignificantWeights(c.weights, influence);
        EXPECT_EQ(influence.jointIndices, c.expectedJoints);
        ASSERT_EQ(influence.weightIndices.size(), influence.jointIndices.size());
    }
}

TEST(InfluenceTest, BuildsFourSlotsPerVertex)
{
    Mesh m;
    m.interleavedVertices.resize(2);
    m.weights = {0.7f, 0.3f};
    // The first vertex has two influences, so its last two slots are filled with zeros. The second
    // has none and must get weight 1 in its first slot, so that its weights still sum to 1.
    m.interleavedInfluences = {MakeInfluence({3, 5}, {0, 1}), Influence()};
    m.BuildVertexInfluences();
    ASSERT_EQ(m.processedInfluences.size(), 2u);
    const ProcessedInfluence& a = m.processedInfluences[0];
    EXPECT_EQ((std::array<float, 4>{a.jointIndices[0], a.jointIndices[1], a.jointIndices[2], a.jointIndices[3]}),
              (std::array<float, 4>{3, 5, 0, 0}));
    EXPECT_EQ((std::array<float, 4>{a.weights[0], a.weights[1], a.weights[2], a.weights[3]}),
              (std::array<float, 4>{0.7f, 0.3f, 0, 0}));
    const ProcessedInfluence& b = m.processedInfluences[1];
    EXPECT_EQ((std::array<float, 4>{b.weights[0], b.weights[1], b.weights[2], b.weights[3]}),
              (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(InfluenceDeathTest, InfluencesThatMissTheirWeightsEndTheRun)
{
    Mesh m;
    m.name = "skin";
    m.interleavedVertices.resize(1);
    m.weights = {1.0f};
    // Weight index 1 points past the single weight in the list. This is treated as bad input,
    // reported with the mesh's name, not as a failed assertion.
    m.interleavedInfluences = {MakeInfluence({0}, {1})};
    EXPECT_EXIT(m.BuildVertexInfluences(), testing::ExitedWithCode(1),
                "^Error: skinned mesh skin has vertex influences that do not match its weights\n$");
}

// The invariants the callers keep are checked in every build: broken, they
// end the run with the line of a failed assertion instead of reading outside
// a list.
TEST(InfluenceDeathTest, BrokenInvariantsEndTheRunWithTheirAssertionLine)
{
    Influence influence = MakeInfluence({0, 1}, {0, 1});
    EXPECT_EXIT(Take4mostSignificantWeights({}, influence), testing::ExitedWithCode(1),
                "^Influences\\.cpp:[0-9]+: void Take4mostSignificantWeights\\(const std::vector<float>&, Influence&\\): "
                "Assertion `!weights\\.empty\\(\\)' failed\\.\n$");
    // Influences and weights are filled in so that the empty vertex list is the only broken
    // condition and its assertion is the one reached.
    Mesh m;
    m.interleavedInfluences = {MakeInfluence({0}, {0})};
    m.weights = {1.0f};
    EXPECT_EXIT(m.BuildVertexInfluences(), testing::ExitedWithCode(1),
                "^Influences\\.cpp:[0-9]+: void Mesh::BuildVertexInfluences\\(\\): "
                "Assertion `!interleavedVertices\\.empty\\(\\)' failed\\.\n$");
}

namespace
{
// Triangles whose every corner is a new vertex: corner c takes position
// c / 2 and normal c % 2, so no two corners share both.
Mesh DistinctCorners(size_t triangles)
{
    Mesh m;
    m.name = "huge";
    // Rounds up, because two corners share a position: 65535 corners need 32768 positions.
    // Positions are 1 apart, far beyond the matching tolerance, so Interleave cannot merge
    // neighbours.
    for (size_t p = 0; p < (triangles * 3 + 1) / 2; ++p)
    {
        m.vertex.push_back(Vec3(static_cast<float>(p), 0, 0));
    }
    m.vnormal = {Vec3(0, 0, 1), Vec3(0, 1, 0)};
    for (size_t t = 0; t < triangles; ++t)
    {
        Face f;
        for (size_t k = 0; k < 3; ++k)
        {
            const size_t corner = t * 3 + k;
            f.vInd[k] = static_cast<unsigned short>(corner / 2);
            f.vnInd[k] = static_cast<unsigned short>(corner % 2);
        }
        m.face.push_back(f);
    }
    return m;
}
}

TEST(InterleaveDeathTest, VertexLimitIs65535)
{
    // 21845 triangles have exactly 65535 corners, the largest count allowed. One more triangle
    // makes 65538 and must end the run.
    Mesh fits = DistinctCorners(21845);
    fits.Interleave();
    EXPECT_EQ(fits.interleavedVertices.size(), 65535u);

    Mesh over = DistinctCorners(21846);
    EXPECT_EXIT(over.Interleave(), testing::ExitedWithCode(1),
                "^Error: mesh huge has more than 65535 vertices, more than a model file holds per mesh\n$");
}
