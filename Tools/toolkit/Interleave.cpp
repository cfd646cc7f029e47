// Interleaving: the output vertices and 16-bit triangles of a mesh, made
// corner by corner in face order. The de-duplication rule:
// - a corner's attributes (position, normal, texture coordinate, colour)
//   match a vertex's when no component differs by more than 1e-4 (a NaN
//   difference is not more);
// - a corner reuses only a vertex that an earlier triangle holds in the same
//   slot (a, b or c as the corner is the first, second or third);
// - of those, the first triangle in order whose vertex matches gives it;
//   with none, the corner becomes a new vertex.
// Searched as written, every corner would meet every earlier triangle. The
// same choices are made in linear time by:
// - CornerChoices: a corner whose list indices an earlier corner of the slot
//   had takes that corner's vertex;
// - VertexFinder: a slot's vertices kept per position, so that a corner
//   meets only those of its own position; the first match in triangle order
//   is the lowest-numbered one, since a vertex belongs to the one slot it
//   was made for and the triangle that made it is the first that holds it;
// - CrowdedVertices (CrowdedVertices.cpp): the vertices of positions that
//   lie near others, on a grid over all attributes.

#include <algorithm>
#include <array>

#include "Interleaving.hpp"
#include "KeyTable.hpp"
#include "Passes.hpp"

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

namespace
{
// The output vertex already chosen for a combination of list indices in a
// slot. Equal indices give equal attributes, and the first matching vertex of
// a slot never changes once there is one (later vertices come later in the
// search), so the choice stands for every later corner with those indices.
class CornerChoices
{
public:
    // No vertex has this index: a mesh holds at most 65535.
    static constexpr unsigned short kNone = 0xFFFF;

    // A key's vertex, or kNone and the place where its choice is to be kept.
    struct Lookup
    {
        unsigned short vertex;
        // A free entry kept with the position; null when the overflow table takes the choice.
        uint64_t* free;
    };

    explicit CornerChoices(size_t positions) : byPosition(positions, kAllFree) {}

    // Keys are a position index in the low 16 bits and the other indices above.
    Lookup Find(int slot, uint64_t key)
    {
        for (uint64_t& e : byPosition[key & 0xFFFF][slot])
        {
            if (e == kFree)
            {
                return {kNone, &e};
            }
            if (e >> 16 == key >> 16)
            {
                return {static_cast<unsigned short>(e & 0xFFFF), nullptr};
            }
        }
        return {overflow[slot].Find(key), nullptr};
    }

    // Keeps the choice for a key that Find answered with kNone.
    void Remember(int slot, uint64_t key, unsigned short vertex, const Lookup& lookup)
    {
        if (lookup.free != nullptr)
        {
            *lookup.free = (key >> 16) << 16 | vertex;
            return;
        }
        overflow[slot].At(key) = vertex;
    }

private:
    static constexpr uint64_t kFree = ~uint64_t(0);

    // The first two choices of each slot at a position are kept with the
    // position, where corners near in the face list find them near in memory.
    using Entries = std::array<std::array<uint64_t, 2>, 3>;
    static constexpr Entries kAllFree = {{{kFree, kFree}, {kFree, kFree}, {kFree, kFree}}};

    std::vector<Entries> byPosition;
    // Any further choices.
    KeyTable<unsigned short> overflow[3] = {KeyTable<unsigned short>(kNone), KeyTable<unsigned short>(kNone),
                                            KeyTable<unsigned short>(kNone)};
};

// Finds the first vertex of a slot that a corner may reuse. The vertices of
// a lonely position are chained per slot with the position, where corners
// near in the face list find them near in memory; those of crowded
// positions are CrowdedVertices.
class VertexFinder
{
public:
    explicit VertexFinder(const Mesh& aMesh)
        : mesh(aMesh), lonely(LonelyPositions(aMesh.vertex)), chains(aMesh.vertex.size(), kNoChains),
          next(CapacityOf(aMesh)), crowded(aMesh)
    {
    }

    // The lowest-numbered vertex of the slot that matches the corner, -1 when none does.
    int Find(int slot, const Vertex& corner, unsigned short position)
    {
        return lonely[position] != 0 ? FirstMatch(chains[position][slot], corner) : crowded.Find(slot, corner);
    }

    // Adds the vertex made from the corner that Find was given last.
    // Vertices are added in the order of their numbers.
    void Add(int slot, unsigned short vertex, unsigned short position)
    {
        if (lonely[position] == 0)
        {
            crowded.AddLastFound(slot, vertex);
            return;
        }
        Chain& chain = chains[position][slot];
        next[vertex] = kEnd;
        (chain.last == kEnd ? chain.first : next[chain.last]) = vertex;
        chain.last = vertex;
        if (++chain.length > kLongestChain)
        {
            Crowd(position);
        }
    }

private:
    // A lonely position's chain that grows this long (one position with
    // many normals or texture coordinates) joins the crowded vertices, which
    // are told apart by all their attributes.
    static constexpr unsigned short kLongestChain = 8;

    // The vertices of one slot with one position, in the order of their numbers.
    struct Chain
    {
        unsigned short first;
        unsigned short last;
        unsigned short length;
    };

    using Chains = std::array<Chain, 3>;
    static constexpr Chains kNoChains = {{{kEnd, kEnd, 0}, {kEnd, kEnd, 0}, {kEnd, kEnd, 0}}};

