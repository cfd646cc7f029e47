#include "common.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <streambuf>
#include <unordered_map>

#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <emmintrin.h>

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

// The temporary model file of the running WriteTrov, removed by Fail and
// when SIGINT or SIGTERM stops the run. A signal handler may call only
// async-signal-safe functions, so the path waits in a buffer of its own and
// the handler unlinks it, then lets the signal take its default course: the
// run ends as the signal ends it, with the signal's status.
class PendingOutput
{
public:
    // Calls `make`, which makes the temporary file at `path` and returns
    // whether it did, with the two signals held back, so that none comes
    // between the file and the note of its path.
    template <typename Make>
    static bool Made(const std::string& path, Make make)
    {
        InstallHandlers();
        sigset_t stops, old;
        sigemptyset(&stops);
        sigaddset(&stops, SIGINT);
        sigaddset(&stops, SIGTERM);
        sigprocmask(SIG_BLOCK, &stops, &old);
        const bool made = make();
        // A path too long for the buffer cannot have been made.
        if (made && path.size() < sizeof pending)
        {
            std::memcpy(pending, path.c_str(), path.size() + 1);
            set = 1;
        }
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return made;
    }

    // The temporary file has taken the model file's place.
    static void Clear() { set = 0; }

    static void Remove()
    {
        if (set != 0)
        {
            unlink(pending);
        }
    }

private:
    static void InstallHandlers()
    {
        for (int stop : {SIGINT, SIGTERM})
        {
            struct sigaction action;
            // A signal that the run was started to ignore stays ignored.
            if (sigaction(stop, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
            {
                action = {};
                action.sa_handler = OnStop;
                // The handler runs once; then the signal's default action holds.
                action.sa_flags = SA_RESETHAND;
                sigemptyset(&action.sa_mask);
                sigaction(stop, &action, nullptr);
            }
        }
    }

    static void OnStop(int stop)
    {
        Remove();
        // The default action is back in place: the signal ends the run, at
        // once or as the handler returns.
        raise(stop);
    }

    static char pending[PATH_MAX];
    static volatile sig_atomic_t set;
};

char PendingOutput::pending[PATH_MAX];
volatile sig_atomic_t PendingOutput::set = 0;

// While the passes run for a reader that has not finished, Fail throws this
// instead of ending the run: a reading error later in the file comes first.
struct DeferredFailure
{
    std::string line;
};
bool gFailuresDeferred = false;

// Out of Fail's body: Fail then has nothing to clean up when its exit
// unwinds, as the test harness's exit does by throwing.
[[noreturn, gnu::noinline]] void ThrowDeferred(const std::string& line)
{
    throw DeferredFailure{line};
}

bool Beyond(float a, float b)
{
    return std::fabs(a - b) > kMatchDelta;
}

// Four floats in the lanes of one register. The passes that work one formula
// for every triangle or vertex work it for four at a time: each lane takes
// the scalar formula's steps in its order, so its bits are those the scalar
// code gives. The compiler leaves such loops scalar, since std::sqrt may set errno.
//
// Only a NaN's sign can differ: of two NaN operands an operation passes on
// either, as the compiler orders them, and a COLLADA axis turn flips the
// sign of a NaN that a transform made. So every NaN a pass computes is
// stored as the one NaN the arithmetic makes, the default NaN.
struct Lanes
{
    __m128 v;

    explicit Lanes(__m128 value) : v(value) {}
    explicit Lanes(float f) : v(_mm_set1_ps(f)) {}
    Lanes(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}

    void Store(float& a, float& b, float& c, float& d) const
    {
        alignas(16) float lane[4];
        _mm_store_ps(lane, v);
        a = lane[0];
        b = lane[1];
        c = lane[2];
        d = lane[3];
    }
};

Lanes operator+(Lanes a, Lanes b) { return Lanes(_mm_add_ps(a.v, b.v)); }
Lanes operator-(Lanes a, Lanes b) { return Lanes(_mm_sub_ps(a.v, b.v)); }
Lanes operator*(Lanes a, Lanes b) { return Lanes(_mm_mul_ps(a.v, b.v)); }
Lanes operator/(Lanes a, Lanes b) { return Lanes(_mm_div_ps(a.v, b.v)); }
Lanes Sqrt(Lanes a) { return Lanes(_mm_sqrt_ps(a.v)); }
Lanes IsNaN(Lanes a) { return Lanes(_mm_cmpunord_ps(a.v, a.v)); }
Lanes Abs(Lanes a) { return Lanes(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }

// A comparison sets all bits of the lanes where it holds; NaN fails it, as in scalar code.
Lanes operator<(Lanes a, Lanes b) { return Lanes(_mm_cmplt_ps(a.v, b.v)); }
Lanes operator>(Lanes a, Lanes b) { return Lanes(_mm_cmpgt_ps(a.v, b.v)); }
Lanes operator>=(Lanes a, Lanes b) { return Lanes(_mm_cmpge_ps(a.v, b.v)); }
// Vec3::Min2 and Max2 lane by lane: a tie, or NaN in v2, keeps v1.
Lanes Min2(Lanes v1, Lanes v2) { return Lanes(_mm_min_ps(v2.v, v1.v)); }
Lanes Max2(Lanes v1, Lanes v2) { return Lanes(_mm_max_ps(v2.v, v1.v)); }

bool AllLanes(Lanes holds) { return _mm_movemask_ps(holds.v) == 0xF; }

Lanes Select(Lanes holds, Lanes ifHolds, Lanes otherwise)
{
    return Lanes(_mm_or_ps(_mm_and_ps(holds.v, ifHolds.v), _mm_andnot_ps(holds.v, otherwise.v)));
}

// The NaN that the processor's arithmetic makes (0 * inf, inf - inf): sign set, quiet, no payload.
Lanes DefaultNaN() { return Lanes(_mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0xFFC00000u)))); }

Lanes WithDefaultNaN(Lanes a) { return Select(IsNaN(a), DefaultNaN(), a); }

// The elements that the group of lanes from `first` on takes; a last short
// group repeats its last element, whose lanes then give its result again.
std::array<size_t, 4> LaneElements(size_t first, size_t count)
{
    return {first, std::min(first + 1, count - 1), std::min(first + 2, count - 1), std::min(first + 3, count - 1)};
}

// Four vectors, with Vec3's formulas.
struct Vec3Lanes
{
    Lanes x, y, z;

