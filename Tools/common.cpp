#include "common.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model file is written straight from little-endian memory");

std::vector<Mesh> gMeshes;

namespace
{
const char* gTrovVersion = "t9";

const float kMatchDelta = 1e-4f;
const float kDegenerateArea = 1e-5f;
const float kMaxValue = 1e8f;
const size_t kMaxU16 = 65535;
const size_t kMaxI16 = 32767;
const size_t kMaxU8 = 255;

// The temporary model file of the running WriteTrov, removed by Fail.
std::string gPendingOutput;

bool Beyond(float a, float b)
{
    return std::fabs(a - b) > kMatchDelta;
}

void SetSlot(VertexInd& t, int k, unsigned short value)
{
    (k == 0 ? t.a : (k == 1 ? t.b : t.c)) = value;
}

Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = Vec3::Cross(b - a, c - a);
    n.Normalize();
    return n;
}

// Calls add once for each distinct index of a triangle, so a triangle that
// names an index twice contributes to it once.
template <typename Add>
void ForEachDistinct(unsigned short a, unsigned short b, unsigned short c, Add add)
{
    add(a);
    if (b != a)
    {
        add(b);
    }
    if (c != a && c != b)
    {
        add(c);
    }
}

// Spreads every bit of a key over the whole word (the finaliser of MurmurHash3).
uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// The output vertex already chosen for a combination of list indices in one
// slot. Equal indices give equal attributes, and the first matching vertex of
// a slot never changes once there is one (later vertices come later in the
// search), so the choice stands for every later corner with those indices.
class CornerChoices
{
public:
    // No vertex has this index: a mesh holds at most 65535.
    static constexpr unsigned short kNone = 0xFFFF;

    explicit CornerChoices(size_t positions) : byPosition(positions, {kFree, kFree}) {}

    // Keys are a position index in the low 16 bits and the other indices above.
    unsigned short Find(uint64_t key) const
    {
        for (uint64_t e : byPosition[key & 0xFFFF])
        {
            if (e == kFree)
            {
                return kNone;
            }
            if (e >> 16 == key >> 16)
            {
                return static_cast<unsigned short>(e & 0xFFFF);
            }
        }
        return overflow.Find(key);
    }

    void Remember(uint64_t key, unsigned short vertex)
    {
        for (uint64_t& e : byPosition[key & 0xFFFF])
        {
            if (e == kFree)
            {
                e = (key >> 16) << 16 | vertex;
                return;
            }
        }
        overflow.Remember(key, vertex);
    }

private:
    // The first two choices at a position are kept with the position, where
    // corners near in the face list find them near in memory.
    static constexpr uint64_t kFree = ~uint64_t(0);

    // Any further choices.
    class Table
    {
    public:
        unsigned short Find(uint64_t key) const
        {
            if (entries.empty())
            {
                return kNone;
            }
            for (size_t i = Home(key);; i = (i + 1) & (entries.size() - 1))
            {
                if (entries[i].vertex == kNone || entries[i].key == key)
                {
                    return entries[i].vertex;
                }
            }
        }

        void Remember(uint64_t key, unsigned short vertex)
        {
            if (2 * (used + 1) > entries.size())
            {
                Grow();
            }
            size_t i = Home(key);
            while (entries[i].vertex != kNone)
            {
                i = (i + 1) & (entries.size() - 1);
            }
            entries[i] = {key, vertex};
            ++used;
        }

    private:
        struct Entry
        {
            uint64_t key;
            unsigned short vertex;
        };

        size_t Home(uint64_t key) const { return static_cast<size_t>(Mix(key) >> shift); }

        void Grow()
        {
            std::vector<Entry> old = std::move(entries);
            entries.assign(std::max<size_t>(2 * old.size(), 64), {0, kNone});
            shift = 64 - __builtin_ctzll(entries.size());
            used = 0;
            for (const Entry& e : old)
            {
                if (e.vertex != kNone)
                {
                    Remember(e.key, e.vertex);
                }
            }
        }

        std::vector<Entry> entries;
        size_t used = 0;
        int shift = 64;
    };

    std::vector<std::array<uint64_t, 2>> byPosition;
    Table overflow;
};

// A corner's list indices as one key; lists that are absent count as index 0.
class CornerKeys
{
public:
    explicit CornerKeys(const Mesh& m) : uvMask(m.tcoord.empty() ? 0 : 0xFFFF), colourMask(m.colors.empty() ? 0 : 0xFFFF)
    {
    }

    uint64_t Of(const Face& f, int k) const
    {
        return f.vInd[k] | uint64_t(f.uvInd[k] & uvMask) << 16 | uint64_t(f.vnInd[k]) << 32 |
               uint64_t(f.colInd[k] & colourMask) << 48;
    }

private:
    const uint64_t uvMask;
    const uint64_t colourMask;
};

