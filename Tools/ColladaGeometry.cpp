// Reading a COLLADA <mesh>: its position, normal, colour and texture
// coordinate sources and its triangles, with quads split in two.

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"
#include "InParallel.hpp"

namespace
{

const int kMaxTriangles = 65535;
const char* const kTooManyTriangles = "Error: Mesh contains more than 65535 triangles!";

// Where each recognised input takes its index from in every corner of the
// index stream; -1 for an input that is absent.
struct InputOffsets
{
    int vertex = -1;
    int normal = -1;
    int texCoord = -1;
    int color = -1;
    // One more than the largest offset of any input, recognised or not:
    // every input holds its place in each corner, so the stream stays in step
    // when a document carries inputs this reader does not use.
    unsigned long long valuesPerCorner = 0;
};

// The values of a <p> element by their place in the stream. Past the last
// value read, every place gives the value the one reading destination would
// hold: the last value (0 before any), or 0 after a token that is no number.
// A number beyond 16 bits ends the run where a place at or after it is used:
// the stream would read it as 65535, and every later place too, for a mesh
// that is silently wrong.
class IndexStream
{
public:
    // Reads no more than `needed` values, and never more than the text holds.
    IndexStream(const pugi::xml_node& p, unsigned long long needed)
    {
        TextValues in = ElementValues(p);
        // Every value takes a character and a blank after it but the last.
        values.resize(std::min<unsigned long long>(needed, in.CharactersLeft() / 2 + 1));
        const std::size_t read = in.Read(values.data(), values.size());
        if (in.OutOfRange())
        {
            beyond16Bits = std::string(in.LastTaken());
        }
        // The one destination holds what a token that is no number stored,
        // or else the last value read.
        rest = read < values.size() && !in.Exhausted() ? values[read] : read > 0 ? values[read - 1] : 0;
        values.resize(read);
    }

    unsigned short At(unsigned long long place) const { return place < values.size() ? values[place] : Rest(); }

    // True when the text gave every one of the first `places` values.
    bool Holds(unsigned long long places) const { return places <= values.size(); }

private:
    unsigned short Rest() const
    {
        if (!beyond16Bits.empty())
        {
            Fail("Error: Index " + beyond16Bits + " is outside the 16 bits of a mesh's indices.");
        }
        return rest;
    }

    std::vector<unsigned short> values;
    unsigned short rest = 0;
    // The number as the text writes it, when the reading ended on one beyond 16 bits.
    std::string beyond16Bits;
};

// How the entries of a list hold the values of its source, in the order the
// source writes them. Positions and normals: under Z up the values are the
// entry turned back to the document's axes. Colours: under Z up the second
// and third values trade places; alpha is never read.
struct DirectionValues
{
    static const std::size_t count = 3;
    static void Get(const Vec3& entry, float* values)
    {
        const Vec3 v = ToDocumentAxes(entry);
        values[0] = v.x;
        values[1] = v.y;
        values[2] = v.z;
    }
    static void Set(const float* values, Vec3& entry) { entry = ToModelAxes(Vec3(values[0], values[1], values[2])); }
};

struct ColorValues
{
    static const std::size_t count = 3;
    static void Get(const Vec4& entry, float* values)
    {
        values[0] = entry.x;
        values[1] = gZup ? entry.z : entry.y;
        values[2] = gZup ? entry.y : entry.z;
    }
    static void Set(const float* values, Vec4& entry)
    {
        entry.x = values[0];
        (gZup ? entry.z : entry.y) = values[1];
        (gZup ? entry.y : entry.z) = values[2];
    }
};

struct TexCoordValues
{
    static const std::size_t count = 2;
    static void Get(const TexCoord& entry, float* values)
    {
        values[0] = entry.u;
        values[1] = entry.v;
    }
    static void Set(const float* values, TexCoord& entry) { entry = TexCoord(values[0], values[1]); }
};

// Reads a source's <float_array> into `list`, so many values to an entry.
// The values are read over the entries as they stand, so that values missing
// from the text leave them unchanged. A source that is not there leaves the
// list as it is.
template <typename Values, typename Entry>
void ReadSource(const DocumentLookups& lookups, const pugi::xml_node& meshElement, const std::string& id,
                std::vector<Entry>& list)
{
    const pugi::xml_node source = lookups.Source(meshElement, id);
    if (!source)
    {
        return;
    }
    const pugi::xml_node array = source.child("float_array");
    list.resize(ListCount(array) / Values::count);
    std::vector<float> values(list.size() * Values::count);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        Values::Get(list[i], &values[i * Values::count]);
    }
    ElementValues(array).Read(values.data(), values.size());
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        Values::Set(&values[i * Values::count], list[i]);
    }
}

void ReadVertices(const DocumentLookups& lookups, const pugi::xml_node& meshElement, Mesh& mesh)
{
    const pugi::xml_node input = meshElement.child("vertices").child("input");
    const std::string id = ReferenceId(input.attribute("source").value(), "vertices");
    ReadSource<DirectionValues>(lookups, meshElement, id, mesh.vertex);
}

