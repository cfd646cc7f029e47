// The fast vertex-normal, interleave and vertex-tangent passes against their
// plain forms, on seeded random meshes built to meet the matching rules'
// edge cases: duplicates at, within and just beyond the tolerance, NaNs and
// infinities, degenerate faces and faces naming one position twice.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "LiteralPasses.hpp"
#include "common.hpp"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

// The NaN that the processor's arithmetic makes (inf - inf, 0 * inf). The
// readers refuse "nan", so it is the only NaN a mesh can hold; and which of
// two NaN operands an operation passes on is the compiler's choice, which
// only this NaN, being the same either way, makes no matter.
float DefaultNaN()
{
    const uint32_t bits = 0xFFC00000;
    float nan;
    std::memcpy(&nan, &bits, sizeof nan);
    return nan;
}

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

    Mesh Make()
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
        const size_t faces = Below(8) == 0 ? 1 + Below(1500) : 1 + Below(200);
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
            return DefaultNaN();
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

TEST(PassesOracleTest, FastPassesGiveTheSameBitsOnRandomMeshes)
{
    for (unsigned seed = 1; seed <= 400; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Mesh fast = MeshMaker(seed).Make();
        Mesh literal = fast;

        if (fast.vnormal.empty())
        {
            fast.SolveVertexNormals();
            LiteralSolveVertexNormals(literal);
            ExpectSameBytes(fast.vnormal, literal.vnormal, "vertex normals");
            ExpectSameBytes(fast.face, literal.face, "faces");
        }

        fast.Interleave();
        LiteralInterleave(literal);
        ExpectSameBytes(fast.interleavedVertices, literal.interleavedVertices, "interleaved vertices");
        ExpectSameBytes(fast.indices, literal.indices, "triangles");
        ExpectSameInfluences(fast, literal);

        testing::internal::CaptureStdout();
        fast.SolveFaceTangents();
        literal.SolveFaceTangents();
        testing::internal::GetCapturedStdout();
        fast.SolveVertexTangents();
        LiteralSolveVertexTangents(literal);
        ExpectSameBytes(fast.interleavedVertices, literal.interleavedVertices, "vertex tangents");
        ExpectSameBytes(fast.vbitangents, literal.vbitangents, "vertex bitangents");
        if (testing::Test::HasFailure())
        {
            return;
        }
    }
}
