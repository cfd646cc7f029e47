// The fast vertex-normal, interleave and vertex-tangent passes against their
// plain forms, and the bounding-box, face-normal and face-tangent passes
// against their element-by-element forms, on seeded random meshes built to meet
// the matching rules' edge cases: duplicates at, within and just beyond the
// tolerance, NaNs and infinities, degenerate faces and faces naming one
// position twice.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>

#include "LiteralPasses.hpp"
#include "common.hpp"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// The farthest float from `base` in the direction of `toward` whose
// difference from base is still not beyond 1e-4.
float AtTolerance(float base, float toward)
{
    float edge = toward > base ? base + 1e-4f : base - 1e-4f;
    while (std::fabs(edge - base) > 1e-4f)
    {
        edge = std::nextafter(edge, base);
    }
    for (float next = std::nextafter(edge, toward); next != edge && !(std::fabs(next - base) > 1e-4f);
         next = std::nextafter(edge, toward))
    {
        edge = next;
    }
    return edge;
}

class MeshMaker
{
public:
    explicit MeshMaker(unsigned seed) : random(seed) {}

    // `faces` 0: a few hundred faces at most, now and then 1,500.
    Mesh Make(size_t faces = 0)
    {
        Mesh m;
        m.name = "random";
        MakeBases();
        const size_t positions = 1 + Below(60);
        for (size_t i = 0; i < positions; ++i)
        {
            m.vertex.push_back(Vec3(Component(0), Component(1), Component(2)));
        }
        if (Below(4) != 0)
        {
            const size_t normals = 1 + Below(30);
            for (size_t i = 0; i < normals; ++i)
            {
                m.vnormal.push_back(Vec3(Component(3), Component(4), Component(5)));
            }
        }
        if (Below(3) != 0)
        {
            const size_t texCoords = 1 + Below(30);
            for (size_t i = 0; i < texCoords; ++i)
            {
                m.tcoord.push_back(TexCoord(Component(6), Component(7)));
            }
        }
        if (Below(3) == 0)
        {
            const size_t colours = 1 + Below(10);
            for (size_t i = 0; i < colours; ++i)
            {
                m.colors.push_back(Vec4(Component(8), Component(9), Component(10), Component(11)));
            }
        }
        if (Below(4) == 0)
        {
            AddInfluences(m);
        }
        if (faces == 0)
        {
            faces = Below(8) == 0 ? 1 + Below(1500) : 1 + Below(200);
        }
        for (size_t i = 0; i < faces; ++i)
        {
            m.face.push_back(MakeFace(m));
        }
        return m;
    }

private:
    size_t Below(size_t n) { return random() % n; }

    // A handful of base values per component, spread over a few hundred grid
    // steps of 2^-14 around values the matching must handle alike.
    void MakeBases()
    {
        static const float kCentres[] = {0, 0.5f, 1, -1, 0.0078125f, 1000.5f, 3e38f, 1e-30f};
        for (auto& bases : componentBases)
        {
            bases.clear();
            const size_t count = 1 + Below(4);
            for (size_t i = 0; i < count; ++i)
            {
                const float centre = kCentres[Below(sizeof kCentres / sizeof kCentres[0])];
                bases.push_back(centre + static_cast<float>(static_cast<int>(Below(401)) - 200) / 16384.0f);
            }
        }
    }

    float Component(int c)
    {
        const float base = componentBases[c][Below(componentBases[c].size())];
        switch (Below(16))
        {
        case 0:
            return AtTolerance(base, kInf);
        case 1:
            return std::nextafter(AtTolerance(base, -kInf), -kInf);
        case 2:
            // The readers make no NaN of their own, but the COLLADA reader's
            // axis turn flips the sign of one that a transform made.
            return Below(2) == 0 ? DefaultNaN() : -DefaultNaN();
        case 3:
            return Below(2) == 0 ? kInf : -kInf;
        case 4:
        case 5:
        case 6:
            // Neighbours on a grid of 2^-14 (about 6.1e-5): one step matches, two do not.
            return base + static_cast<float>(static_cast<int>(Below(5)) - 2) / 16384.0f;
        default:
            return base;
        }
    }

    void AddInfluences(Mesh& m)
    {
        m.weights = {0.5f, 0.25f, 1};
        for (size_t p = 0; p < m.vertex.size(); ++p)
        {
            Influence influence;
            influence.jointIndices = {static_cast<int>(p)};
            influence.weightIndices = {static_cast<int>(p % 3)};
            m.influences.push_back(influence);
        }
    }