    // The x, y and z of the Vec3 or Vec4 that `of` gives for each element.
    template <typename Of>
    static Vec3Lanes Gather(const std::array<size_t, 4>& elements, Of of)
    {
        const auto& a = of(elements[0]);
        const auto& b = of(elements[1]);
        const auto& c = of(elements[2]);
        const auto& d = of(elements[3]);
        return {Lanes(a.x, b.x, c.x, d.x), Lanes(a.y, b.y, c.y, d.y), Lanes(a.z, b.z, c.z, d.z)};
    }

    template <typename Of>
    void Scatter(const std::array<size_t, 4>& elements, Of of) const
    {
        auto& a = of(elements[0]);
        auto& b = of(elements[1]);
        auto& c = of(elements[2]);
        auto& d = of(elements[3]);
        x.Store(a.x, b.x, c.x, d.x);
        y.Store(a.y, b.y, c.y, d.y);
        z.Store(a.z, b.z, c.z, d.z);
    }

    // The Vec3 from `from` on, of which `left` remain: four read as three
    // vectors, or fewer with the last repeated.
    static Vec3Lanes Load(const Vec3* from, size_t left)
    {
        if (left < 4)
        {
            return Gather(LaneElements(0, left), [from](size_t i) -> const Vec3& { return from[i]; });
        }
        const float* f = reinterpret_cast<const float*>(from);
        const __m128 in0 = _mm_loadu_ps(f), in1 = _mm_loadu_ps(f + 4), in2 = _mm_loadu_ps(f + 8);
        const __m128 x01 = _mm_shuffle_ps(in0, in0, _MM_SHUFFLE(3, 0, 3, 0));
        const __m128 x23 = _mm_shuffle_ps(in1, in2, _MM_SHUFFLE(1, 1, 2, 2));
        const __m128 y01 = _mm_shuffle_ps(in0, in1, _MM_SHUFFLE(0, 0, 1, 1));
        const __m128 y23 = _mm_shuffle_ps(in1, in2, _MM_SHUFFLE(2, 2, 3, 3));
        const __m128 z01 = _mm_shuffle_ps(in0, in1, _MM_SHUFFLE(1, 1, 2, 2));
        const __m128 z23 = _mm_shuffle_ps(in2, in2, _MM_SHUFFLE(3, 3, 0, 0));
        return {Lanes(_mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 1, 0))),
                Lanes(_mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0))),
                Lanes(_mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0)))};
    }

    void Store(Vec3* to, size_t left) const
    {
        if (left < 4)
        {
            Scatter(LaneElements(0, left), [to](size_t i) -> Vec3& { return to[i]; });
            return;
        }
        const __m128 xy01 = _mm_unpacklo_ps(x.v, y.v), xy23 = _mm_unpackhi_ps(x.v, y.v);
        const __m128 z0x1 = _mm_shuffle_ps(z.v, xy01, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 y1z1 = _mm_shuffle_ps(xy01, z.v, _MM_SHUFFLE(1, 1, 3, 3));
        const __m128 z2x3 = _mm_shuffle_ps(z.v, xy23, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 y3z3 = _mm_shuffle_ps(xy23, z.v, _MM_SHUFFLE(3, 3, 3, 3));
        float* f = reinterpret_cast<float*>(to);
        _mm_storeu_ps(f, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
        _mm_storeu_ps(f + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
        _mm_storeu_ps(f + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));
    }

    Vec3Lanes operator-(const Vec3Lanes& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3Lanes operator*(Lanes f) const { return {x * f, y * f, z * f}; }

    Vec3Lanes operator/(Lanes f) const
    {
        const Lanes opf = Lanes(1.0f) / f;
        return {x * opf, y * opf, z * opf};
    }

    static Vec3Lanes Cross(const Vec3Lanes& v1, const Vec3Lanes& v2)
    {
        return {v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x};
    }

    static Lanes Dot(const Vec3Lanes& v1, const Vec3Lanes& v2) { return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z; }

    Vec3Lanes WithDefaultNaN() const { return {::WithDefaultNaN(x), ::WithDefaultNaN(y), ::WithDefaultNaN(z)}; }

    // NormalizeXYZ: a vector shorter than 1e-4 becomes (1, 0, 0).
    void Normalize()
    {
        const Lanes len = Sqrt(x * x + y * y + z * z);
        const Lanes tooShort = Abs(len) < Lanes(1e-4f);
        const Lanes iLength = Lanes(1.0f) / len;
        x = Select(tooShort, Lanes(1.0f), x * iLength);
        y = Select(tooShort, Lanes(0.0f), y * iLength);
        z = Select(tooShort, Lanes(0.0f), z * iLength);
    }
};

Vec3Lanes Select(Lanes holds, const Vec3Lanes& ifHolds, const Vec3Lanes& otherwise)
{
    return {Select(holds, ifHolds.x, otherwise.x), Select(holds, ifHolds.y, otherwise.y),
            Select(holds, ifHolds.z, otherwise.z)};
}

// Four vectors of four floats, one from each of four records, turned so that
// lane k of `first` holds the first float of record k, and so on.
struct Transposed
{
    Lanes first, second, third, fourth;

    static Transposed Load(const float* a, const float* b, const float* c, const float* d)
    {
        __m128 r0 = _mm_loadu_ps(a), r1 = _mm_loadu_ps(b), r2 = _mm_loadu_ps(c), r3 = _mm_loadu_ps(d);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        return {Lanes(r0), Lanes(r1), Lanes(r2), Lanes(r3)};
    }

    // Turns back and writes the four records.
    void Store(float* a, float* b, float* c, float* d) const
    {
        __m128 r0 = first.v, r1 = second.v, r2 = third.v, r3 = fourth.v;
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(a, r0);
        _mm_storeu_ps(b, r1);
        _mm_storeu_ps(c, r2);
        _mm_storeu_ps(d, r3);
    }
};

// A vertex record read as four vectors of four floats: position and u; v and
// normal; tangent; colour.
static_assert(offsetof(Vertex, texCoord) == 12 && offsetof(Vertex, normal) == 20 && offsetof(Vertex, tangent) == 32,
              "the vertex record's rows");
enum VertexRow
{
    kPositionRow = 0,
    kNormalRow = 4,
    kTangentRow = 8
};

float* RowOf(Vertex& v, VertexRow row) { return reinterpret_cast<float*>(&v) + row; }
const float* RowOf(const Vertex& v, VertexRow row) { return reinterpret_cast<const float*>(&v) + row; }

// The vertices that one slot of four triangles names.
std::array<const Vertex*, 4> SlotVertices(const Mesh& mesh, const std::array<size_t, 4>& triangles,
                                          unsigned short VertexInd::*slot)
{
    std::array<const Vertex*, 4> vertices;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        vertices[i] = &mesh.interleavedVertices[mesh.indices[triangles[i]].*slot];
    }
    return vertices;
}

// The positions and texture coordinates of four vertices.
struct PlacesLanes
{
    Vec3Lanes position;
    Lanes u, v;
};

PlacesLanes PlacesOf(const std::array<const Vertex*, 4>& vertices)
{
    const Transposed rows = Transposed::Load(RowOf(*vertices[0], kPositionRow), RowOf(*vertices[1], kPositionRow),
                                             RowOf(*vertices[2], kPositionRow), RowOf(*vertices[3], kPositionRow));
    const Lanes v(vertices[0]->texCoord.v, vertices[1]->texCoord.v, vertices[2]->texCoord.v, vertices[3]->texCoord.v);
    return {{rows.first, rows.second, rows.third}, rows.fourth, v};
}

// Inlined into both of its passes, whose loops then keep its lanes in registers.
[[gnu::always_inline]] inline Vec3Lanes TriangleNormal(const Vec3Lanes& a, const Vec3Lanes& b, const Vec3Lanes& c)
{
    Vec3Lanes n = Vec3Lanes::Cross(b - a, c - a);
    n.Normalize();
    return n.WithDefaultNaN();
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

// An open-addressing table from 64-bit keys to small values. One value, the
// free value, marks an entry without a key and is never stored.
template <typename Value>
class KeyTable
{
public:
    // Room for `expected` keys is made at once.
    explicit KeyTable(Value aFree, size_t expected = 0) : free(aFree)
    {
        if (expected > 0)
        {
            Resize(size_t(2) << (64 - __builtin_clzll(expected)));
        }
    }

    // The value kept for the key, or the free value.
    Value Find(uint64_t key) const
    {
        if (entries.empty())
        {
            return free;
        }
        for (size_t i = Home(key);; i = (i + 1) & (entries.size() - 1))
        {
            if (entries[i].value == free || entries[i].key == key)
            {
                return entries[i].value;
            }
        }
    }

    // The value kept for the key, made the free value when there is none; the
    // caller then stores a value that is not free in it.
    Value& At(uint64_t key)
    {
        if (2 * (used + 1) > entries.size())
        {
            Grow();
        }
        size_t i = Home(key);
        while (!(entries[i].value == free) && entries[i].key != key)
        {
            i = (i + 1) & (entries.size() - 1);
        }
        if (entries[i].value == free)
        {
            entries[i].key = key;
            ++used;
        }
        return entries[i].value;
    }

private:
    struct Entry
    {
        uint64_t key;
        Value value;
    };

    size_t Home(uint64_t key) const { return static_cast<size_t>(Mix(key) >> shift); }

    void Grow() { Resize(std::max<size_t>(2 * entries.size(), 64)); }

    void Resize(size_t size)
    {
        std::vector<Entry> old = std::move(entries);
        entries.assign(size, {0, free});
        shift = 64 - __builtin_ctzll(entries.size());
        used = 0;
        for (const Entry& e : old)
        {
            if (!(e.value == free))
            {
                At(e.key) = e.value;
            }
        }
    }

    const Value free;
    std::vector<Entry> entries;
    size_t used = 0;
    int shift = 64;
};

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

// The twelve attributes that the matching compares, by the places of their
// floats in a vertex record: position, texture coordinate, normal, colour.
// A set of attributes has one bit for each, in this order.
const int kAttributes = 12;
const size_t kAttributeFloats[kAttributes] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
static_assert(offsetof(Vertex, color) == 12 * sizeof(float), "the colour's floats");
using Attributes = unsigned;
const Attributes kAllAttributes = (1u << kAttributes) - 1;
const Attributes kPosition = 7;

// A grid over the twelve attributes. Its cells are far wider than the
// tolerance, so vertices that match lie in the same cell or, for the
// attributes that lie within reach of a cell border, in neighbouring cells.
// A cell holds only vertices that are that near in every attribute, so
// coincident positions with other attributes are not compared with each
// other, and neither are positions that differ within the tolerance. An
// attribute that is NaN matches anything and has no cell: a grid over the
// other attributes takes such vertices (CrowdedVertices).
//
// A place on the grid is a fixed-point number of cells: a value times 2^40
// converts to an integer exactly (a value below 2^-17 loses only bits below
// 2^-40), and a cell is 2^33 of these steps, 1/128 of a unit. Values from
// 2048 on are more than the tolerance apart from every other value (a
// float's step there is 2.4e-4, and just below 2048 1.2e-4), so they match
// only when equal, infinities included: each has a cell of its own, named
// by its bits.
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

// Mesh::AlmostEquals on each attribute of a mesh's vertex and a corner; the
// position and the normal tell most vertices apart.
bool Matches(const Mesh& mesh, unsigned short vertex, const Vertex& corner)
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

// The end of a chain of vertices: no vertex has this number.
const unsigned short kEnd = 0xFFFF;

// Which positions no other position lies near: those with no other position
// in a cell within their reach on the grid over positions. Only the vertices
// made from a lonely position can match its corners. A NaN position matches
// any other, so a mesh with one has no lonely position.
class PositionCrowds
{
public:
    explicit PositionCrowds(const std::vector<Vec3>& positions) : lonely(positions.size(), 0)
    {
        KeyTable<uint32_t> counts(0, positions.size());
        // Each position's cell, and whether it lies near a border, where neighbouring cells count too.
        std::vector<uint64_t> homes(positions.size());
        std::vector<unsigned char> nearBorder(positions.size());
        for (size_t p = 0; p < positions.size(); ++p)
        {
            const VertexPlace place(positions[p]);
            if (place.Wild() != 0)
            {
                return;
            }
            homes[p] = place.Key(kPosition, 0);
            nearBorder[p] = place.NearBorder(kPosition);
            ++counts.At(homes[p]);
        }
        for (size_t p = 0; p < positions.size(); ++p)
        {
            uint32_t near = 0;
            if (nearBorder[p] == 0)
            {
                near = counts.Find(homes[p]);
            }
            else
            {
                VertexPlace(positions[p]).ForEachCellInReach(kPosition, 0, [&](uint64_t key) { near += counts.Find(key); });
            }
            lonely[p] = near == 1;
        }
    }

    bool Lonely(size_t p) const { return lonely[p] != 0; }
    void Crowd(size_t p) { lonely[p] = 0; }

private:
    std::vector<unsigned char> lonely;
};

// The vertices of crowded positions, on a grid over all their attributes,
// where a corner meets only vertices near it in every attribute: coincident
// positions with other attributes are not compared with each other, and
// neither are positions that differ within the tolerance.
//
// Vertices are grouped by their NaN attributes; a mesh without NaN has one
// group. A corner meets each group on a grid over the attributes that
// neither it nor the group has NaN in, made the first time it is needed.
class CrowdedVertices
{
public:
    explicit CrowdedVertices(const Mesh& aMesh) : mesh(aMesh) {}

    // The lowest-numbered vertex of the slot that matches the corner, -1 when none does.
    int Find(int slot, const VertexPlace& place, const Vertex& corner)
    {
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
                    if (Matches(mesh, members[m].vertex, corner))
                    {
                        best = members[m].vertex;
                        return;
                    }
                }
            });
        }
        return best;
    }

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
};