// A grid over positions. Its cells are far wider than the tolerance, so
// positions that match lie in the same cell or, when a component lies within
// reach of a cell border, in neighbouring cells. Infinities fall into the
// outermost cells; NaN, which matches anything, has no cell.
const double kCellsPerUnit = 128;
// Common values (0, 0.5, 1, ...) fall inside a cell, away from its borders.
const double kCellShift = 0.318309886;
// Components that match differ by at most 1e-4 and its rounding: 0.0128 of
// a cell. The rounding of a place on the grid is below 1e-6 of a cell inside
// the outermost cells, and components beyond them match only when equal.
const double kReachInCells = 0.0256;
const double kOutermostPlace = (1 << 30) + 0.5;

// A cell's key is the sum of its coordinates times these odd weights, so the
// key of a neighbouring cell is one addition away.
const uint64_t kCellWeights[3] = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL};

// Where a position lies on the grid, and which cells can hold its matches.
struct GridPlace
{
    // The keys of the position's own cell and of the lowest cell within reach.
    uint64_t home = 0;
    uint64_t low = 0;
    // The components within reach of a border, whose upper cells count too.
    unsigned borders = 0;

    explicit GridPlace(const Vec3& p)
    {
        AddComponent(p.x, 0);
        AddComponent(p.y, 1);
        AddComponent(p.z, 2);
    }

    // Every cell within reach: the lower or the upper one for each component near a border.
    template <typename Visit>
    void ForEachCellInReach(Visit visit) const
    {
        for (unsigned upper = borders;; upper = (upper - 1) & borders)
        {
            uint64_t key = low;
            for (int i = 0; i < 3; ++i)
            {
                key += (upper >> i & 1) != 0 ? kCellWeights[i] : 0;
            }
            visit(key);
            if (upper == 0)
            {
                return;
            }
        }
    }

private:
    void AddComponent(float x, int axis)
    {
        const double place = std::min(kOutermostPlace, std::max(-kOutermostPlace, x * kCellsPerUnit + kCellShift));
        const int32_t truncated = static_cast<int32_t>(place);
        const int32_t cell = truncated - (truncated > place ? 1 : 0);
        const double within = place - cell;
        const bool nearLower = within < kReachInCells;
        home += static_cast<uint64_t>(static_cast<int64_t>(cell)) * kCellWeights[axis];
        low += static_cast<uint64_t>(static_cast<int64_t>(cell - (nearLower ? 1 : 0))) * kCellWeights[axis];
        borders |= (nearLower || within > 1 - kReachInCells ? 1u : 0u) << axis;
    }
};