    Face MakeFace(const Mesh& m)
    {
        Face f;
        for (int k = 0; k < 3; ++k)
        {
            // Faces naming one position twice, or thrice, are common enough.
            f.vInd[k] = static_cast<unsigned short>(k > 0 && Below(6) == 0 ? f.vInd[Below(k)] : Below(m.vertex.size()));
            f.vnInd[k] = static_cast<unsigned short>(m.vnormal.empty() ? 0 : Below(m.vnormal.size()));
            f.uvInd[k] = static_cast<unsigned short>(m.tcoord.empty() ? 0 : Below(m.tcoord.size()));
            f.colInd[k] = static_cast<unsigned short>(m.colors.empty() ? 0 : Below(m.colors.size()));
        }
        return f;
    }

    std::mt19937 random;
    std::vector<float> componentBases[12];
};

template <typename T>
void ExpectSameBytes(const std::vector<T>& fast, const std::vector<T>& literal, const char* what)
{
    ASSERT_EQ(fast.size(), literal.size()) << what;
    EXPECT_EQ(std::memcmp(fast.data(), literal.data(), fast.size() * sizeof(T)), 0) << what;
}

// The formulas of the bounding-box, face-normal and face-tangent passes one
// element at a time.
void ScalarSolveAABB(Mesh& m)
{
    const float bound = 1e8f;
    m.aabbMin = Vec3(bound, bound, bound);
    m.aabbMax = Vec3(-bound, -bound, -bound);
    for (const Vec3& p : m.vertex)
    {
        if (p.x > bound || p.y > bound || p.z > bound)
        {
            std::cerr << "AABB's max value is too low in file common near line 203" << std::endl;
        }
        if (p.x < -bound || p.y < -bound || p.z < -bound)
        {
            std::cerr << "AABB's min value is too high in file common near line 208" << std::endl;
        }
        m.aabbMin = Vec3::Min2(m.aabbMin, p);
        m.aabbMax = Vec3::Max2(m.aabbMax, p);
    }
}

void ScalarSolveFaceNormals(Mesh& m)
{
    for (const VertexInd& t : m.indices)
    {
        const Vec3& a = m.interleavedVertices[t.a].position;
        Vec3 n = Vec3::Cross(m.interleavedVertices[t.b].position - a, m.interleavedVertices[t.c].position - a);
        n.Normalize();
        m.fnormal.push_back(WithDefaultNaN(n));
    }
}

void ScalarSolveFaceTangents(Mesh& m)
{
    bool degenerateFound = false;
    for (const VertexInd& t : m.indices)
    {
        const Vertex& v1 = m.interleavedVertices[t.a];
        const Vertex& v2 = m.interleavedVertices[t.b];
        const Vertex& v3 = m.interleavedVertices[t.c];
        const TexCoord deltaUV1 = v2.texCoord - v1.texCoord;
        const TexCoord deltaUV2 = v3.texCoord - v1.texCoord;
        const float area = deltaUV1.u * deltaUV2.v - deltaUV1.v * deltaUV2.u;
        Vec3 tangent;
        Vec3 bitangent;
        if (std::fabs(area) > 1e-5f)
        {
            const Vec3 deltaP1 = v2.position - v1.position;
            const Vec3 deltaP2 = v3.position - v1.position;
            tangent = WithDefaultNaN((deltaP1 * deltaUV2.v - deltaP2 * deltaUV1.v) / area);
            bitangent = WithDefaultNaN((deltaP2 * deltaUV1.u - deltaP1 * deltaUV2.u) / area);
        }
        else
        {
            degenerateFound = true;
        }
        m.tangents.push_back(Vec4(tangent.x, tangent.y, tangent.z, 0));
        m.bitangents.push_back(bitangent);
    }
    if (degenerateFound)
    {
        std::cout << std::endl
                  << "Warning: Degenerate UV map in mesh " << m.name << ".  Author needs to separate texture points."
                  << std::endl;
    }
}

// What a pass writes to one standard stream.
template <typename Pass>
std::string StderrOf(Pass pass)
{
    testing::internal::CaptureStderr();
    pass();
    return testing::internal::GetCapturedStderr();
}

template <typename Pass>
std::string StdoutOf(Pass pass)
{
    testing::internal::CaptureStdout();
    pass();
    return testing::internal::GetCapturedStdout();
}