// Finds the first vertex that a corner may reuse. A corner reuses only a
// vertex that an earlier triangle holds in the same slot, so each vertex
// belongs to the one slot it was made for, and the earliest triangle that
// holds it there is the one that made it: the first matching triangle in
// order holds the lowest-numbered matching vertex of the slot.
//
// The vertices of a lonely position are chained per slot with the position,
// where corners near in the face list find them near in memory; those of
// crowded positions are CrowdedVertices.
class VertexFinder
{
public:
    explicit VertexFinder(const Mesh& aMesh)
        : mesh(aMesh), crowds(aMesh.vertex), chains(aMesh.vertex.size(), kNoChains),
          next(new unsigned short[CapacityOf(aMesh)]), crowded(aMesh)
    {
    }

    // The lowest-numbered vertex of the slot that matches the corner, -1 when none does.
    int Find(int slot, const Vertex& corner, unsigned short position)
    {
        if (crowds.Lonely(position))
        {
            return FirstMatch(chains[position][slot], corner);
        }
        place.emplace(corner);
        return crowded.Find(slot, *place, corner);
    }

    // Adds the vertex made from the corner that Find was given last.
    // Vertices are added in the order of their numbers.
    void Add(int slot, unsigned short vertex, unsigned short position)
    {
        if (!crowds.Lonely(position))
        {
            crowded.Add(slot, vertex, *place);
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
            if (Matches(mesh, v, corner))
            {
                return v;
            }
        }
        return -1;
    }

