#include "ObjReader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common.hpp"

namespace
{
// Mesh-local indices are 16 bits wide.
const size_t kMaxMeshListSize = 65536;
const char* const kTooFewCorners = "face has fewer than three readable corners";

// The blanks of the C locale: space, \t, \n, \v, \f and \r.
bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number as it is scanned: its digits as an integer (exact while
// there are at most 19 of them), how many follow the point, and the exponent.
struct Decimal
{
    // The correctly rounded float by the fast way, when that way is exact:
    // digits and power of ten exact in double, so one correctly rounded
    // operation gives the double nearest the number, and that double rounds
    // to the float nearest the number unless it lies halfway between two
    // floats. False when the general conversion must decide.
    bool ToFloat(float& value) const
    {
        static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (count > 19 || digits > (uint64_t(1) << 53))
        {
            return false;
        }
        const int power = exponent - static_cast<int>(afterPoint);
        if (power < -22 || power > 22)
        {
            return false;
        }
        const double d = power < 0 ? static_cast<double>(digits) / kPowers[-power]
                                   : static_cast<double>(digits) * kPowers[power];
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        const uint64_t belowFloat = bits & ((uint64_t(1) << 29) - 1);
        if (d != 0 && (d < 0x1p-126 || d > 3.4028234e38 || belowFloat == uint64_t(1) << 28))
        {
            return false;
        }
        value = static_cast<float>(negative ? -d : d);
        return true;
    }

    bool negative = false;
    uint64_t digits = 0;
    size_t count = 0;
    size_t afterPoint = 0;
    int exponent = 0;
};

// Reads one line as a std::istringstream holding it reads with operator>> in
// the C locale: every read skips blanks first and fails at the end of the
// line, and a number takes the same characters, even when it is refused.
// The stream would also stay failed after a failed read, but the reader
// never reads on after one without clearing it, and the stream's end-of-file
// state is set only where every read fails anyway; neither needs a copy.
class LineCursor
{
public:
    LineCursor(const char* begin, const char* end) : at(begin), end(end) {}

    // A maximal run of non-blank characters.
    bool Word(std::string_view& word)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        const char* start = at;
        while (at < end && !IsBlank(*at))
        {
            ++at;
        }
        word = std::string_view(start, static_cast<size_t>(at - start));
        return true;
    }

    bool Char(char& c)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        c = *at++;
        return true;
    }

    // An optional sign and decimal digits, refused outside the range of int.
    bool Int(int& value)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        const bool negative = *at == '-';
        SkipSign();
        const char* digits = at;
        const unsigned long long limit = negative ? 2147483648ULL : 2147483647ULL;
        unsigned long long magnitude = 0;
        while (at < end && IsDigit(*at))
        {
            // Growth stops past the limit; the number is refused all the same.
            if (magnitude <= limit)
            {
                magnitude = magnitude * 10 + static_cast<unsigned long long>(*at - '0');
            }
            ++at;
        }
        if (at == digits || magnitude > limit)
        {
            return false;
        }
        value = static_cast<int>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
        return true;
    }

    // The longest prefix of the form [sign] digits [. digits] [e [sign] digits]
    // is taken; it must hold a digit before the 'e' (else the 'e' is not
    // taken) and one after it. The value is correctly rounded; a value beyond
    // the float range is refused.
    bool Float(float& value)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        const char* start = at;
        Decimal number;
        number.negative = *at == '-';
        SkipSign();
        bool mantissaDigit = TakeDigits(number, false);
        if (at < end && *at == '.')
        {
            ++at;
            mantissaDigit = TakeDigits(number, true) || mantissaDigit;
        }
        if (!mantissaDigit)
        {
            return false;
        }
        if (at < end && (*at == 'e' || *at == 'E'))
        {
            ++at;
            const bool negative = at < end && *at == '-';
            SkipSign();
            const char* digits = at;
            int exponent = 0;
            for (; at < end && IsDigit(*at); ++at)
            {
                // Past this the value is zero or infinite anyway; the general conversion decides.
                exponent = std::min(exponent * 10 + (*at - '0'), 100000);
            }
            if (at == digits)
            {
                return false;
            }
            number.exponent = negative ? -exponent : exponent;
        }
        return number.ToFloat(value) || Convert(start, value);
    }

    // Takes the next non-blank character when it is c (std::ws, then peek()).
    bool TakeIfNextNonBlank(char c)
    {
        if (SkipBlanks() && *at == c)
        {
            ++at;
            return true;
        }
        return false;
    }