// Interleaves both meshes, each its own way, and compares the results.
void ExpectSameInterleaving(Mesh& fast, Mesh& literal)
{
    fast.Interleave();
    LiteralInterleave(literal);
    ExpectSameBytes(fast.interleavedVertices, literal.interleavedVertices, "interleaved vertices");
    ExpectSameBytes(fast.indices, literal.indices, "triangles");
}

void ExpectSameInfluences(const Mesh& fast, const Mesh& literal)
{
    ASSERT_EQ(fast.interleavedInfluences.size(), literal.interleavedInfluences.size());
    for (size_t i = 0; i < fast.interleavedInfluences.size(); ++i)
    {
        EXPECT_EQ(fast.interleavedInfluences[i].jointIndices, literal.interleavedInfluences[i].jointIndices);
        EXPECT_EQ(fast.interleavedInfluences[i].weightIndices, literal.interleavedInfluences[i].weightIndices);
    }
}
}

namespace
{
// Runs every pass on the mesh both ways, in the writer's order, and compares
// the bits and the messages of each.
void ExpectSamePasses(const Mesh& mesh)
{
    Mesh fast = mesh;
    Mesh literal = mesh;

    EXPECT_EQ(StderrOf([&fast] { fast.SolveAABB(); }), StderrOf([&literal] { ScalarSolveAABB(literal); }));
    EXPECT_EQ(std::memcmp(&fast.aabbMin, &literal.aabbMin, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&fast.aabbMax, &literal.aabbMax, sizeof(Vec3)), 0);

    if (fast.vnormal.empty())
    {
        fast.SolveVertexNormals();
        LiteralSolveVertexNormals(literal);
        ExpectSameBytes(fast.vnormal, literal.vnormal, "vertex normals");
        ExpectSameBytes(fast.face, literal.face, "faces");
    }

    ExpectSameInterleaving(fast, literal);
    ExpectSameInfluences(fast, literal);

    fast.SolveFaceNormals();
    ScalarSolveFaceNormals(literal);
    ExpectSameBytes(fast.fnormal, literal.fnormal, "face normals");

    EXPECT_EQ(StdoutOf([&fast] { fast.SolveFaceTangents(); }),
              StdoutOf([&literal] { ScalarSolveFaceTangents(literal); }));
    ExpectSameBytes(fast.tangents, literal.tangents, "face tangents");
    ExpectSameBytes(fast.bitangents, literal.bitangents, "face bitangents");
    fast.SolveVertexTangents();
    LiteralSolveVertexTangents(literal);
    ExpectSameBytes(fast.interleavedVertices, literal.interleavedVertices, "vertex tangents");
    ExpectSameBytes(fast.vbitangents, literal.vbitangents, "vertex bitangents");
}
}

TEST(PassesOracleTest, FastPassesGiveTheSameBitsOnRandomMeshes)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSamePasses(MeshMaker(seed).Make());
        if (testing::Test::HasFailure())
        {
            return;
        }
    }
}

// Meshes large enough for the passes to share their triangles and vertices
// out among threads.
TEST(PassesOracleTest, LargeMeshesGiveTheSameBits)
{
    for (unsigned seed = 1; seed <= 2; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSamePasses(MeshMaker(seed).Make(20000));
    }
}

// Meshes whose arithmetic makes NaNs: positions whose differences and
// products overflow to infinity, infinities, and NaNs of both signs, as a
// COLLADA transform and axis turn leave them. Each pass's NaNs meet NaNs of
// the other sign, where the operand the arithmetic passes on is the
// compiler's choice.
TEST(PassesOracleTest, NaNsOfEitherSignGiveTheSameBits)
{
    const float kValues[] = {0, 1, -1, 0.5f, 3e38f, -3e38f, 1e20f, -1e20f, kInf, -kInf, DefaultNaN(), -DefaultNaN()};
    std::mt19937 random(7);
    auto value = [&random, &kValues] { return kValues[random() % (sizeof kValues / sizeof kValues[0])]; };
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        Mesh m;
        m.name = "overflow";
        const size_t positions = 3 + random() % 6;
        for (size_t i = 0; i < positions; ++i)
        {
            m.vertex.push_back(Vec3(value(), value(), value()));
            m.tcoord.push_back(TexCoord(value(), value()));
        }
        if (round % 2 == 0)
        {
            for (size_t i = 0; i < positions; ++i)
            {
                m.vnormal.push_back(Vec3(value(), value(), value()));
            }
        }
        for (int f = 0; f < 12; ++f)
        {
            Face face;
            for (int k = 0; k < 3; ++k)
            {
                face.vInd[k] = face.uvInd[k] = static_cast<unsigned short>(random() % positions);
                face.vnInd[k] = m.vnormal.empty() ? 0 : face.vInd[k];
            }
            m.face.push_back(face);
        }
        ExpectSamePasses(m);
        if (testing::Test::HasFailure())
        {
            return;
        }
    }
}