void ReadNormals(const DocumentLookups& lookups, const pugi::xml_node& meshElement, const std::string& id,
                 Mesh& mesh)
{
    ReadSource<DirectionValues>(lookups, meshElement, id, mesh.vnormal);
}

void ReadColors(const DocumentLookups& lookups, const pugi::xml_node& meshElement, const std::string& id,
                Mesh& mesh)
{
    ReadSource<ColorValues>(lookups, meshElement, id, mesh.colors);
}

void ReadTexCoords(const DocumentLookups& lookups, const pugi::xml_node& meshElement, const std::string& id,
                   Mesh& mesh)
{
    ReadSource<TexCoordValues>(lookups, meshElement, id, mesh.tcoord);
}

pugi::xml_node PrimitiveList(const pugi::xml_node& meshElement)
{
    if (meshElement.child("polygons"))
    {
        Fail("Mesh is not triangulated!  Check your export settings.");
    }
    for (const char* name : {"polylist", "trianglelist", "triangles"})
    {
        const pugi::xml_node primitives = meshElement.child(name);
        if (primitives)
        {
            return primitives;
        }
    }
    Fail("Unhandled indices node type.");
}

std::string InputSourceId(const pugi::xml_node& input)
{
    return ReferenceId(input.attribute("source").value(), "input");
}

// Takes each input's offset and reads the source it names; a semantic given
// twice replaces the earlier offset and reads into the same list again.
InputOffsets ReadInputs(const DocumentLookups& lookups, const pugi::xml_node& meshElement,
                        const pugi::xml_node& primitives, Mesh& mesh)
{
    InputOffsets offsets;
    for (const pugi::xml_node& input : primitives.children("input"))
    {
        const std::string semantic = input.attribute("semantic").value();
        const int offset = input.attribute("offset").as_int(0);
        if (semantic == "VERTEX")
        {
            offsets.vertex = offset;
            ReadVertices(lookups, meshElement, mesh);
        }
        else if (semantic == "NORMAL")
        {
            offsets.normal = offset;
            ReadNormals(lookups, meshElement, InputSourceId(input), mesh);
        }
        else if (semantic == "COLOR")
        {
            offsets.color = offset;
            ReadColors(lookups, meshElement, InputSourceId(input), mesh);
        }
        else if (semantic == "TEXCOORD")
        {
            offsets.texCoord = offset;
            ReadTexCoords(lookups, meshElement, InputSourceId(input), mesh);
        }
        if (offset >= 0)
        {
            offsets.valuesPerCorner = std::max(offsets.valuesPerCorner, static_cast<unsigned long long>(offset) + 1);
        }
    }
    return offsets;
}

// The corner count of every polygon; those that <vcount> does not give stay 0
// and are read as triangles. Every count the text gives is tested as the
// stream stores it: a number beyond int as int's limit, a token that is no
// number as 0; both are refused, so no count is read after them.
std::vector<int> ReadCornerCounts(const pugi::xml_node& primitives, int polygonCount)
{
    std::vector<int> counts(polygonCount, 0);
    TextValues in = ElementValues(primitives.child("vcount"));
    for (int& count : counts)
    {
        if (in.AtEnd())
        {
            break;
        }
        in >> count;
        if (count > 4)
        {
            Fail("Error!  Polygon has more than 4 vertices.");
        }
        // Fewer corners than three would take the rest of the stream out of step.
        if (count < 3)
        {
            Fail("Error!  Polygon has fewer than 3 vertices.");
        }
    }
    return counts;
}

void ReadCorner(const IndexStream& stream, unsigned long long corner, const InputOffsets& offsets, Face& face, int k)
{
    const unsigned long long first = corner * offsets.valuesPerCorner;
    if (offsets.vertex >= 0) face.vInd[k] = stream.At(first + offsets.vertex);
    if (offsets.normal >= 0) face.vnInd[k] = stream.At(first + offsets.normal);
    if (offsets.texCoord >= 0) face.uvInd[k] = stream.At(first + offsets.texCoord);
    if (offsets.color >= 0) face.colInd[k] = stream.At(first + offsets.color);
}

void CopyCorner(const Face& from, int fromCorner, Face& to, int toCorner)
{
    to.vInd[toCorner] = from.vInd[fromCorner];
    to.vnInd[toCorner] = from.vnInd[fromCorner];
    to.uvInd[toCorner] = from.uvInd[fromCorner];
    to.colInd[toCorner] = from.colInd[fromCorner];
}

// The toolkit reads the lists at these indices: positions at every corner,
// the others wherever the index stream gave the index. An input whose source
// gave no entries is as if absent: the toolkit reads no empty list, and makes
// normals of its own for a mesh without them.
void CheckFace(const Face& face, const InputOffsets& offsets, const Mesh& mesh)
{
    const bool normals = offsets.normal >= 0 && !mesh.vnormal.empty();
    const bool texCoords = offsets.texCoord >= 0 && !mesh.tcoord.empty();
    const bool colors = offsets.color >= 0 && !mesh.colors.empty();
    for (int k = 0; k < 3; ++k)
    {
        CheckIndex(face.vInd[k], mesh.vertex.size(), "positions");
        if (normals) CheckIndex(face.vnInd[k], mesh.vnormal.size(), "normals");
        if (texCoords) CheckIndex(face.uvInd[k], mesh.tcoord.size(), "texture coordinates");
        if (colors) CheckIndex(face.colInd[k], mesh.colors.size(), "colours");
    }
}