private:
    void SkipSign()
    {
        if (at < end && (*at == '+' || *at == '-'))
        {
            ++at;
        }
    }

    // True when it took a digit. Digits past the nineteenth overflow the
    // integer, but the number is then not converted from it.
    bool TakeDigits(Decimal& number, bool afterPoint)
    {
        const char* first = at;
        for (; at < end && IsDigit(*at); ++at)
        {
            number.digits = number.digits * 10 + static_cast<uint64_t>(*at - '0');
        }
        const size_t taken = static_cast<size_t>(at - first);
        number.count += taken;
        number.afterPoint += afterPoint ? taken : 0;
        return taken != 0;
    }

    // False at the end of the line.
    bool SkipBlanks()
    {
        while (at < end && IsBlank(*at))
        {
            ++at;
        }
        return at < end;
    }

    // Converts the characters from start to the current place.
    bool Convert(const char* start, float& value) const
    {
        const char* first = *start == '+' ? start + 1 : start;
        const std::from_chars_result result = std::from_chars(first, at, value);
        if (result.ec != std::errc::result_out_of_range)
        {
            return true;
        }
        // Out of range: an overflow is refused, an underflow gives the rounded tiny value.
        const std::string text(first, at);
        value = std::strtof(text.c_str(), nullptr);
        return !std::isinf(value);
    }

    const char* at;
    const char* end;
};

// The lines of a file, read through one buffer that holds a chunk of the
// file (and grows only for a line longer than it), so memory does not grow
// with the file. A last line without a line end is a line too.
class LineSource
{
public:
    explicit LineSource(std::ifstream& aIn) : in(aIn), buffer(1 << 18) {}

    bool Next(const char*& begin, const char*& end)
    {
        for (;;)
        {
            const void* lineEnd = std::memchr(buffer.data() + start, '\n', filled - start);
            if (lineEnd != nullptr)
            {
                begin = buffer.data() + start;
                end = static_cast<const char*>(lineEnd);
                start = static_cast<size_t>(end - buffer.data()) + 1;
                return true;
            }
            if (!Refill())
            {
                begin = buffer.data() + start;
                end = buffer.data() + filled;
                start = filled;
                return begin != end;
            }
        }
    }

    // True when a read failed, rather than reached the end of the file.
    bool Failed() const { return in.bad(); }

private:
    // Keeps the unfinished line and reads more after it; false at the end of the file.
    bool Refill()
    {
        std::memmove(buffer.data(), buffer.data() + start, filled - start);
        filled -= start;
        start = 0;
        if (filled == buffer.size())
        {
            buffer.resize(2 * buffer.size());
        }
        in.read(buffer.data() + filled, static_cast<std::streamsize>(buffer.size() - filled));
        filled += static_cast<size_t>(in.gcount());
        return in.gcount() > 0;
    }

    std::ifstream& in;
    std::vector<char> buffer;
    size_t start = 0;
    size_t filled = 0;
};

struct FileLists
{
    std::vector<Vec3> vertex;
    std::vector<Vec3> vnormal;
    std::vector<TexCoord> tcoord;
};

// For the current group: 0-based file index -> index in the mesh's own list.
// A group statement forgets every entry by moving to a new generation.
class LocalIndices
{
public:
    void Size(size_t fileListSize) { entries.assign(fileListSize, 0); }

    // -1 when the group has not used the file element yet.
    int Find(size_t fileIndex) const
    {
        const uint32_t e = entries[fileIndex];
        return e >> 16 == generation ? static_cast<int>(e & 0xFFFF) : -1;
    }

    void Set(size_t fileIndex, int local) { entries[fileIndex] = generation << 16 | static_cast<uint32_t>(local); }