namespace
{
// Meshes whose positions crowd together, as collapsed and degenerate exports
// have them: many coincident positions, NaN positions (some components or
// all), clusters of positions spaced at the tolerance's edge, so that
// neighbours match and positions two apart do not, and a position shared by
// many corners whose other attributes differ. The other attributes come from
// small sets, at the tolerance's edge too, so that some corners match and
// others not. Most faces use the crowd, a few use distinct positions.
class CrowdMaker
{
public:
    enum Crowd
    {
        kCoincident,
        kNaN,
        kCluster,
        kShared
    };

    CrowdMaker(Crowd aCrowd, unsigned seed) : crowd(aCrowd), random(seed) {}

    Mesh Make()
    {
        Mesh m;
        m.name = "crowd";
        const size_t positions = 20 + Below(400);
        for (size_t i = 0; i < positions; ++i)
        {
            m.vertex.push_back(Position(i));
        }
        if (Below(3) != 0)
        {
            for (size_t i = 0; i < 1 + Below(40); ++i)
            {
                m.vnormal.push_back(Vec3(Attribute(0.0f), Attribute(1.0f), Below(8) == 0 ? DefaultNaN() : 0.0f));
            }
        }
        if (Below(2) != 0)
        {
            for (size_t i = 0; i < 1 + Below(40); ++i)
            {
                m.tcoord.push_back(TexCoord(Attribute(0.5f), Attribute(0.25f)));
            }
        }
        if (Below(3) == 0)
        {
            for (size_t i = 0; i < 1 + Below(6); ++i)
            {
                m.colors.push_back(Vec4(Attribute(1.0f), 0, 0, 1));
            }
        }
        const size_t faces = 1 + Below(1200);
        for (size_t i = 0; i < faces; ++i)
        {
            Face f;
            for (int k = 0; k < 3; ++k)
            {
                // Shared positions: a few take most corners.
                const size_t used = crowd == kShared && Below(4) != 0 ? 3 : positions;
                f.vInd[k] = static_cast<unsigned short>(Below(used));
                f.vnInd[k] = static_cast<unsigned short>(m.vnormal.empty() ? 0 : Below(m.vnormal.size()));
                f.uvInd[k] = static_cast<unsigned short>(m.tcoord.empty() ? 0 : Below(m.tcoord.size()));
                f.colInd[k] = static_cast<unsigned short>(m.colors.empty() ? 0 : Below(m.colors.size()));
            }
            m.face.push_back(f);
        }
        return m;
    }

private:
    size_t Below(size_t n) { return random() % n; }

    // The value itself, or one just within or just beyond the tolerance from it.
    float Attribute(float base)
    {
        switch (Below(4))
        {
        case 0:
            return AtTolerance(base, kInf);
        case 1:
            return std::nextafter(AtTolerance(base, kInf), kInf);
        default:
            return base;
        }
    }

    // Each value of a cluster lies at the tolerance's edge from the one before it.
    static float ClusterValue(float base, size_t steps)
    {
        float x = base;
        for (size_t s = 0; s < steps; ++s)
        {
            x = AtTolerance(x, kInf);
        }
        return x;
    }

    Vec3 Position(size_t i)
    {
        // One position in eight lies apart, with room for its own cell.
        if (Below(8) == 0)
        {
            return Vec3(static_cast<float>(i), 5, 0);
        }
        switch (crowd)
        {
        case kCoincident:
            return Below(4) == 0 ? Vec3(1, 2, 3) : Vec3(0, 0, 0);
        case kNaN:
        {
            Vec3 p(static_cast<float>(Below(3)), 0.5f, static_cast<float>(Below(2)));
            const size_t nan = Below(8);
            p.x = (nan & 1) != 0 ? DefaultNaN() : p.x;
            p.y = (nan & 2) != 0 ? -DefaultNaN() : p.y;
            p.z = (nan & 4) != 0 ? DefaultNaN() : p.z;
            return p;
        }
        case kCluster:
            return Vec3(ClusterValue(0.25f, Below(6)), ClusterValue(-1, Below(3)), 1);
        case kShared:
            break;
        }
        // Spaced apart, so that only the position's own corners meet it.
        return Vec3(static_cast<float>(i), 0, 0);
    }