bool HasNaNComponent(const Vec3& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// For each position of a mesh, the other positions that match it. A corner
// can only match a vertex whose position is its own, one of these, or one
// with a NaN component; finding them once per position, not once per vertex,
// keeps the grid out of the way of each corner.
class NearPositions
{
public:
    explicit NearPositions(const std::vector<Vec3>& positions) : nan(positions.size()), start(positions.size() + 1, 0)
    {
        for (size_t p = 0; p < positions.size(); ++p)
        {
            nan[p] = HasNaNComponent(positions[p]);
            anyNaN = anyNaN || nan[p];
        }
        const Grid grid(positions, nan);
        for (size_t p = 0; p < positions.size(); ++p)
        {
            if (!nan[p])
            {
                grid.ForEachMatch(positions, p, [this, p](uint32_t q) {
                    if (q != p)
                    {
                        others.push_back(static_cast<unsigned short>(q));
                    }
                });
            }
            start[p + 1] = static_cast<uint32_t>(others.size());
        }
    }

    // Position p has a NaN component, and so matches no list of its own.
    bool HasNaN(size_t p) const { return nan[p] != 0; }
    bool AnyNaN() const { return anyNaN; }
    const unsigned short* Begin(size_t p) const { return others.data() + start[p]; }
    const unsigned short* End(size_t p) const { return others.data() + start[p + 1]; }

private:
    // The positions without NaN, chained by cell; a bucket shared by two
    // cells, or a cell key shared by two cells, costs time only.
    class Grid
    {
    public:
        Grid(const std::vector<Vec3>& positions, const std::vector<unsigned char>& nan) : next(positions.size(), kEnd)
        {
            size_t buckets = 16;
            while (buckets < 2 * positions.size())
            {
                buckets *= 2;
            }
            first.assign(buckets, kEnd);
            places.reserve(positions.size());
            for (size_t p = 0; p < positions.size(); ++p)
            {
                const GridPlace& place = places.emplace_back(positions[p]);
                if (nan[p] == 0)
                {
                    uint32_t& head = first[Bucket(place.home)];
                    next[p] = head;
                    head = static_cast<uint32_t>(p);
                }
            }
        }

        template <typename Visit>
        void ForEachMatch(const std::vector<Vec3>& positions, size_t p, Visit visit) const
        {
            const Vec3& position = positions[p];
            places[p].ForEachCellInReach([&](uint64_t key) {
                for (uint32_t q = first[Bucket(key)]; q != kEnd; q = next[q])
                {
                    if (places[q].home == key && positions[q].IsAlmost(position))
                    {
                        visit(q);
                    }
                }
            });
        }

    private:
        static constexpr uint32_t kEnd = ~uint32_t(0);

        size_t Bucket(uint64_t key) const { return static_cast<size_t>(Mix(key) & (first.size() - 1)); }

        std::vector<uint32_t> first;
        std::vector<uint32_t> next;
        std::vector<GridPlace> places;
    };

    std::vector<unsigned char> nan;
    bool anyNaN = false;
    std::vector<uint32_t> start;
    std::vector<unsigned short> others;
};

// Finds the first vertex that a corner may reuse. A corner reuses only a
// vertex that an earlier triangle holds in the same slot, so each vertex
// belongs to the one slot it was made for, and the earliest triangle that
// holds it there is the one that made it: the first matching triangle in
// order holds the lowest-numbered matching vertex of the slot.
class VertexFinder
{
public:
    explicit VertexFinder(const Mesh& aMesh) : mesh(aMesh), near(aMesh.vertex)
    {
        next.reserve(std::min(3 * mesh.face.size(), kMaxU16));
        for (std::vector<Chain>& chains : byPosition)
        {
            chains.assign(mesh.vertex.size(), {kEnd, kEnd});
        }
    }

    // The lowest-numbered vertex of the slot that matches the corner, -1 when none does.
    int Find(int slot, const Vertex& corner, unsigned short position) const
    {
        int best = -1;
        if (near.AnyNaN())
        {
            if (near.HasNaN(position))
            {
                return FirstMatch(inSlot[slot], corner);
            }
            best = FirstMatch(withNaN[slot], corner);
        }
        best = FirstMatchAt(slot, position, corner, best);
        for (const unsigned short* q = near.Begin(position); q != near.End(position); ++q)
        {
            best = FirstMatchAt(slot, *q, corner, best);
        }
        return best;
    }

    // Vertices are added in the order of their numbers.
    void Add(int slot, unsigned short vertex, unsigned short position)
    {
        next.push_back(kEnd);
        // The lists that NaN positions need are kept only in a mesh that has one.
        if (near.AnyNaN())
        {
            inSlot[slot].push_back(vertex);
            if (near.HasNaN(position))
            {
                withNaN[slot].push_back(vertex);
                return;
            }
        }
        Chain& chain = byPosition[slot][position];
        (chain.last == kEnd ? chain.first : next[chain.last]) = vertex;
        chain.last = vertex;
    }

private:
    static constexpr unsigned short kEnd = 0xFFFF;

    // The vertices of one slot with one position, in the order of their numbers.
    struct Chain
    {
        unsigned short first;
        unsigned short last;
    };

    // Mesh::AlmostEquals on each attribute; the position and the normal tell most vertices apart.
    bool Matches(unsigned short vertex, const Vertex& corner) const
    {
        const Vertex& v = mesh.interleavedVertices[vertex];
        const Vertex& c = corner;
        return !Beyond(v.position.x, c.position.x) && !Beyond(v.position.y, c.position.y) &&
               !Beyond(v.position.z, c.position.z) && !Beyond(v.normal.x, c.normal.x) &&
               !Beyond(v.normal.y, c.normal.y) && !Beyond(v.normal.z, c.normal.z) &&
               !Beyond(v.texCoord.u, c.texCoord.u) && !Beyond(v.texCoord.v, c.texCoord.v) &&
               !Beyond(v.color.x, c.color.x) && !Beyond(v.color.y, c.color.y) && !Beyond(v.color.z, c.color.z) &&
               !Beyond(v.color.w, c.color.w);
    }

    int FirstMatch(const std::vector<unsigned short>& vertices, const Vertex& corner) const
    {
        for (unsigned short v : vertices)
        {
            if (Matches(v, corner))
            {
                return v;
            }
        }
        return -1;
    }

    int FirstMatchAt(int slot, unsigned short position, const Vertex& corner, int best) const
    {
        for (unsigned short v = byPosition[slot][position].first; v != kEnd && (best < 0 || v < best); v = next[v])
        {
            if (Matches(v, corner))
            {
                return v;
            }
        }
        return best;
    }

    const Mesh& mesh;
    const NearPositions near;
    std::vector<unsigned short> inSlot[3];
    std::vector<unsigned short> withNaN[3];
    std::vector<Chain> byPosition[3];
    std::vector<unsigned short> next;
};

Vertex CornerOf(const Mesh& m, const Face& f, int k)
{
    Vertex corner;
    corner.position = m.vertex[f.vInd[k]];
    corner.normal = m.vnormal[f.vnInd[k]];
    corner.texCoord = m.tcoord.empty() ? TexCoord(0, 0) : m.tcoord[f.uvInd[k]];
    corner.color = m.colors.empty() ? Vec4(0, 0, 0, 1) : m.colors[f.colInd[k]];
    return corner;
}
}

