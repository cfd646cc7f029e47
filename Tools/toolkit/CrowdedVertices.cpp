// A grid over the twelve attributes that the matching compares. Its cells
// are far wider than the tolerance, so vertices that match lie in the same
// cell or, for the attributes that lie within reach of a cell border, in
// neighbouring cells. A cell holds only vertices that are that near in every
// attribute. An attribute that is NaN matches anything and has no cell: the
// vertices are grouped by their NaN attributes, and a corner meets each
// group on a grid over the attributes that neither it nor the group has NaN
// in, made the first time it is needed. A mesh without NaN has one group.
//
// A place on the grid is a fixed-point number of cells: a value times 2^40
// converts to an integer exactly (a value below 2^-17 loses only bits below
// 2^-40), and a cell is 2^33 of these steps, 1/128 of a unit. Values from
// 2048 on are more than the tolerance apart from every other value (a
// float's step there is 2.4e-4, and just below 2048 1.2e-4), so they match
// only when equal, infinities included: each has a cell of its own, named
// by its bits.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Interleaving.hpp"
#include "KeyTable.hpp"

namespace
{
// The attributes by the places of their floats in a vertex record:
// position, texture coordinate, normal, colour. A set of attributes has one
// bit for each, in this order.
const int kAttributes = 12;
const size_t kAttributeFloats[kAttributes] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
static_assert(offsetof(Vertex, color) == 12 * sizeof(float), "the colour's floats");
using Attributes = unsigned;
const Attributes kAllAttributes = (1u << kAttributes) - 1;
const Attributes kPosition = 7;

const float kStepsPerUnit = static_cast<float>(int64_t(1) << 40);
const int kStepsPerCellBits = 33;
const int64_t kStepsPerCell = int64_t(1) << kStepsPerCellBits;
const float kOwnCellFrom = 2048;
// Common values (0, 0.5, 1, ...) fall inside a cell, away from its borders.
const int64_t kCellShift = static_cast<int64_t>(0.318309886 * kStepsPerCell);
// Values that match differ by at most 1e-4: 0.0128 of a cell.
const int64_t kReach = static_cast<int64_t>(0.0256 * kStepsPerCell);

// A cell's key is the sum of its coordinates times these odd weights (and a
// weight for the slot the vertex is made for), so the key of a neighbouring
// cell is one addition away.
constexpr uint64_t WeightOf(int attribute)
{
    uint64_t z = 0x9E3779B97F4A7C15ULL * static_cast<uint64_t>(attribute + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return (z ^ (z >> 31)) | 1;
}
constexpr std::array<uint64_t, kAttributes + 3> kWeights = {
    WeightOf(0), WeightOf(1), WeightOf(2),  WeightOf(3),  WeightOf(4),  WeightOf(5),  WeightOf(6), WeightOf(7),
    WeightOf(8), WeightOf(9), WeightOf(10), WeightOf(11), WeightOf(12), WeightOf(13), WeightOf(14)};

// Where a vertex lies on the grid, and which cells can hold its matches.
class VertexPlace
{
public:
    explicit VertexPlace(const Vertex& v)
    {
        const float* f = reinterpret_cast<const float*>(&v);
        for (int a = 0; a < kAttributes; ++a)
        {
            AddAttribute(a, f[kAttributeFloats[a]]);
        }
    }

    // A place on the grid over the position alone.
    explicit VertexPlace(const Vec3& position)
    {
        AddAttribute(0, position.x);
        AddAttribute(1, position.y);
        AddAttribute(2, position.z);
    }

    // The attributes that are NaN.
    Attributes Wild() const { return wild; }

    // Whether any of the `hashed` attributes lies within reach of a cell border.
    bool NearBorder(Attributes hashed) const { return (borders & hashed) != 0; }

    // The key of the vertex's cell on the grid over the `hashed` attributes, in a slot.
    uint64_t Key(Attributes hashed, int slot) const
    {
        uint64_t key = kWeights[kAttributes + slot];
        for (Attributes rest = hashed; rest != 0; rest &= rest - 1)
        {
            const int a = __builtin_ctz(rest);
            key += static_cast<uint64_t>(static_cast<int64_t>(cell[a])) * kWeights[a];
        }
        return key;
    }

    // Every cell within reach on the grid over the `hashed` attributes: the
    // neighbouring one, or not, for each attribute near a border.
    template <typename Visit>
    void ForEachCellInReach(Attributes hashed, int slot, Visit visit) const
    {
        const uint64_t home = Key(hashed, slot);
        const Attributes near = borders & hashed;
        for (Attributes moved = near;; moved = (moved - 1) & near)
        {
            uint64_t key = home;
            for (Attributes rest = moved; rest != 0; rest &= rest - 1)
            {
                const int a = __builtin_ctz(rest);
                key += (lower >> a & 1) != 0 ? -kWeights[a] : kWeights[a];
            }
            visit(key);
            if (moved == 0)
            {
                return;
            }
        }
    }

private:
    void AddAttribute(int a, float x)
    {
        const Attributes bit = 1u << a;
        if (std::isnan(x))
        {
            wild |= bit;
            return;
        }
        if (!(std::fabs(x) < kOwnCellFrom))
        {
            std::memcpy(&cell[a], &x, sizeof x);
            return;
        }
        const int64_t place = static_cast<int64_t>(x * kStepsPerUnit) + kCellShift;
        // The shift of a signed number rounds down: the floor.
        cell[a] = static_cast<int32_t>(place >> kStepsPerCellBits);
        const int64_t within = place & (kStepsPerCell - 1);
        // Below kReach or above kStepsPerCell - kReach, in one unsigned comparison.
        const bool nearBorder =
            static_cast<uint64_t>(within - kReach) > static_cast<uint64_t>(kStepsPerCell - 2 * kReach);
        borders |= nearBorder ? bit : 0;
        lower |= within < kReach ? bit : 0;
    }

    int32_t cell[kAttributes] = {};
    // The attributes near a border, and those of them near the lower one.
    Attributes borders = 0;
    Attributes lower = 0;
    Attributes wild = 0;
};
}

std::vector<unsigned char> LonelyPositions(const std::vector<Vec3>& positions)
{
    std::vector<unsigned char> lonely(positions.size(), 0);
    // Room for every position at once: the table never grows, so the
    // places of its counts stay where they are.
    KeyTable<uint32_t> counts(0, positions.size());
    // Each position's count of its own cell; null for a position near a
    // border, where neighbouring cells count too.
    std::vector<const uint32_t*> homeCounts(positions.size());
    for (size_t p = 0; p < positions.size(); ++p)
    {
        const VertexPlace place(positions[p]);
        if (place.Wild() != 0)
        {
            return lonely;
        }
        uint32_t& count = counts.At(place.Key(kPosition, 0));
        ++count;
        homeCounts[p] = place.NearBorder(kPosition) ? nullptr : &count;
    }
    for (size_t p = 0; p < positions.size(); ++p)
    {
        uint32_t near = 0;
        if (homeCounts[p] != nullptr)
        {
            near = *homeCounts[p];
        }
        else
        {
            VertexPlace(positions[p]).ForEachCellInReach(kPosition, 0, [&](uint64_t key) { near += counts.Find(key); });
        }
        lonely[p] = near == 1;
    }
    return lonely;
}

class CrowdedVertices::Grids
{
public:
    explicit Grids(const Mesh& aMesh) : mesh(aMesh) {}