    void Crowd(unsigned short position)
    {
        crowds.Crowd(position);
        for (int slot = 0; slot < 3; ++slot)
        {
            for (unsigned short v = chains[position][slot].first; v != kEnd; v = next[v])
            {
                crowded.Add(slot, v, VertexPlace(mesh.interleavedVertices[v]));
            }
        }
    }

    const Mesh& mesh;
    PositionCrowds crowds;
    std::vector<Chains> chains;
    // The next vertex of each vertex's chain, set as the vertex is added.
    std::unique_ptr<unsigned short[]> next;
    CrowdedVertices crowded;
    // The place of the last crowded corner given to Find.
    std::optional<VertexPlace> place;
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

    VertexInd TriangleOf(const Face& f)
    {
        unsigned short corners[3];
        // Unrolled, each corner's slot is a constant: its key's fields and its tables lie at fixed places.
#pragma GCC unroll 3
        for (int k = 0; k < 3; ++k)
        {
            corners[k] = VertexFor(f, k);
        }
        return {corners[0], corners[1], corners[2]};
    }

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
            Fail("Error: mesh " + mesh.name + " has more than 65535 vertices, more than a model file holds per mesh");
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
};

void ReportPositionsBeyondBound(const std::vector<Vec3>& positions)
{
    for (const Vec3& p : positions)
    {
        if (p.x > kMaxValue || p.y > kMaxValue || p.z > kMaxValue)
        {
            std::cerr << "AABB's max value is too low in file " << "common" << " near line " << 203 << std::endl;
        }
        if (p.x < -kMaxValue || p.y < -kMaxValue || p.z < -kMaxValue)
        {
            std::cerr << "AABB's min value is too high in file " << "common" << " near line " << 208 << std::endl;
        }
    }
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
    if (gFailuresDeferred)
    {
        ThrowDeferred(line);
    }
    std::cerr << line << std::endl;
    PendingOutput::Remove();
    std::exit(1);
}

void FailAssertion(const char* condition, const char* file, int line, const char* function)
{
    const char* slash = std::strrchr(file, '/');
    Fail(std::string(slash != nullptr ? slash + 1 : file) + ":" + std::to_string(line) + ": " + function +
         ": Assertion `" + condition + "' failed.");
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
    // x, y and z in three lanes; the fourth repeats z.
    Lanes lowest(kMaxValue);
    Lanes highest(-kMaxValue);
    for (const Vec3& p : vertex)
    {
        const Lanes v(p.x, p.y, p.z, p.z);
        lowest = Min2(lowest, v);
        highest = Max2(highest, v);
    }
    Vec3 low, high;
    float repeated;
    lowest.Store(low.x, low.y, low.z, repeated);
    highest.Store(high.x, high.y, high.z, repeated);
    aabbMin = low;
    aabbMax = high;
    // The box takes in every position beyond the bound, so it tells whether any lines are due.
    if (high.x > kMaxValue || high.y > kMaxValue || high.z > kMaxValue || low.x < -kMaxValue ||
        low.y < -kMaxValue || low.z < -kMaxValue)
    {
        ReportPositionsBeyondBound(vertex);
    }
}

void Mesh::SolveVertexNormals()
{
    // Each face adds its normal to its positions in face order, so every sum
    // is taken in the same order as face by face for one position at a time.
    // The sums are made in place of the normals they become.
    const size_t first = vnormal.size();
    vnormal.resize(first + vertex.size());
    Vec3* const sums = vnormal.data() + first;
    for (size_t group = 0; group < face.size(); group += 4)
    {
        const std::array<size_t, 4> faces = LaneElements(group, face.size());
        auto corners = [this, &faces](int k) {
            return Vec3Lanes::Gather(faces, [this, k](size_t f) -> const Vec3& { return vertex[face[f].vInd[k]]; });
        };
        std::array<Vec3, 4> normals;
        TriangleNormal(corners(0), corners(1), corners(2)).Store(normals.data(), normals.size());
        for (size_t i = 0; i < normals.size() && group + i < face.size(); ++i)
        {
            Face& f = face[group + i];
            for (int k = 0; k < 3; ++k)
            {
                f.vnInd[k] = f.vInd[k];
            }
            const Vec3& n = normals[i];
            ForEachDistinct(f.vInd[0], f.vInd[1], f.vInd[2], [sums, &n](unsigned short p) { sums[p] += n; });
        }
    }
    for (size_t group = 0; group < vertex.size(); group += 4)
    {
        Vec3Lanes n = Vec3Lanes::Load(sums + group, vertex.size() - group);
        n.Normalize();
        n.Store(sums + group, vertex.size() - group);
    }
}