std::string ModelFilePathFor(const std::string& inputPath)
{
    const size_t keep = inputPath.size() < 3 ? inputPath.size() : inputPath.size() - 3;
    return inputPath.substr(0, keep) + "trov";
}

void ReuseFreedMemory()
{
    // The largest threshold the allocator takes: blocks below it come from
    // the heap, which is never trimmed, instead of a mapping of their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

void Fail(const std::string& line)
{
    std::cerr << line << std::endl;
    if (!gPendingOutput.empty())
    {
        std::remove(gPendingOutput.c_str());
    }
    std::exit(1);
}

bool Mesh::AlmostEquals(const Vec3& v1, const Vec3& v2) const
{
    return !Beyond(v1.x, v2.x) && !Beyond(v1.y, v2.y) && !Beyond(v1.z, v2.z);
}

bool Mesh::AlmostEquals(const Vec4& v1, const Vec4& v2) const
{
    return !Beyond(v1.x, v2.x) && !Beyond(v1.y, v2.y) && !Beyond(v1.z, v2.z) && !Beyond(v1.w, v2.w);
}

bool Mesh::AlmostEquals(const TexCoord& t1, const TexCoord& t2) const
{
    return !Beyond(t1.u, t2.u) && !Beyond(t1.v, t2.v);
}

void Mesh::SolveAABB()
{
    aabbMin = Vec3(kMaxValue, kMaxValue, kMaxValue);
    aabbMax = Vec3(-kMaxValue, -kMaxValue, -kMaxValue);
    for (const Vec3& p : vertex)
    {
        if (p.x > kMaxValue || p.y > kMaxValue || p.z > kMaxValue)
        {
            std::cerr << "AABB's max value is too low in file " << "common" << " near line " << 203 << std::endl;
        }
        if (p.x < -kMaxValue || p.y < -kMaxValue || p.z < -kMaxValue)
        {
            std::cerr << "AABB's min value is too high in file " << "common" << " near line " << 208 << std::endl;
        }
        aabbMin = Vec3::Min2(aabbMin, p);
        aabbMax = Vec3::Max2(aabbMax, p);
    }
}

void Mesh::SolveVertexNormals()
{
    // Each face adds its normal to its positions in face order, so every sum
    // is taken in the same order as face by face for one position at a time.
    std::vector<Vec3> sums(vertex.size());
    for (Face& f : face)
    {
        for (int k = 0; k < 3; ++k)
        {
            f.vnInd[k] = f.vInd[k];
        }
        const Vec3 n = TriangleNormal(vertex[f.vInd[0]], vertex[f.vInd[1]], vertex[f.vInd[2]]);
        ForEachDistinct(f.vInd[0], f.vInd[1], f.vInd[2], [&sums, &n](unsigned short p) { sums[p] += n; });
    }
    for (Vec3& n : sums)
    {
        n.Normalize();
        vnormal.push_back(n);
    }
}

void Mesh::Interleave()
{
    // Room for the most vertices the faces can make: pages that stay unused cost nothing.
    interleavedVertices.reserve(std::min(3 * face.size(), kMaxU16));
    VertexFinder finder(*this);
    CornerChoices choices[3] = {CornerChoices(vertex.size()), CornerChoices(vertex.size()),
                                CornerChoices(vertex.size())};
    indices.reserve(face.size());
    const CornerKeys keys(*this);
    for (const Face& f : face)
    {
        VertexInd triangle = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            const uint64_t key = keys.Of(f, k);
            unsigned short chosen = choices[k].Find(key);
            if (chosen == CornerChoices::kNone)
            {
                const Vertex corner = CornerOf(*this, f, k);
                const int found = finder.Find(k, corner, f.vInd[k]);
                if (found >= 0)
                {
                    chosen = static_cast<unsigned short>(found);
                }
                else
                {
                    if (interleavedVertices.size() == kMaxU16)
                    {
                        // Stopping at the first vertex too many gives the same verdict sooner.
                        Fail("Error: mesh " + name + " has more than 65535 vertices, more than a model file holds per mesh");
                    }
                    chosen = static_cast<unsigned short>(interleavedVertices.size());
                    interleavedVertices.push_back(corner);
                    if (!weights.empty())
                    {
                        interleavedInfluences.push_back(influences[f.vInd[k]]);
                    }
                    finder.Add(k, chosen, f.vInd[k]);
                }
                choices[k].Remember(key, chosen);
            }
            SetSlot(triangle, k, chosen);
        }
        indices.push_back(triangle);
    }
}