// The number of entries each kind of index of a face must stay below, or
// no limit for a kind the toolkit does not read (see CheckFace).
struct IndexLimits
{
    IndexLimits(const InputOffsets& offsets, const Mesh& mesh)
        : positions(mesh.vertex.size()),
          normals(offsets.normal >= 0 && !mesh.vnormal.empty() ? mesh.vnormal.size() : kNoLimit),
          texCoords(offsets.texCoord >= 0 && !mesh.tcoord.empty() ? mesh.tcoord.size() : kNoLimit),
          colors(offsets.color >= 0 && !mesh.colors.empty() ? mesh.colors.size() : kNoLimit)
    {
    }

    // True when every index of the face is within its limit.
    bool Hold(const Face& face) const
    {
        return Within(face.vInd, positions) && Within(face.vnInd, normals) && Within(face.uvInd, texCoords) &&
               Within(face.colInd, colors);
    }

private:
    static constexpr std::size_t kNoLimit = 65536;

    static bool Within(const unsigned short (&indices)[3], std::size_t limit)
    {
        return std::max({indices[0], indices[1], indices[2]}) < limit;
    }

    std::size_t positions;
    std::size_t normals;
    std::size_t texCoords;
    std::size_t colors;
};

// A face whose indices hold is taken at once; the checks in their order
// name the first index of one that does not.
void AppendFace(const Face& face, const InputOffsets& offsets, const IndexLimits& limits, Mesh& mesh)
{
    if (!limits.Hold(face))
    {
        CheckFace(face, offsets, mesh);
    }
    mesh.face.push_back(face);
}

// Appends the triangles of a list of triangles only, whose every index the
// stream holds, made in ranges on the waiting threads (each triangle needs
// nothing of another). False, the faces as they were, when an index is
// beyond its list, for the reading one by one to name the first such.
bool AppendTrianglesAtOnce(const IndexStream& stream, std::size_t triangles, const InputOffsets& offsets,
                           const IndexLimits& limits, Mesh& mesh)
{
    const std::size_t first = mesh.face.size();
    mesh.face.resize(first + triangles);
    std::atomic<bool> hold{true};
    InRanges(triangles, [&](std::size_t begin, std::size_t end) {
        for (std::size_t t = begin; t < end; ++t)
        {
            Face& face = mesh.face[first + t];
            for (int k = 0; k < 3; ++k)
            {
                ReadCorner(stream, 3 * t + k, offsets, face, k);
            }
            if (!limits.Hold(face))
            {
                hold = false;
            }
        }
    });
    if (!hold)
    {
        mesh.face.resize(first);
    }
    return hold;
}

// Appends one triangle per polygon, and a second one for a quad: corners
// a, b, c, d give (a, b, c) and (c, d, a).
void ReadFaces(const pugi::xml_node& primitives, const std::vector<int>& cornerCounts, int quadCount,
               const InputOffsets& offsets, Mesh& mesh)
{
    const unsigned long long corners = 3ULL * cornerCounts.size() + quadCount;
    const IndexStream stream(primitives.child("p"), corners * offsets.valuesPerCorner);
    const IndexLimits limits(offsets, mesh);
    if (quadCount == 0 && stream.Holds(corners * offsets.valuesPerCorner) &&
        AppendTrianglesAtOnce(stream, cornerCounts.size(), offsets, limits, mesh))
    {
        return;
    }
    mesh.face.reserve(mesh.face.size() + cornerCounts.size() + quadCount);
    unsigned long long corner = 0;
    for (int cornerCount : cornerCounts)
    {
        Face face;
        for (int k = 0; k < 3; ++k)
        {
            ReadCorner(stream, corner++, offsets, face, k);
        }
        AppendFace(face, offsets, limits, mesh);
        if (cornerCount == 4)
        {
            Face second;
            CopyCorner(face, 2, second, 0);
            CopyCorner(face, 0, second, 2);
            ReadCorner(stream, corner++, offsets, second, 1);
            AppendFace(second, offsets, limits, mesh);
        }
    }
}

} // namespace

void ReadMesh(const DocumentLookups& lookups, const pugi::xml_node& meshElement, Mesh& mesh)
{
    const pugi::xml_node primitives = PrimitiveList(meshElement);
    const InputOffsets offsets = ReadInputs(lookups, meshElement, primitives, mesh);
    const int polygonCount = ReadCount(primitives);
    if (polygonCount > kMaxTriangles)
    {
        Fail(kTooManyTriangles);
    }
    const std::vector<int> cornerCounts = ReadCornerCounts(primitives, polygonCount);
    const int quadCount = static_cast<int>(std::count(cornerCounts.begin(), cornerCounts.end(), 4));
    if (polygonCount + quadCount > kMaxTriangles)
    {
        Fail(kTooManyTriangles);
    }
    ReadFaces(primitives, cornerCounts, quadCount, offsets, mesh);
}