void Mesh::Interleave()
{
    // Room for the most vertices the faces can make, with the corner tried
    // beyond the limit: pages that stay unused cost nothing.
    interleavedVertices.reserve(std::min(3 * face.size(), kMaxU16 + 1));
    indices.reserve(face.size());
    Interleaver interleaver(*this);
    for (const Face& f : face)
    {
        indices.push_back(interleaver.TriangleOf(f));
    }
}

void Mesh::SolveFaceNormals()
{
    fnormal.resize(indices.size());
    for (size_t group = 0; group < indices.size(); group += 4)
    {
        const std::array<size_t, 4> triangles = LaneElements(group, indices.size());
        auto corners = [this, &triangles](unsigned short VertexInd::*slot) {
            return PlacesOf(SlotVertices(*this, triangles, slot)).position;
        };
        TriangleNormal(corners(&VertexInd::a), corners(&VertexInd::b), corners(&VertexInd::c))
            .Store(&fnormal[group], indices.size() - group);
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
    for (size_t group = 0; group < indices.size(); group += 4)
    {
        const std::array<size_t, 4> triangles = LaneElements(group, indices.size());
        auto corners = [this, &triangles](unsigned short VertexInd::*slot) {
            return PlacesOf(SlotVertices(*this, triangles, slot));
        };
        const PlacesLanes c1 = corners(&VertexInd::a), c2 = corners(&VertexInd::b), c3 = corners(&VertexInd::c);
        const Lanes u1 = c1.u, v1 = c1.v, u2 = c2.u, v2 = c2.v, u3 = c3.u, v3 = c3.v;
        // TexCoord's differences, then the area as one triangle at a time has it.
        const Lanes deltaUV1u = u2 - u1, deltaUV1v = v2 - v1;
        const Lanes deltaUV2u = u3 - u1, deltaUV2v = v3 - v1;
        const Lanes area = deltaUV1u * deltaUV2v - deltaUV1v * deltaUV2u;
        const Lanes mapped = Abs(area) > Lanes(kDegenerateArea);
        degenerateFound = degenerateFound || !AllLanes(mapped);

        const Vec3Lanes deltaP1 = c2.position - c1.position;
        const Vec3Lanes deltaP2 = c3.position - c1.position;
        // A degenerate mapping gives no tangent: both stay zero.
        const Vec3Lanes zero{Lanes(0.0f), Lanes(0.0f), Lanes(0.0f)};
        const Vec3Lanes tangent =
            Select(mapped, ((deltaP1 * deltaUV2v - deltaP2 * deltaUV1v) / area).WithDefaultNaN(), zero);
        const Vec3Lanes bitangent =
            Select(mapped, ((deltaP2 * deltaUV1u - deltaP1 * deltaUV2u) / area).WithDefaultNaN(), zero);
        const Transposed faceTangents{tangent.x, tangent.y, tangent.z, Lanes(0.0f)};
        auto tangentOf = [this, &triangles](int i) { return &tangents[triangles[i]].x; };
        faceTangents.Store(tangentOf(0), tangentOf(1), tangentOf(2), tangentOf(3));
        bitangent.Store(&bitangents[group], indices.size() - group);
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
    // the same order, as triangle by triangle for one vertex at a time. The
    // sums' w, which Vec4's += leaves at 0, is added too but never used.
    for (Vertex& v : interleavedVertices)
    {
        v.tangent = Vec4(0, 0, 0, 0);
    }
    vbitangents.clear();
    vbitangents.resize(interleavedVertices.size());
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const Vec4& tangent = tangents[t];
        const Vec3& bitangent = bitangents[t];
        ForEachDistinct(indices[t].a, indices[t].b, indices[t].c, [this, &tangent, &bitangent](unsigned short v) {
            Vec4& sum = interleavedVertices[v].tangent;
            sum.x += tangent.x;
            sum.y += tangent.y;
            sum.z += tangent.z;
            sum.w += tangent.w;
            vbitangents[v] += bitangent;
        });
    }
    for (size_t group = 0; group < interleavedVertices.size(); group += 4)
    {
        const std::array<size_t, 4> vertices = LaneElements(group, interleavedVertices.size());
        auto row = [this, &vertices](int i, VertexRow r) { return RowOf(interleavedVertices[vertices[i]], r); };
        const Transposed second =
            Transposed::Load(row(0, kNormalRow), row(1, kNormalRow), row(2, kNormalRow), row(3, kNormalRow));
        const Transposed sums =
            Transposed::Load(row(0, kTangentRow), row(1, kTangentRow), row(2, kTangentRow), row(3, kTangentRow));
        const Vec3Lanes normal{second.second, second.third, second.fourth};
        Vec3Lanes tangent{sums.first, sums.second, sums.third};
        // Gram-Schmidt with Vec4's four-term dot product, whose w terms are 0 * 0.
        const Lanes d = Vec3Lanes::Dot(normal, tangent) + Lanes(0.0f) * Lanes(0.0f);
        tangent = tangent - normal * d;
        tangent.Normalize();
        tangent = tangent.WithDefaultNaN();
        const Vec3Lanes cp = Vec3Lanes::Cross(normal, tangent);
        const Vec3Lanes bitangent = Vec3Lanes::Load(&vbitangents[group], vbitangents.size() - group);
        const Lanes w = Select(Vec3Lanes::Dot(cp, bitangent) >= Lanes(0.0f), Lanes(1.0f), Lanes(-1.0f));
        const Transposed result{tangent.x, tangent.y, tangent.z, w};
        auto tangentOf = [this, &vertices](int i) { return RowOf(interleavedVertices[vertices[i]], kTangentRow); };
        result.Store(tangentOf(0), tangentOf(1), tangentOf(2), tangentOf(3));
    }
}

void Take4mostSignificantWeights(const std::vector<float>& weights, Influence& outInfluence)
{
    TROV_ASSERT(!weights.empty());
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
    TROV_ASSERT(!interleavedVertices.empty());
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

// The indices of two faces, a whole number of vector registers.
using TwoFaces = std::array<unsigned short, 24>;
static_assert(sizeof(Face) == 12 * sizeof(unsigned short), "a face is its twelve indices");

void RaiseTo(TwoFaces& highest, const TwoFaces& indices)
{
    for (size_t i = 0; i < indices.size(); ++i)
    {
        highest[i] = std::max(highest[i], indices[i]);
    }
}

// The largest index that any face gives each list, in the order of Face's
// fields, taken without a branch per index.
std::array<unsigned short, 4> HighestFaceIndices(const std::vector<Face>& faces)
{
    TwoFaces highest{};
    size_t f = 0;
    for (; f + 2 <= faces.size(); f += 2)
    {
        TwoFaces indices;
        std::memcpy(indices.data(), &faces[f], sizeof indices);
        RaiseTo(highest, indices);
    }
    if (f < faces.size())
    {
        TwoFaces last{};
        std::memcpy(last.data(), &faces[f], sizeof(Face));
        RaiseTo(highest, last);
    }
    std::array<unsigned short, 4> perList;
    for (size_t list = 0; list < perList.size(); ++list)
    {
        const unsigned short* h = &highest[3 * list];
        perList[list] = std::max({h[0], h[1], h[2], h[12], h[13], h[14]});
    }
    return perList;
}

bool FaceIndicesFit(const Mesh& mesh)
{
    const std::array<unsigned short, 4> highest = HighestFaceIndices(mesh.face);
    const unsigned short position = highest[0], texCoord = highest[1], normal = highest[2], colour = highest[3];
    return position < mesh.vertex.size() && (mesh.vnormal.empty() || normal < mesh.vnormal.size()) &&
           (mesh.tcoord.empty() || texCoord < mesh.tcoord.size()) &&
           (mesh.colors.empty() || colour < mesh.colors.size()) &&
           (mesh.weights.empty() || position < mesh.influences.size());
}

void CheckFaces(const Mesh& mesh)
{
    if (mesh.face.size() > kMaxU16)
    {
        Fail("Error: mesh " + mesh.name + " has " + std::to_string(mesh.face.size()) +
             " triangles, more than the 65535 a model file holds per mesh");
    }
    // Only a mesh whose faces name an index out of range is searched for the first one.
    if (FaceIndicesFit(mesh))
    {
        return;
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

void WarnLeftOut(const std::string& meshName)
{
    std::cout << "Warning: Mesh " << meshName << " has no faces; it is left out." << std::endl;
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
            WarnLeftOut(m.name);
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
    // The descriptor stays its owner's.
    explicit OutputFile(int aFd) : fd(aFd), buffer(new char[kBufferSize]) {}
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
    bool Complete()
    {
        Flush();
        ok = ok && (claimed <= written || ftruncate(fd, static_cast<off_t>(written)) == 0);
        return ok;
    }

    size_t Size() const { return written; }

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

    const int fd;
    std::unique_ptr<char[]> buffer;
    size_t filled = 0;
    size_t written = 0;
    size_t claimed = 0;
    bool ok = true;
};

// The refusal of a count or length `n` that its field, which holds at most `limit`, cannot hold.
std::string BeyondFieldLine(const std::string& what, size_t n, size_t limit)
{
    return "Error: " + what + ": " + std::to_string(n) + " is more than the model file can hold (at most " +
           std::to_string(limit) + ")";
}

// The meshes a reader has given that the model file will count: those with
// faces (the others are left out, or the file has one mesh). A count beyond
// the file's 16-bit field ends the run as soon as it is reached, before the
// rest of the input is read, with the line the writer refuses such a count with.
class WrittenMeshCount
{
public:
    void Take(const Mesh& mesh)
    {
        if (!mesh.face.empty() && ++withFaces > kMaxU16)
        {
            Fail(BeyondFieldLine("meshes", withFaces, kMaxU16));
        }
    }

private:
    size_t withFaces = 0;
};

// The name of one of a mesh's counts, "mesh NAME what"; most files refuse
// none, so the words are made only for a refusal.
struct MeshLabel
{
    const Mesh& mesh;
    const char* what;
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

    // `what` names the count in a refusal: a string, or a MeshLabel that is
    // put into words only when a count is refused.
    template <typename What>
    void CountU8(size_t n, const What& what)
    {
        U8(static_cast<unsigned char>(Checked(n, kMaxU8, what)));
    }
    template <typename What>
    void CountU16(size_t n, const What& what)
    {
        U16(static_cast<unsigned short>(Checked(n, kMaxU16, what)));
    }
    template <typename What>
    void CountI16(size_t n, const What& what)
    {
        I16(static_cast<short>(Checked(n, kMaxI16, what)));
    }

    template <typename What>
    void StringU8(const std::string& s, const What& what)
    {
        CountU8(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void StringU16(const std::string& s, const What& what)
    {
        CountU16(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void StringI16(const std::string& s, const What& what)
    {
        CountI16(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void FloatsI16(const std::vector<float>& values, const What& what)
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

    // A count known only once what follows it is written: it goes in its
    // place, and its refusal comes before theirs, as if checked first.
    template <typename What>
    void CountU16At(size_t place, size_t n, const What& what)
    {
        if (n > kMaxU16)
        {
            firstRefusal.clear();
        }
        const unsigned short count = static_cast<unsigned short>(Checked(n, kMaxU16, what));
        file.Overwrite(place, &count, sizeof count);
    }

    void FailOnRefusal() const
    {
        if (!firstRefusal.empty())
        {
            Fail(firstRefusal);
        }
    }

private:
    static std::string Text(const std::string& what) { return what; }
    static std::string Text(const char* what) { return what; }
    static std::string Text(const MeshLabel& what) { return "mesh " + what.mesh.name + " " + what.what; }

    template <typename What>
    size_t Checked(size_t n, size_t limit, const What& what)
    {
        if (n > limit)
        {
            Refuse(BeyondFieldLine(Text(what), n, limit));
        }
        return n;
    }

    OutputFile& file;
    std::string firstRefusal;
};

// The first place in a mesh's `joints` of each joint name, found once per
// mesh: every joint name and every child is looked up.
class JointPlaces
{
public:
    explicit JointPlaces(const std::vector<Joint>& aJoints) : joints(aJoints)
    {
        places.reserve(joints.size());
        for (size_t t = 0; t < joints.size(); ++t)
        {
            places.emplace(joints[t].name, t);
        }
    }

    // The first place whose joint bears `name`, or joints.size().
    size_t Of(const std::string& name) const
    {
        const auto found = places.find(name);
        return found == places.end() ? joints.size() : found->second;
    }

private:
    const std::vector<Joint>& joints;
    std::unordered_map<std::string, size_t> places;
};

void WriteSkin(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.CountI16(mesh.jointNames.size(), where + " joint names");
    for (const std::string& jointName : mesh.jointNames)
    {
        w.StringI16(jointName, where + " joint name length");
    }
    w.Raw(mesh.processedInfluences.data(), mesh.processedInfluences.size() * sizeof(ProcessedInfluence));
    const JointPlaces places(mesh.joints);
    for (const std::string& jointName : mesh.jointNames)
    {
        const size_t t = places.Of(jointName);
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
            w.CountU16(places.Of(child.name), where + " joint index");
        }
    }
}
}

namespace
{
void WriteAnimations(TrovWriter& w, const Mesh& mesh)
{
    w.CountI16(mesh.animations.size(), MeshLabel{mesh, "animations"});
    if (mesh.animations.empty())
    {
        return;
    }
    const std::string where = "mesh " + mesh.name + " animation";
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
    w.Vector(mesh.aabbMin);
    w.Vector(mesh.aabbMax);
    w.StringU16(mesh.name, "mesh name length");
    w.CountU16(mesh.interleavedVertices.size(), MeshLabel{mesh, "vertices"});
    w.Raw(mesh.interleavedVertices.data(), mesh.interleavedVertices.size() * sizeof(Vertex));
    w.CountU16(mesh.indices.size(), MeshLabel{mesh, "triangles"});
    w.Raw(mesh.indices.data(), mesh.indices.size() * sizeof(VertexInd));
    w.Raw(mesh.fnormal.data(), mesh.fnormal.size() * sizeof(Vec3));
    w.U8(mesh.morphTarget ? 1 : 0);
    w.CountU8(mesh.morphTargets.size(), MeshLabel{mesh, "morph target names"});
    for (const std::string& target : mesh.morphTargets)
    {
        w.StringU8(target, MeshLabel{mesh, "morph target name length"});
    }
    w.U8(mesh.IsSkinned() ? 1 : 0);
    if (mesh.IsSkinned())
    {
        WriteSkin(w, mesh);
    }
    WriteAnimations(w, mesh);
}

// The output lists of the mesh last written, emptied for the next mesh to
// fill: a mesh of the size of the last one then needs no new blocks for them.
class ReusedLists
{
public:
    void LendTo(Mesh& mesh)
    {
        Swap(mesh);
    }

    void TakeBack(Mesh& mesh)
    {
        Swap(mesh);
        vertices.clear();
        indices.clear();
    }

private:
    void Swap(Mesh& mesh)
    {
        vertices.swap(mesh.interleavedVertices);
        indices.swap(mesh.indices);
    }

    std::vector<Vertex> vertices;
    std::vector<VertexInd> indices;
};

// The path that `path` names once every symbolic link at its end is
// followed, so that a link is written through; a relative link is read from
// its own directory. A chain too long, or a link too long to read, is left to
// the open that follows, which refuses it.
std::string FollowLinks(std::string path)
{
    for (int links = 0; links < 40; ++links)
    {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) == sizeof target)
        {
            return path;
        }
        const size_t slash = path.rfind('/');
        const std::string directory = target[0] == '/' || slash == std::string::npos ? "" : path.substr(0, slash + 1);
        path = directory + std::string(target, static_cast<size_t>(length));
    }
    return path;
}

// A name beside `path` for mkstemp to complete, cut to fit a file name.
std::string TemporaryPathBeside(const std::string& path)
{
    const std::string suffix = ".XXXXXX";
    const size_t nameStart = path.rfind('/') + 1;
    const size_t nameLength = std::min(path.size() - nameStart, size_t(NAME_MAX) - suffix.size());
    return path.substr(0, nameStart + nameLength) + suffix;
}

// Where a model file is written before it takes the place of what is at its
// path, so that a run that fails leaves an earlier model file as it was: a
// temporary file beside the target, renamed over it when complete; or, where
// the target's directory takes no new file but the target itself may be
// written, a file in memory, copied into the target when complete. The target
// is the file that a symbolic link at the path names; a file it replaces
// keeps its permissions, and its owner and group where the user may give
// them. A target that is no regular file (a device, a pipe) is written into,
// never replaced.
class ModelFileTarget
{
public:
    // Ends the run with "Couldn't open file for writing!", before anything is
    // written, when the target cannot be opened for writing.
    explicit ModelFileTarget(const std::string& aOutFile) : target(FollowLinks(aOutFile))
    {
        struct stat info;
        if (!OpenExisting(info))
        {
            Refuse();
        }
        if (existing >= 0 && !S_ISREG(info.st_mode))
        {
            WriteInPlace();
            return;
        }
        temporary = TemporaryPathBeside(target);
        if (!PendingOutput::Made(temporary, [this] { return (fd = mkstemp(&temporary[0])) >= 0; }))
        {
            temporary.clear();
            WriteInPlace();
            return;
        }
        if (existing >= 0)
        {
            KeepPermissionsOf(info);
            CloseExisting();
            return;
        }
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }

    ~ModelFileTarget()
    {
        CloseExisting();
        if (fd >= 0)
        {
            close(fd);
        }
    }
    ModelFileTarget(const ModelFileTarget&) = delete;
    ModelFileTarget& operator=(const ModelFileTarget&) = delete;

    // Where the model file is written.
    int Descriptor() const { return fd; }

    // Puts the `size` bytes written in place of the target; false when that fails.
    bool Replace(size_t size)
    {
        if (temporary.empty())
        {
            return (!regular || ftruncate(existing, 0) == 0) && CopiedIntoExisting(size) && CloseExisting();
        }
        const bool closed = close(fd) == 0;
        fd = -1;
        if (!closed || std::rename(temporary.c_str(), target.c_str()) != 0)
        {
            return false;
        }
        PendingOutput::Clear();
        return true;
    }

private:
    // Opens what is at the target for writing, as the model file would be,
    // but neither creates nor cuts it: it stays as it is until the new file
    // is complete. True also when there is nothing there.
    bool OpenExisting(struct stat& info)
    {
        // A pipe without a reader is refused at once instead of waited for.
        existing = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (existing < 0)
        {
            return errno == ENOENT;
        }
        regular = fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
        return fcntl(existing, F_SETFL, fcntl(existing, F_GETFL) & ~O_NONBLOCK) == 0;
    }

    [[noreturn]] void Refuse()
    {
        CloseExisting();
        Fail("Couldn't open file for writing!");
    }

    void WriteInPlace()
    {
        fd = existing >= 0 ? memfd_create("model file", MFD_CLOEXEC) : -1;
        if (fd < 0)
        {
            Refuse();
        }
    }

    // The owner and group go first, since giving a file away clears its
    // set-user and set-group bits; a file whose owner or group the user may
    // not give keeps its other bits only, as a copy would.
    void KeepPermissionsOf(const struct stat& info)
    {
        const bool sameOwner = fchown(fd, info.st_uid, info.st_gid) == 0;
        fchmod(fd, info.st_mode & (sameOwner ? 07777 : 0777));
    }

    bool CopiedIntoExisting(size_t size)
    {
        off_t from = 0;
        while (static_cast<size_t>(from) < size)
        {
            const ssize_t n = sendfile(existing, fd, &from, size - static_cast<size_t>(from));
            if (n <= 0 && !(n < 0 && errno == EINTR))
            {
                return false;
            }
        }
        return true;
    }

    bool CloseExisting()
    {
        const bool closed = existing < 0 || close(existing) == 0;
        existing = -1;
        return closed;
    }

    const std::string target;
    // What is now at the target, open for writing; -1 when there is nothing.
    int existing = -1;
    bool regular = false;
    // The temporary file's path; empty when the model file is written in place.
    std::string temporary;
    int fd = -1;
};

// A model file written mesh by mesh, which replaces the file at its path
// only when complete.
class ModelFileWriter
{
public:
    explicit ModelFileWriter(const std::string& aOutFile)
        : outFile(aOutFile), target(aOutFile), file(target.Descriptor()), w(file)
    {
        w.Raw(gTrovVersion, 2);
        // The box spans every mesh and the count counts them: both are
        // written once the last mesh is complete.
        boxPlace = file.Position();
        w.Raw(box, sizeof box);
        countPlace = file.Position();
        w.U16(0);
    }

    // Completes the mesh and writes it, leaving it empty.
    void Write(Mesh& mesh)
    {
        lists.LendTo(mesh);
        Complete(mesh);
        WriteMesh(w, mesh);
        box[0] = Vec3::Min2(box[0], mesh.aabbMin);
        box[1] = Vec3::Max2(box[1], mesh.aabbMax);
        lists.TakeBack(mesh);
        // The next mesh reuses the memory: a page touched for the first time costs more than its use.
        mesh = Mesh();
        ++meshes;
    }

    void Finish()
    {
        w.U8(100);
        w.CountU16At(countPlace, meshes, "meshes");
        w.FailOnRefusal();
        file.Overwrite(boxPlace, box, sizeof box);
        if (!file.Complete() || !target.Replace(file.Size()))
        {
            Fail("Couldn't write file " + outFile);
        }
        std::cout << "Wrote " << outFile << std::endl;
    }

private:
    std::string outFile;
    ModelFileTarget target;
    OutputFile file;
    TrovWriter w;
    ReusedLists lists;
    size_t boxPlace = 0;
    size_t countPlace = 0;
    size_t meshes = 0;
    Vec3 box[2] = {Vec3(kMaxValue, kMaxValue, kMaxValue), Vec3(-kMaxValue, -kMaxValue, -kMaxValue)};
};

// What std::cout and std::cerr are given while a Holding lives, kept in its
// order to be printed later as it would have been printed then.
class HeldOutput
{
public:
    // Holds the streams' output, and makes Fail throw, while it lives.
    class Holding
    {
    public:
        explicit Holding(HeldOutput& held)
            : oldOut(std::cout.rdbuf(&held.out)), oldErr(std::cerr.rdbuf(&held.err))
        {
            gFailuresDeferred = true;
        }
        ~Holding()
        {
            gFailuresDeferred = false;
            std::cout.rdbuf(oldOut);
            std::cerr.rdbuf(oldErr);
        }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;

    private:
        std::streambuf* oldOut;
        std::streambuf* oldErr;
    };

    void Print() const
    {
        // Each stream flushed before the other takes over, as the passes' std::endl did.
        for (const Piece& piece : pieces)
        {
            std::ostream& stream = piece.toErr ? std::cerr : std::cout;
            stream.write(piece.text.data(), static_cast<std::streamsize>(piece.text.size()));
            stream.flush();
        }
    }

private:
    // What one stream was given before the other was given anything.
    struct Piece
    {
        bool toErr;
        std::string text;
    };

    class Recorder : public std::streambuf
    {
    public:
        Recorder(std::vector<Piece>& aPieces, bool aToErr) : pieces(aPieces), toErr(aToErr) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (!traits_type::eq_int_type(c, traits_type::eof()))
            {
                Text().push_back(traits_type::to_char_type(c));
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            Text().append(s, static_cast<size_t>(n));
            return n;
        }

    private:
        std::string& Text()
        {
            if (pieces.empty() || pieces.back().toErr != toErr)
            {
                pieces.push_back(Piece{toErr, std::string()});
            }
            return pieces.back().text;
        }

        std::vector<Piece>& pieces;
        const bool toErr;
    };

    std::vector<Piece> pieces;
    Recorder out{pieces, false};
    Recorder err{pieces, true};
};

// The sink of WriteTrovWhileReading. A mesh with faces is written at once,
// its passes' output held; a faceless one is named, since whether it is left
// out depends on the meshes still unread. The first failure of the passes
// stops the writing and is reported when the input is read.
class MeshesAsRead
{
public:
    explicit MeshesAsRead(const std::string& aOutFile)
    {
        Deferred([&] { file.emplace(aOutFile); });
    }

    void Take(Mesh& mesh)
    {
        count.Take(mesh);
        if (mesh.face.empty())
        {
            facelessNames.push_back(mesh.name);
            if (!firstFaceless)
            {
                firstFaceless.emplace(std::move(mesh));
            }
            return;
        }
        withFaces = true;
        if (file && failure.empty())
        {
            Deferred([&] { file->Write(mesh); });
        }
    }

    void Finish()
    {
        if (!file)
        {
            Fail(failure);
        }
        if (!withFaces && firstFaceless)
        {
            // With no faces anywhere none is left out: the first ends the run in its passes.
            file->Write(*firstFaceless);
        }
        for (const std::string& name : facelessNames)
        {
            WarnLeftOut(name);
        }
        held.Print();
        if (!failure.empty())
        {
            Fail(failure);
        }
        file->Finish();
    }

private:
    template <typename Work>
    void Deferred(Work work)
    {
        HeldOutput::Holding holding(held);
        try
        {
            work();
        }
        catch (const DeferredFailure& f)
        {
            failure = f.line;
        }
    }

    WrittenMeshCount count;
    std::optional<ModelFileWriter> file;
    std::vector<std::string> facelessNames;
    std::optional<Mesh> firstFaceless;
    bool withFaces = false;
    HeldOutput held;
    std::string failure;
};
}

MeshSink KeepingInMeshes()
{
    return [count = WrittenMeshCount()](Mesh& mesh) mutable {
        count.Take(mesh);
        gMeshes.push_back(std::move(mesh));
    };
}

void WriteTrov(const std::string& aOutFile)
{
    ModelFileWriter file(aOutFile);
    LeaveOutMeshesWithoutFaces();
    for (Mesh& mesh : gMeshes)
    {
        file.Write(mesh);
    }
    file.Finish();
}

void WriteTrovWhileReading(const std::string& aOutFile, const std::function<void(const MeshSink&)>& read)
{
    MeshesAsRead meshes(aOutFile);
    read([&meshes](Mesh& mesh) { meshes.Take(mesh); });
    meshes.Finish();
}