void Mesh::SolveFaceNormals()
{
    fnormal.resize(indices.size());
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const VertexInd& tri = indices[t];
        fnormal[t] = TriangleNormal(interleavedVertices[tri.a].position, interleavedVertices[tri.b].position,
                                    interleavedVertices[tri.c].position);
    }
}

void Mesh::SolveFaceTangents()
{
    if (indices.empty())
    {
        Fail("Error: mesh " + name + " has no triangles (void Mesh::SolveFaceTangents(): !indices.empty())");
    }
    tangents.resize(indices.size());
    bitangents.resize(indices.size());
    bool degenerateFound = false;
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const Vertex& v1 = interleavedVertices[indices[t].a];
        const Vertex& v2 = interleavedVertices[indices[t].b];
        const Vertex& v3 = interleavedVertices[indices[t].c];
        const TexCoord deltaUV1 = v2.texCoord - v1.texCoord;
        const TexCoord deltaUV2 = v3.texCoord - v1.texCoord;
        const float area = deltaUV1.u * deltaUV2.v - deltaUV1.v * deltaUV2.u;

        Vec3 tangent;
        Vec3 bitangent;
        if (std::fabs(area) > kDegenerateArea)
        {
            const Vec3 deltaP1 = v2.position - v1.position;
            const Vec3 deltaP2 = v3.position - v1.position;
            tangent = (deltaP1 * deltaUV2.v - deltaP2 * deltaUV1.v) / area;
            bitangent = (deltaP2 * deltaUV1.u - deltaP1 * deltaUV2.u) / area;
        }
        else
        {
            degenerateFound = true;
        }
        tangents[t] = Vec4(tangent.x, tangent.y, tangent.z, 0);
        bitangents[t] = bitangent;
    }
    if (degenerateFound)
    {
        std::cout << std::endl
                  << "Warning: Degenerate UV map in mesh " << name << ".  Author needs to separate texture points."
                  << std::endl;
    }
}

void Mesh::SolveVertexTangents()
{
    if (tangents.empty())
    {
        Fail("Error: mesh " + name + " has no triangles (void Mesh::SolveVertexTangents(): !tangents.empty())");
    }
    // Each triangle adds to its vertices in triangle order: the same sums, in
    // the same order, as triangle by triangle for one vertex at a time.
    for (Vertex& v : interleavedVertices)
    {
        v.tangent = Vec4(0, 0, 0, 0);
    }
    vbitangents.assign(interleavedVertices.size(), Vec3());
    for (size_t t = 0; t < indices.size(); ++t)
    {
        ForEachDistinct(indices[t].a, indices[t].b, indices[t].c, [this, t](unsigned short v) {
            interleavedVertices[v].tangent += tangents[t];
            vbitangents[v] += bitangents[t];
        });
    }
    for (size_t v = 0; v < interleavedVertices.size(); ++v)
    {
        Vertex& vert = interleavedVertices[v];
        const Vec4 normal4(vert.normal.x, vert.normal.y, vert.normal.z, 0);
        vert.tangent -= normal4 * normal4.Dot(vert.tangent);
        vert.tangent.Normalize();
        const Vec3 cp = Vec3::Cross(vert.normal, Vec3(vert.tangent.x, vert.tangent.y, vert.tangent.z));
        vert.tangent.w = Vec3::Dot(cp, vbitangents[v]) >= 0 ? 1.0f : -1.0f;
    }
}

void Take4mostSignificantWeights(const std::vector<float>& weights, Influence& outInfluence)
{
    assert(!weights.empty());
    const size_t count = outInfluence.weightIndices.size();
    std::vector<float> iWeights;
    iWeights.reserve(count);
    for (int w : outInfluence.weightIndices)
    {
        iWeights.push_back(weights[w]);
    }
    // A stable sort stays inside the list even when a NaN weight breaks the ordering.
    std::stable_sort(iWeights.begin(), iWeights.end());
    std::reverse(iWeights.begin(), iWeights.end());

    std::vector<int> newWeightIndices;
    std::vector<int> newJointIndices;
    std::vector<bool> taken(count, false);
    for (size_t w = 0; w < 4 && w < count; ++w)
    {
        for (size_t e = 0; e < count; ++e)
        {
            if (!taken[e] && weights[outInfluence.weightIndices[e]] == iWeights[w])
            {
                newWeightIndices.push_back(outInfluence.weightIndices[e]);
                newJointIndices.push_back(outInfluence.jointIndices[e]);
                taken[e] = true;
                break;
            }
        }
    }
    outInfluence.weightIndices = newWeightIndices;
    outInfluence.jointIndices = newJointIndices;
}