    void Forget()
    {
        if (++generation == 0x10000)
        {
            std::fill(entries.begin(), entries.end(), 0);
            generation = 1;
        }
    }

private:
    // generation << 16 | local index; local indices fit 16 bits.
    std::vector<uint32_t> entries;
    uint32_t generation = 1;
};

// What pass 2 knows while it reads the faces of the current mesh.
struct MeshState
{
    // The corner form (v, v/vt, v//vn, v/vt/vn) that the mesh's first face fixed.
    bool formKnown = false;
    bool hasTextureCoords = false;
    bool hasVNormals = false;
};

// Statements of each kind passed so far, for relative face indices.
struct StatementCounts
{
    int v = 0;
    int vt = 0;
    int vn = 0;
};

class ObjReader
{
public:
    explicit ObjReader(const std::string& aPath) : path(aPath) {}

    void Load();

private:
    void Open();
    template <typename Statement>
    void ForEachStatement(Statement statement);
    void ReadLists(std::string_view keyword, LineCursor& line);
    void ReadMeshes(std::string_view keyword, LineCursor& line);
    void StartGroup(LineCursor& line);
    void ReadFace(LineCursor& line);
    void ReadFirstCorner(LineCursor& line, Face& face, bool& hasTex, bool& hasNormal);
    void CheckFaceForm(bool hasTex, bool hasNormal);
    bool ReadCornerRest(LineCursor& line, Face& face, int k, int position, bool hasTex, bool hasNormal);
    int UsePosition(int index);
    int UseTexCoord(int index);
    int UseNormal(int index);
    [[noreturn]] void FailAtLine(const std::string& problem) const;

    void ReadNumbers(LineCursor& line, float* values, int count, const char* keyword);

    std::string path;
    std::ifstream ifs;
    size_t lineNumber = 0;
    FileLists lists;
    LocalIndices vertLocal;
    LocalIndices normLocal;
    LocalIndices tcoordLocal;
    MeshState state;
    StatementCounts passed;
    // Group statements that name a mesh other than "unnamed": only a mesh so
    // named is followed by a new one, so there are at most this many and one.
    size_t namedGroups = 0;
};

void ObjReader::FailAtLine(const std::string& problem) const
{
    Fail("Error: " + path + " line " + std::to_string(lineNumber) + ": " + problem);
}

// Each pass opens the file anew.
void ObjReader::Open()
{
    ifs.close();
    ifs.clear();
    ifs.open(path, std::ios::binary);
    if (!ifs.is_open())
    {
        Fail("Couldn't open file " + path);
    }
}

// Each line, including a last one without a line end, whose first word is
// the statement keyword; lines without a word are skipped.
template <typename Statement>
void ObjReader::ForEachStatement(Statement statement)
{
    LineSource lines(ifs);
    lineNumber = 0;
    const char* begin;
    const char* end;
    while (lines.Next(begin, end))
    {
        ++lineNumber;
        LineCursor line(begin, end);
        std::string_view keyword;
        if (line.Word(keyword))
        {
            statement(keyword, line);
        }
    }
    if (lines.Failed())
    {
        Fail("Couldn't read file " + path);
    }
}

void ObjReader::ReadNumbers(LineCursor& line, float* values, int count, const char* keyword)
{
    for (int i = 0; i < count; ++i)
    {
        if (!line.Float(values[i]))
        {
            FailAtLine(std::string("\"") + keyword + "\" needs " + std::to_string(count) + " numbers");
        }
    }
}

void ObjReader::ReadLists(std::string_view keyword, LineCursor& line)
{
    float xyz[3];
    if (keyword == "v")
    {
        ReadNumbers(line, xyz, 3, "v");
        lists.vertex.push_back(Vec3(xyz[0], xyz[1], xyz[2]));
    }
    else if (keyword == "vn")
    {
        ReadNumbers(line, xyz, 3, "vn");
        lists.vnormal.push_back(Vec3(xyz[0], xyz[1], xyz[2]));
    }
    else if (keyword == "vt")
    {
        // The engine's texture origin is the top left: the vertical coordinate is flipped.
        ReadNumbers(line, xyz, 2, "vt");
        lists.tcoord.push_back(TexCoord(xyz[0], 1 - xyz[1]));
    }
    else if (keyword == "o" || keyword == "g")
    {
        std::string_view name;
        namedGroups += line.Word(name) && name != "unnamed" ? 1 : 0;
    }
}