    // The most vertices the faces can make.
    static size_t CapacityOf(const Mesh& mesh) { return std::min(3 * mesh.face.size(), kMaxU16); }

    int FirstMatch(const Chain& chain, const Vertex& corner) const
    {
        for (unsigned short v = chain.first; v != kEnd; v = next[v])
        {
            if (Matches(mesh.interleavedVertices[v], corner))
            {
                return v;
            }
        }
        return -1;
    }

    void Crowd(unsigned short position)
    {
        lonely[position] = 0;
        for (int slot = 0; slot < 3; ++slot)
        {
            for (unsigned short v = chains[position][slot].first; v != kEnd; v = next[v])
            {
                crowded.Add(slot, v);
            }
        }
    }

    const Mesh& mesh;
    std::vector<unsigned char> lonely;
    std::vector<Chains> chains;
    // The next vertex of each vertex's chain, set as the vertex is added.
    std::vector<unsigned short> next;
    CrowdedVertices crowded;
};

// Makes a mesh's output vertices and triangles, corner by corner.
class Interleaver
{
public:
    explicit Interleaver(Mesh& aMesh)
        : mesh(aMesh), keepsInfluences(!aMesh.weights.empty()), uvMask(aMesh.tcoord.empty() ? 0 : 0xFFFF),
          colourMask(aMesh.colors.empty() ? 0 : 0xFFFF), positions(aMesh.vertex.data()), normals(aMesh.vnormal.data()),
          texCoords(aMesh.tcoord.empty() ? &noTexCoord : aMesh.tcoord.data()),
          colours(aMesh.colors.empty() ? &noColour : aMesh.colors.data()), finder(aMesh), choices(aMesh.vertex.size())
    {
    }

    // The corners in order, each in its own slot.
    VertexInd TriangleOf(const Face& f) { return {VertexFor(f, 0), VertexFor(f, 1), VertexFor(f, 2)}; }

    // True once a corner needed a vertex beyond the limit; the triangles are then of no use.
    bool Full() const { return full; }

private:
    // A corner's list indices as one key. The index into an absent list is
    // kept too: it only splits corners that the search then joins.
    static uint64_t KeyOf(const Face& f, int k)
    {
        return f.vInd[k] | uint64_t(f.uvInd[k]) << 16 | uint64_t(f.vnInd[k]) << 32 | uint64_t(f.colInd[k]) << 48;
    }

    Vertex CornerOf(const Face& f, int k) const
    {
        Vertex corner;
        corner.position = positions[f.vInd[k]];
        corner.texCoord = texCoords[f.uvInd[k] & uvMask];
        corner.normal = normals[f.vnInd[k]];
        corner.color = colours[f.colInd[k] & colourMask];
        return corner;
    }

    unsigned short VertexFor(const Face& f, int k)
    {
        const uint64_t key = KeyOf(f, k);
        const CornerChoices::Lookup known = choices.Find(k, key);
        if (known.vertex != CornerChoices::kNone)
        {
            return known.vertex;
        }
        const unsigned short chosen = Choose(f, k);
        choices.Remember(k, key, chosen, known);
        return chosen;
    }

    // The corner is tried as the next vertex, which stays unless an earlier one matches it.
    unsigned short Choose(const Face& f, int k)
    {
        std::vector<Vertex>& vertices = mesh.interleavedVertices;
        vertices.push_back(CornerOf(f, k));
        const int found = finder.Find(k, vertices.back(), f.vInd[k]);
        if (found >= 0)
        {
            vertices.pop_back();
            return static_cast<unsigned short>(found);
        }
        if (vertices.size() > kMaxU16)
        {
            // Stopping at the first vertex too many gives the same verdict sooner.
            vertices.pop_back();
            full = true;
            return 0;
        }
        const unsigned short made = static_cast<unsigned short>(vertices.size() - 1);
        finder.Add(k, made, f.vInd[k]);
        if (keepsInfluences)
        {
            mesh.interleavedInfluences.push_back(mesh.influences[f.vInd[k]]);
        }
        return made;
    }

    Mesh& mesh;
    const bool keepsInfluences;
    const uint64_t uvMask;
    const uint64_t colourMask;
    // Every corner of a mesh without the list gets this one entry.
    const TexCoord noTexCoord;
    const Vec4 noColour = Vec4(0, 0, 0, 1);
    // The input lists, which stay as they are while the vertices are made.
    const Vec3* const positions;
    const Vec3* const normals;
    const TexCoord* const texCoords;
    const Vec4* const colours;
    VertexFinder finder;
    CornerChoices choices;
    bool full = false;
};
}

Refusal InterleaveOrRefuse(Mesh& mesh)
{
    // Room for the most vertices the faces can make, with the corner tried
    // beyond the limit: pages that stay unused cost nothing.
    mesh.interleavedVertices.reserve(std::min(3 * mesh.face.size(), kMaxU16 + 1));
    mesh.indices.reserve(mesh.face.size());
    Interleaver interleaver(mesh);
    for (const Face& f : mesh.face)
    {
        mesh.indices.push_back(interleaver.TriangleOf(f));
        if (interleaver.Full())
        {
            return "Error: mesh " + mesh.name + " has more than 65535 vertices, more than a model file holds per mesh";
        }
    }
    return {};
}

void Mesh::Interleave()
{
    FailOn(InterleaveOrRefuse(*this));
}