namespace
{
bool InfluencesFitWeights(const Mesh& mesh)
{
    if (mesh.interleavedInfluences.size() != mesh.interleavedVertices.size())
    {
        return false;
    }
    for (const Influence& influence : mesh.interleavedInfluences)
    {
        if (influence.weightIndices.size() != influence.jointIndices.size() || influence.weightIndices.size() > 4)
        {
            return false;
        }
        for (int w : influence.weightIndices)
        {
            if (w < 0 || static_cast<size_t>(w) >= mesh.weights.size())
            {
                return false;
            }
        }
    }
    return true;
}
}

void Mesh::BuildVertexInfluences()
{
    assert(!interleavedVertices.empty());
    if (!InfluencesFitWeights(*this))
    {
        Fail("Error: skinned mesh " + name + " has vertex influences that do not match its weights");
    }
    processedInfluences.resize(interleavedVertices.size());
    for (size_t i = 0; i < interleavedVertices.size(); ++i)
    {
        const Influence& influence = interleavedInfluences[i];
        for (size_t j = 0; j < influence.jointIndices.size(); ++j)
        {
            processedInfluences[i].jointIndices[j] = static_cast<float>(influence.jointIndices[j]);
            processedInfluences[i].weights[j] = weights[influence.weightIndices[j]];
        }
    }
}