void ObjReader::ReadMeshes(std::string_view keyword, LineCursor& line)
{
    if (keyword == "f")
    {
        ReadFace(line);
    }
    else if (keyword == "v")
    {
        ++passed.v;
    }
    else if (keyword == "vt")
    {
        ++passed.vt;
    }
    else if (keyword == "vn")
    {
        ++passed.vn;
    }
    else if (keyword == "o" || keyword == "g")
    {
        StartGroup(line);
    }
}

// A mesh still named "unnamed" is renamed instead of followed by a new one.
void ObjReader::StartGroup(LineCursor& line)
{
    if (gMeshes.back().name != "unnamed")
    {
        gMeshes.push_back(Mesh());
        state = MeshState();
    }
    std::string_view name;
    if (line.Word(name))
    {
        gMeshes.back().name.assign(name.data(), name.size());
    }
    vertLocal.Forget();
    normLocal.Forget();
    tcoordLocal.Forget();
}

namespace
{
// The 0-based file index that an OBJ index names: n > 0 counts from the
// start, n < 0 back from the last element defined so far. -1 when it names
// no element of the list.
long ResolveIndex(int n, int definedSoFar, size_t listSize)
{
    const long i = n > 0 ? static_cast<long>(n) - 1 : (n < 0 ? static_cast<long>(definedSoFar) + n : -1);
    return i >= 0 && static_cast<size_t>(i) < listSize ? i : -1;
}

template <typename T>
int UseElement(long fileIndex, LocalIndices& locals, const std::vector<T>& fileList, std::vector<T>& meshList,
               const char* kind)
{
    const int found = locals.Find(static_cast<size_t>(fileIndex));
    if (found >= 0)
    {
        return found;
    }
    if (meshList.size() == kMaxMeshListSize)
    {
        Fail("Error: mesh " + gMeshes.back().name + " uses more than 65536 " + kind +
             ", more than its 16-bit indices can address");
    }
    meshList.push_back(fileList[static_cast<size_t>(fileIndex)]);
    const int local = static_cast<int>(meshList.size() - 1);
    locals.Set(static_cast<size_t>(fileIndex), local);
    return local;
}

bool ReadSeparatorAndIndex(LineCursor& line, int& index)
{
    char separator;
    return line.Char(separator) && line.Int(index);
}
}

int ObjReader::UsePosition(int index)
{
    const long i = ResolveIndex(index, passed.v, lists.vertex.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no position (the file has " +
                   std::to_string(lists.vertex.size()) + ")");
    }
    return UseElement(i, vertLocal, lists.vertex, gMeshes.back().vertex, "positions");
}

int ObjReader::UseTexCoord(int index)
{
    const long i = ResolveIndex(index, passed.vt, lists.tcoord.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no texture coordinate (the file has " +
                   std::to_string(lists.tcoord.size()) + ")");
    }
    return UseElement(i, tcoordLocal, lists.tcoord, gMeshes.back().tcoord, "texture coordinates");
}

int ObjReader::UseNormal(int index)
{
    const long i = ResolveIndex(index, passed.vn, lists.vnormal.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no normal (the file has " +
                   std::to_string(lists.vnormal.size()) + ")");
    }
    return UseElement(i, normLocal, lists.vnormal, gMeshes.back().vnormal, "normals");
}