    int Find(int slot, const Vertex& corner)
    {
        const VertexPlace& place = last.emplace(corner);
        int best = -1;
        for (Group& group : groups)
        {
            const Attributes hashed = kAllAttributes & ~(group.wild | place.Wild());
            const Grid& grid = GridOf(group, hashed);
            const std::vector<Member>& members = group.members;
            place.ForEachCellInReach(hashed, slot, [&](uint64_t key) {
                for (unsigned short m = grid.First(key); m != kEnd && (best < 0 || members[m].vertex < best);
                     m = grid.Next(m))
                {
                    if (Matches(mesh.interleavedVertices[members[m].vertex], corner))
                    {
                        best = members[m].vertex;
                        return;
                    }
                }
            });
        }
        return best;
    }

    void AddLastFound(int slot, unsigned short vertex) { Add(slot, vertex, *last); }

    void Add(int slot, unsigned short vertex) { Add(slot, vertex, VertexPlace(mesh.interleavedVertices[vertex])); }

private:
    struct Member
    {
        unsigned short vertex;
        int slot;
    };

    // The members of one cell and slot, in the order of their vertices' numbers.
    struct Chain
    {
        unsigned short first;
        unsigned short last;

        bool operator==(const Chain& o) const { return first == o.first; }
    };

    // The members of a group on the grid over some of their attributes.
    struct Grid
    {
        explicit Grid(Attributes aHashed) : hashed(aHashed) {}