namespace
{
// Refuses a face index that addresses no entry of its list, so the passes
// never read outside a list. A face count beyond the 16-bit triangle count is
// refused here too, before the passes spend time on a mesh that cannot be stored.
[[noreturn]] void FailOnFaceIndex(const Mesh& mesh, size_t faceIndex, const char* kind, unsigned short index, size_t size)
{
    Fail("Error: mesh " + mesh.name + ": triangle " + std::to_string(faceIndex) + " names " + kind + " " +
         std::to_string(index) + " of " + std::to_string(size));
}

void CheckFaces(const Mesh& mesh)
{
    if (mesh.face.size() > kMaxU16)
    {
        Fail("Error: mesh " + mesh.name + " has " + std::to_string(mesh.face.size()) +
             " triangles, more than the 65535 a model file holds per mesh");
    }
    auto check = [&mesh](const unsigned short* ind, size_t size, const char* kind, size_t faceIndex) {
        for (int k = 0; k < 3; ++k)
        {
            if (ind[k] >= size)
            {
                FailOnFaceIndex(mesh, faceIndex, kind, ind[k], size);
            }
        }
    };
    for (size_t i = 0; i < mesh.face.size(); ++i)
    {
        const Face& f = mesh.face[i];
        check(f.vInd, mesh.vertex.size(), "position", i);
        if (!mesh.vnormal.empty())
        {
            check(f.vnInd, mesh.vnormal.size(), "normal", i);
        }
        if (!mesh.tcoord.empty())
        {
            check(f.uvInd, mesh.tcoord.size(), "texture coordinate", i);
        }
        if (!mesh.colors.empty())
        {
            check(f.colInd, mesh.colors.size(), "colour", i);
        }
        if (!mesh.weights.empty())
        {
            check(f.vInd, mesh.influences.size(), "influence", i);
        }
    }
}

void Complete(Mesh& mesh)
{
    CheckFaces(mesh);
    mesh.SolveAABB();
    if (mesh.vnormal.empty())
    {
        mesh.SolveVertexNormals();
    }
    mesh.Interleave();
    if (mesh.IsSkinned())
    {
        if (mesh.indices.empty())
        {
            Fail("Error: skinned mesh " + mesh.name + " has no triangles");
        }
        mesh.BuildVertexInfluences();
    }
    mesh.SolveFaceNormals();
    mesh.SolveFaceTangents();
    mesh.SolveVertexTangents();
}

// Faceless groups are common in real exports (vertex-only groups, "o name"
// followed by "g default"); they are dropped as long as something remains.
void LeaveOutMeshesWithoutFaces()
{
    const bool anyFaces = std::any_of(gMeshes.begin(), gMeshes.end(), [](const Mesh& m) { return !m.face.empty(); });
    if (!anyFaces)
    {
        return;
    }
    for (const Mesh& m : gMeshes)
    {
        if (m.face.empty())
        {
            std::cout << "Warning: Mesh " << m.name << " has no faces; it is left out." << std::endl;
        }
    }
    gMeshes.erase(std::remove_if(gMeshes.begin(), gMeshes.end(), [](const Mesh& m) { return m.face.empty(); }),
                  gMeshes.end());
}

// The model file being written: buffered writes to its descriptor, with
// disk space claimed ahead of them and the size cut back to what was written
// at the end. Blocks claimed ahead cost far less to write, and to free when
// the file is replaced, than blocks placed as the pages are written.
class OutputFile
{
public:
    explicit OutputFile(int aFd) : fd(aFd), buffer(new char[kBufferSize]) {}
    ~OutputFile()
    {
        if (fd >= 0)
        {
            close(fd);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t size)
    {
        // An empty list may have no storage at all.
        if (size == 0)
        {
            return;
        }
        if (filled + size > kBufferSize)
        {
            Flush();
        }
        if (size >= kBufferSize)
        {
            WriteOut(static_cast<const char*>(data), size);
            return;
        }
        std::memcpy(buffer.get() + filled, data, size);
        filled += size;
    }

    size_t Position() const { return written + filled; }

    void Overwrite(size_t offset, const void* data, size_t size)
    {
        Flush();
        ok = ok && pwrite(fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    }

    // True when every byte reached the file.
    bool Close()
    {
        Flush();
        ok = ok && (claimed <= written || ftruncate(fd, static_cast<off_t>(written)) == 0);
        ok = close(fd) == 0 && ok;
        fd = -1;
        return ok;
    }

private:
    static constexpr size_t kBufferSize = 1 << 18;
    static constexpr size_t kClaimStep = 1 << 22;

    void Flush()
    {
        WriteOut(buffer.get(), filled);
        filled = 0;
    }

    void WriteOut(const char* bytes, size_t size)
    {
        Claim(size);
        while (ok && size > 0)
        {
            const ssize_t n = write(fd, bytes, size);
            if (n < 0 && errno == EINTR)
            {
                continue;
            }
            ok = n > 0;
            bytes += ok ? n : 0;
            size -= ok ? static_cast<size_t>(n) : 0;
            written += ok ? static_cast<size_t>(n) : 0;
        }
    }

    // A file system that cannot claim space ahead still takes the writes.
    void Claim(size_t size)
    {
        if (written + size <= claimed)
        {
            return;
        }
        const size_t step = std::max(kClaimStep, written + size - claimed);
        if (fallocate(fd, 0, static_cast<off_t>(claimed), static_cast<off_t>(step)) == 0)
        {
            claimed += step;
        }
    }

    int fd;
    std::unique_ptr<char[]> buffer;
    size_t filled = 0;
    size_t written = 0;
    size_t claimed = 0;
    bool ok = true;
};

// Writes the file's little-endian fields and refuses any count or length
// that its field cannot hold, so no count is ever written cut short. Meshes
// are written as they are completed, yet a mesh that cannot be completed is
// reported before any refusal of the writer, so a refusal is kept until the
// last mesh is complete.
class TrovWriter
{
public:
    explicit TrovWriter(OutputFile& out) : file(out) {}

    void Raw(const void* data, size_t size) { file.Write(data, size); }
    void U8(unsigned char v) { Raw(&v, 1); }
    void U16(unsigned short v) { Raw(&v, 2); }
    void I16(short v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    void Vector(const Vec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Matrix(const Matrix44& m)
    {
        for (float e : m.m)
        {
            F32(e);
        }
    }

    void CountU8(size_t n, const std::string& what) { U8(static_cast<unsigned char>(Checked(n, kMaxU8, what))); }
    void CountU16(size_t n, const std::string& what) { U16(static_cast<unsigned short>(Checked(n, kMaxU16, what))); }
    void CountI16(size_t n, const std::string& what) { I16(static_cast<short>(Checked(n, kMaxI16, what))); }

    void StringU8(const std::string& s, const std::string& what)
    {
        CountU8(s.size(), what);
        Raw(s.data(), s.size());
    }
    void StringU16(const std::string& s, const std::string& what)
    {
        CountU16(s.size(), what);
        Raw(s.data(), s.size());
    }
    void StringI16(const std::string& s, const std::string& what)
    {
        CountI16(s.size(), what);
        Raw(s.data(), s.size());
    }
    void FloatsI16(const std::vector<float>& values, const std::string& what)
    {
        CountI16(values.size(), what);
        Raw(values.data(), values.size() * sizeof(float));
    }

    // Keeps the first refusal; the file is never completed after one.
    void Refuse(const std::string& line)
    {
        if (firstRefusal.empty())
        {
            firstRefusal = line;
        }
    }

    void FailOnRefusal() const
    {
        if (!firstRefusal.empty())
        {
            Fail(firstRefusal);
        }
    }

private:
    size_t Checked(size_t n, size_t limit, const std::string& what)
    {
        if (n > limit)
        {
            Refuse("Error: " + what + ": " + std::to_string(n) + " is more than the model file can hold (at most " +
                   std::to_string(limit) + ")");
        }
        return n;
    }

    OutputFile& file;
    std::string firstRefusal;
};

// The first place in `joints` whose joint bears `name`, or joints.size().
size_t FindJoint(const std::vector<Joint>& joints, const std::string& name)
{
    size_t t = 0;
    while (t < joints.size() && joints[t].name != name)
    {
        ++t;
    }
    return t;
}

void WriteSkin(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.CountI16(mesh.jointNames.size(), where + " joint names");
    for (const std::string& jointName : mesh.jointNames)
    {
        w.StringI16(jointName, where + " joint name length");
    }
    w.Raw(mesh.processedInfluences.data(), mesh.processedInfluences.size() * sizeof(ProcessedInfluence));
    for (const std::string& jointName : mesh.jointNames)
    {
        const size_t t = FindJoint(mesh.joints, jointName);
        if (t == mesh.joints.size())
        {
            w.Refuse("Error: skinned mesh " + mesh.name + " names joint " + jointName + ", which its skeleton lacks");
            continue;
        }
        const Joint& joint = mesh.joints[t];
        w.Matrix(joint.invBindMatrix);
        w.Matrix(joint.transform);
        w.CountU16(joint.children.size(), where + " joint " + joint.name + " children");
        for (const Joint& child : joint.children)
        {
            w.CountU16(FindJoint(mesh.joints, child.name), where + " joint index");
        }
    }
}
}

namespace
{
void WriteAnimations(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name + " animation";
    w.CountI16(mesh.animations.size(), "mesh " + mesh.name + " animations");
    for (const auto& entry : mesh.animations)
    {
        const Animation& a = entry.second;
        w.StringI16(a.name, where + " name length");
        w.FloatsI16(a.input, where + " " + a.name + " key times");
        w.FloatsI16(a.output, where + " " + a.name + " key values");
        w.CountI16(a.interpolation.size(), where + " " + a.name + " interpolations");
        for (Animation::Interpolation i : a.interpolation)
        {
            w.U8(static_cast<unsigned char>(i));
        }
        w.FloatsI16(a.inTangents, where + " " + a.name + " in tangents");
        w.FloatsI16(a.outTangents, where + " " + a.name + " out tangents");
        w.I16(static_cast<short>(a.joint & 0xFFFF));
        w.StringI16(a.operation, where + " " + a.name + " operation length");
    }
}

void WriteMesh(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.Vector(mesh.aabbMin);
    w.Vector(mesh.aabbMax);
    w.StringU16(mesh.name, "mesh name length");
    w.CountU16(mesh.interleavedVertices.size(), where + " vertices");
    w.Raw(mesh.interleavedVertices.data(), mesh.interleavedVertices.size() * sizeof(Vertex));
    w.CountU16(mesh.indices.size(), where + " triangles");
    w.Raw(mesh.indices.data(), mesh.indices.size() * sizeof(VertexInd));
    w.Raw(mesh.fnormal.data(), mesh.fnormal.size() * sizeof(Vec3));
    w.U8(mesh.morphTarget ? 1 : 0);
    w.CountU8(mesh.morphTargets.size(), where + " morph target names");
    for (const std::string& target : mesh.morphTargets)
    {
        w.StringU8(target, where + " morph target name length");
    }
    w.U8(mesh.IsSkinned() ? 1 : 0);
    if (mesh.IsSkinned())
    {
        WriteSkin(w, mesh);
    }
    WriteAnimations(w, mesh);
}

// Creates an empty temporary file beside aOutFile with the permissions a
// newly created file would get; returns its path and its descriptor, or ""
// when it cannot be made.
std::string CreateTemporaryBeside(const std::string& aOutFile, int& fd)
{
    std::string path = aOutFile + ".XXXXXX";
    fd = mkstemp(&path[0]);
    if (fd < 0)
    {
        return "";
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return path;
}
}

void WriteTrov(const std::string& aOutFile)
{
    int fd = -1;
    const std::string temporary = CreateTemporaryBeside(aOutFile, fd);
    if (temporary.empty())
    {
        Fail("Couldn't open file for writing!");
    }
    gPendingOutput = temporary;
    OutputFile file(fd);

    LeaveOutMeshesWithoutFaces();
    TrovWriter w(file);
    w.Raw(gTrovVersion, 2);
    // The box spans every mesh; it is written once the last one is complete.
    const size_t boxPlace = file.Position();
    Vec3 box[2] = {Vec3(kMaxValue, kMaxValue, kMaxValue), Vec3(-kMaxValue, -kMaxValue, -kMaxValue)};
    w.Raw(box, sizeof box);
    w.CountU16(gMeshes.size(), "meshes");
    for (Mesh& mesh : gMeshes)
    {
        Complete(mesh);
        WriteMesh(w, mesh);
        box[0] = Vec3::Min2(box[0], mesh.aabbMin);
        box[1] = Vec3::Max2(box[1], mesh.aabbMax);
        // The next mesh reuses the memory: a page touched for the first time costs more than its use.
        mesh = Mesh();
    }
    w.U8(100);
    w.FailOnRefusal();
    file.Overwrite(boxPlace, box, sizeof box);

    if (!file.Close() || std::rename(temporary.c_str(), aOutFile.c_str()) != 0)
    {
        Fail("Couldn't write file " + aOutFile);
    }
    gPendingOutput.clear();
    std::cout << "Wrote " << aOutFile << std::endl;
}