    const Crowd crowd;
    std::mt19937 random;
};
}

TEST(PassesOracleTest, CrowdedPositionsGiveTheSameBits)
{
    const struct
    {
        const char* label;
        CrowdMaker::Crowd crowd;
    } crowds[] = {{"coincident positions", CrowdMaker::kCoincident},
                  {"NaN positions", CrowdMaker::kNaN},
                  {"clusters at the tolerance's edge", CrowdMaker::kCluster},
                  {"positions shared by many corners", CrowdMaker::kShared}};
    for (const auto& c : crowds)
    {
        for (unsigned seed = 1; seed <= 60; ++seed)
        {
            SCOPED_TRACE(std::string(c.label) + ", seed " + std::to_string(seed));
            ExpectSamePasses(CrowdMaker(c.crowd, seed).Make());
            if (testing::Test::HasFailure())
            {
                return;
            }
        }
    }
}

// A corner's index into a list the mesh lacks names nothing, and corners
// that differ only there are still one vertex.
TEST(PassesOracleTest, IndicesIntoAbsentListsMakeNoNewVertices)
{
    for (unsigned seed = 1; seed <= 100; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Mesh fast = MeshMaker(seed).Make();
        std::mt19937 random(seed);
        for (Face& f : fast.face)
        {
            for (int k = 0; k < 3; ++k)
            {
                f.uvInd[k] = fast.tcoord.empty() ? static_cast<unsigned short>(random()) : f.uvInd[k];
                f.colInd[k] = fast.colors.empty() ? static_cast<unsigned short>(random()) : f.colInd[k];
            }
        }
        if (fast.vnormal.empty())
        {
            fast.SolveVertexNormals();
        }
        Mesh literal = fast;
        ExpectSameInterleaving(fast, literal);
        if (testing::Test::HasFailure())
        {
            return;
        }
    }
}

// The indices of every list are checked at once before any pass reads them;
// an index out of range in any list is still reported as the first one.
TEST(PassesOracleDeathTest, AnIndexOutOfItsListIsReportedFirst)
{
    struct Case
    {
        const char* label;
        void (*spoil)(Mesh&);
        const char* message;
    };
    const Case cases[] = {
        {"position", [](Mesh& m) { m.face[1].vInd[2] = 3; }, "^Error: mesh m: triangle 1 names position 3 of 3\n$"},
        {"texture coordinate", [](Mesh& m) { m.face[0].uvInd[1] = 2; },
         "^Error: mesh m: triangle 0 names texture coordinate 2 of 2\n$"},
        {"normal", [](Mesh& m) { m.face[1].vnInd[0] = 4; }, "^Error: mesh m: triangle 1 names normal 4 of 4\n$"},
        {"colour", [](Mesh& m) { m.face[1].colInd[1] = 1; }, "^Error: mesh m: triangle 1 names colour 1 of 1\n$"},
        {"influence", [](Mesh& m) { m.influences.pop_back(); }, "^Error: mesh m: triangle 0 names influence 2 of 2\n$"},
        {"the earlier triangle first", [](Mesh& m) { m.face[1].vInd[0] = 9, m.face[0].colInd[2] = 1; },
         "^Error: mesh m: triangle 0 names colour 1 of 1\n$"},
    };
    const std::string path = testing::TempDir() + "passes-oracle-check.trov";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Mesh m;
        m.name = "m";
        m.vertex = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
        m.vnormal.assign(4, Vec3(0, 0, 1));
        m.tcoord.assign(2, TexCoord(0, 0));
        m.colors.assign(1, Vec4(1, 1, 1, 1));
        m.weights = {1};
        m.influences.resize(3);
        m.face.resize(2);
        for (Face& f : m.face)
        {
            f.vInd[0] = 0, f.vInd[1] = 1, f.vInd[2] = 2;
        }
        c.spoil(m);
        gMeshes = {m};
        EXPECT_EXIT(WriteTrov(path), testing::ExitedWithCode(1), c.message);
    }
    gMeshes.clear();
}