// Reads the rest of corner k after its position index, in the form that the
// face's first corner set; false when the corner is incomplete.
bool ObjReader::ReadCornerRest(LineCursor& line, Face& face, int k, int position, bool hasTex, bool hasNormal)
{
    face.vInd[k] = static_cast<unsigned short>(UsePosition(position));
    int index;
    if (hasTex)
    {
        if (!ReadSeparatorAndIndex(line, index))
        {
            return false;
        }
        face.uvInd[k] = static_cast<unsigned short>(UseTexCoord(index));
    }
    char separator;
    if (!hasTex && hasNormal && !line.Char(separator))
    {
        return false;
    }
    if (hasNormal)
    {
        if (!ReadSeparatorAndIndex(line, index))
        {
            return false;
        }
        face.vnInd[k] = static_cast<unsigned short>(UseNormal(index));
    }
    return true;
}

// Reads the first corner, whose slashes set the form of the whole face.
void ObjReader::ReadFirstCorner(LineCursor& line, Face& face, bool& hasTex, bool& hasNormal)
{
    int index;
    if (!line.Int(index))
    {
        FailAtLine(kTooFewCorners);
    }
    face.vInd[0] = static_cast<unsigned short>(UsePosition(index));
    hasTex = false;
    hasNormal = false;
    if (line.TakeIfNextNonBlank('/'))
    {
        if (line.Int(index))
        {
            face.uvInd[0] = static_cast<unsigned short>(UseTexCoord(index));
            hasTex = true;
        }
    }
    if (line.TakeIfNextNonBlank('/'))
    {
        if (line.Int(index))
        {
            face.vnInd[0] = static_cast<unsigned short>(UseNormal(index));
            hasNormal = true;
        }
    }
}

void ObjReader::CheckFaceForm(bool hasTex, bool hasNormal)
{
    if (state.formKnown && (hasTex != state.hasTextureCoords || hasNormal != state.hasVNormals))
    {
        FailAtLine("face corners carry other index kinds than the earlier faces of mesh " + gMeshes.back().name);
    }
    state.formKnown = true;
    state.hasTextureCoords = hasTex;
    state.hasVNormals = hasNormal;
}

void ObjReader::ReadFace(LineCursor& line)
{
    Face face;
    bool hasTex;
    bool hasNormal;
    ReadFirstCorner(line, face, hasTex, hasNormal);
    CheckFaceForm(hasTex, hasNormal);
    for (int k = 1; k < 3; ++k)
    {
        int position;
        if (!line.Int(position) || !ReadCornerRest(line, face, k, position, hasTex, hasNormal))
        {
            FailAtLine(kTooFewCorners);
        }
    }
    gMeshes.back().face.push_back(face);

    // A fourth corner makes the quad a, b, c, d into (a, b, c) and (c, d, a);
    // corners after it are ignored.
    int position;
    if (!line.Int(position))
    {
        return;
    }
    Face face2;
    if (!ReadCornerRest(line, face2, 1, position, hasTex, hasNormal))
    {
        FailAtLine("face corner 4 cannot be read");
    }
    for (int k = 0; k < 3; k += 2)
    {
        face2.vInd[k] = face.vInd[2 - k];
        face2.uvInd[k] = face.uvInd[2 - k];
        face2.vnInd[k] = face.vnInd[2 - k];
    }
    gMeshes.back().face.push_back(face2);
}

void ObjReader::Load()
{
    Open();
    if (path.size() < 3 || (path.compare(path.size() - 3, 3, "obj") != 0 && path.compare(path.size() - 3, 3, "OBJ") != 0))
    {
        Fail(path + " is not .obj!");
    }
    gMeshes.push_back(Mesh());

    ForEachStatement([this](std::string_view keyword, LineCursor& line) { ReadLists(keyword, line); });
    if (lists.vnormal.empty())
    {
        std::cout << "Warning: The file doesn't contain normals. Generating..." << std::endl;
    }

    Open();
    std::cout << "Reading meshes." << std::endl;
    // Room for every mesh at once: a growing list would copy every mesh it holds.
    gMeshes.reserve(gMeshes.size() + namedGroups);
    vertLocal.Size(lists.vertex.size());
    normLocal.Size(lists.vnormal.size());
    tcoordLocal.Size(lists.tcoord.size());
    ForEachStatement([this](std::string_view keyword, LineCursor& line) { ReadMeshes(keyword, line); });
}
}

void LoadObj(const std::string& path)
{
    ObjReader(path).Load();
}