        unsigned short First(uint64_t key) const { return cells.Find(key).first; }
        unsigned short Next(unsigned short m) const { return next[m]; }

        // Adds the group's last member, whose cell has the key.
        void Add(uint64_t key, const std::vector<Member>& members)
        {
            const unsigned short m = static_cast<unsigned short>(next.size());
            const unsigned short vertex = members[m].vertex;
            next.push_back(kEnd);
            Chain& chain = cells.At(key);
            if (chain.first == kEnd || members[chain.last].vertex < vertex)
            {
                (chain.first == kEnd ? chain.first : next[chain.last]) = m;
                chain.last = m;
                return;
            }
            // The vertices of a lonely position that became crowded come
            // late; they keep the chain in order (in a cell of their own,
            // unless two cells share a key).
            unsigned short* link = &chain.first;
            while (members[*link].vertex < vertex)
            {
                link = &next[*link];
            }
            next[m] = *link;
            *link = m;
        }

        Attributes hashed;
        KeyTable<Chain> cells{Chain{kEnd, kEnd}};
        // The next member of each member's chain.
        std::vector<unsigned short> next;
    };

    // The vertices whose NaN attributes are `wild`.
    struct Group
    {
        Attributes wild;
        std::vector<Member> members;
        std::vector<Grid> grids;
    };

    void Add(int slot, unsigned short vertex, const VertexPlace& place)
    {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.wild == place.Wild(); });
        if (group == groups.end())
        {
            groups.push_back(Group{place.Wild(), {}, {}});
            group = groups.end() - 1;
        }
        group->members.push_back({vertex, slot});
        for (Grid& grid : group->grids)
        {
            grid.Add(place.Key(grid.hashed, slot), group->members);
        }
    }

    const Grid& GridOf(Group& group, Attributes hashed)
    {
        for (const Grid& grid : group.grids)
        {
            if (grid.hashed == hashed)
            {
                return grid;
            }
        }
        group.grids.emplace_back(hashed);
        Grid& grid = group.grids.back();
        grid.next.reserve(group.members.size());
        for (const Member& m : group.members)
        {
            grid.Add(VertexPlace(mesh.interleavedVertices[m.vertex]).Key(hashed, m.slot), group.members);
        }
        return grid;
    }

    const Mesh& mesh;
    std::vector<Group> groups;
    // The place of the last corner given to Find.
    std::optional<VertexPlace> last;
};

CrowdedVertices::CrowdedVertices(const Mesh& mesh) : grids(new Grids(mesh)) {}

CrowdedVertices::~CrowdedVertices() = default;

int CrowdedVertices::Find(int slot, const Vertex& corner)
{
    return grids->Find(slot, corner);
}

void CrowdedVertices::AddLastFound(int slot, unsigned short vertex)
{
    grids->AddLastFound(slot, vertex);
}

void CrowdedVertices::Add(int slot, unsigned short vertex)
{
    grids->Add(slot, vertex);
}
