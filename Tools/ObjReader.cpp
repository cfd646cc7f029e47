#include "ObjReader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "EightDigits.hpp"
#include "StreamNumbers.hpp"
#include "common.hpp"

namespace
{
// Mesh-local indices are 16 bits wide, and so is a model file's triangle count.
const int kMaxMeshListSize = 65536;
const size_t kMaxMeshTriangles = 65535;
const char* const kTooFewCorners = "face has fewer than three readable corners";

// The value of a decimal digit; above 9 for every other character.
unsigned DigitValue(char c)
{
    return static_cast<unsigned char>(c) - static_cast<unsigned>('0');
}

// The statements the reader acts on, told apart by the line's first word.
enum class Keyword
{
    Other,
    Position,
    TexCoord,
    Normal,
    Face,
    Group
};

// Reads one line as a std::istringstream holding it reads with operator>> in
// the C locale: every read skips blanks first and fails at the end of the
// line, and a number takes the same characters, even when it is refused
// (the number module's reads). The stream would also stay failed after a
// failed read, but the reader never reads on after one without clearing it,
// and the stream's end-of-file state is set only where every read fails
// anyway; neither needs a copy.
// The line must end with a '\n', its only one: that is blank and no part of
// a word or a number, so only skipping blanks has to test for the end of
// the line, and the cursor never goes past it. Bytes after it are read only
// in the words that take several at once, which the line source's padding
// allows, and by the number reads, which stop at the '\n' and may look at
// any byte before `end`, the end of the line source's buffer.
class LineCursor
{
public:
    LineCursor(const char* begin, const char* bufferEnd) : at(begin), end(bufferEnd) {}

    // Where the reading has got to.
    const char* Here() const { return at; }

    // The statement that the line's first word names, if any; a keyword is
    // a whole word, so "v" and "vt" are known and "vx" or "v1" are not.
    Keyword TakeKeyword()
    {
        // Mostly the line starts with the keyword and a space.
        uint32_t start;
        std::memcpy(&start, at, sizeof start);
        const uint32_t second = start >> 8 & 0xFF;
        const uint32_t third = start >> 16 & 0xFF;
        if ((start & 0xFF) == 'v' && (second == ' ' || (third == ' ' && (second == 't' || second == 'n'))))
        {
            at += second == ' ' ? 1 : 2;
            return second == ' ' ? Keyword::Position : second == 't' ? Keyword::TexCoord : Keyword::Normal;
        }
        if ((start & 0xFFFF) == ('f' | ' ' << 8))
        {
            ++at;
            return Keyword::Face;
        }
        return AnyKeyword();
    }

    // A maximal run of non-blank characters.
    bool Word(std::string_view& word)
    {
        if (!SkipBlanks())
        {
            return false;
        }
        const char* start = at;
        while (!IsBlank(*at))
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
    bool Int(int& value) { return SkipBlanks() && Take(at, value); }

    // One character and an int after it, as a corner's separator and index.
    bool SeparatorAndInt(int& value)
    {
        // The plain "/digits" has no blank to skip.
        if (*at == '/' && DigitValue(at[1]) <= 9)
        {
            return Take(at + 1, value);
        }
        char separator;
        return Char(separator) && Int(value);
    }

    // A face corner written plainly in the given form: spaces, then one to
    // seven digits for each index (with the negative ones too, after a '-'),
    // with a '/' before each but the first (and "//" before the normal of a
    // position//normal corner). Takes it and gives its position, texture and
    // normal indices; for any other writing takes nothing and gives false,
    // and the general reads take over.
    template <bool withNegative = false>
    bool PlainCorner(bool hasTex, bool hasNormal, int (&indices)[3])
    {
        const char* p = at;
        while (*p == ' ')
        {
            ++p;
        }
        const char* first = p;
        if ((p = PlainIndex<withNegative>(p, indices[0])) == nullptr)
        {
            return false;
        }
        const unsigned length = static_cast<unsigned>(p - first);
        if (hasTex && (*p != '/' ||
                       (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[1])) == nullptr))
        {
            return false;
        }
        if (hasNormal)
        {
            if (!hasTex && *p++ != '/')
            {
                return false;
            }
            if (*p != '/' ||
                (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[2])) == nullptr)
            {
                return false;
            }
        }
        at = p;
        return true;
    }

    // A face's first corner written plainly: spaces, then one to seven
    // digits for each index (with the negative ones too, after a '-'), "/"
    // before a texture index, "/" before a normal index, or "//" when there
    // is no texture index. Takes it and gives its indices and the form they
    // make; for any other writing takes nothing and gives false, and the
    // general reads take over. A corner without a normal index must be
    // followed by spaces and the next corner's digit (or sign), since the
    // general reads would look further for a '/'.
    template <bool withNegative = false>
    bool PlainFirstCorner(int (&indices)[3], bool& hasTex, bool& hasNormal)
    {
        const char* p = at;
        while (*p == ' ')
        {
            ++p;
        }
        const char* first = p;
        if ((p = PlainIndex<withNegative>(p, indices[0])) == nullptr)
        {
            return false;
        }
        const unsigned length = static_cast<unsigned>(p - first);
        hasTex = *p == '/' && p[1] != '/';
        if (hasTex && (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[1])) == nullptr)
        {
            return false;
        }
        p += !hasTex && *p == '/' ? 1 : 0;
        hasNormal = *p == '/';
        if (hasNormal &&
            (p = RepeatedOrPlainIndex<withNegative>(p + 1, first, length, indices[0], indices[2])) == nullptr)
        {
            return false;
        }
        if (!hasNormal)
        {
            const char* next = p;
            while (*next == ' ')
            {
                ++next;
            }
            if (next == p || (DigitValue(*next) > 9 && !(withNegative && *next == '-')))
            {
                return false;
            }
        }
        at = p;
        return true;
    }

    // A float as the number module reads it; a value beyond the float range
    // is refused, an underflow gives the correctly rounded tiny value.
    bool Float(float& value)
    {
        // Mostly one space comes before a number.
        at += *at == ' ';
        return SkipBlanks() && Take(at, value);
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
    // TakeKeyword for a line of any other start.
    Keyword AnyKeyword()
    {
        if (!SkipBlanks())
        {
            return Keyword::Other;
        }
        // at[1] is at most the '\n' at the end; at[2] exists when at[1] is not blank.
        const char first = at[0];
        if (IsBlank(at[1]))
        {
            ++at;
            switch (first)
            {
            case 'v':
                return Keyword::Position;
            case 'f':
                return Keyword::Face;
            case 'o':
            case 'g':
                return Keyword::Group;
            default:
                return Keyword::Other;
            }
        }
        if (first != 'v' || !IsBlank(at[2]))
        {
            return Keyword::Other;
        }
        const char second = at[1];
        at += 2;
        return second == 't' ? Keyword::TexCoord : second == 'n' ? Keyword::Normal : Keyword::Other;
    }

    // One to seven digits at p (with a '-' before them too), read at once:
    // gives their value and returns the place after them; nullptr for any
    // other text.
    template <bool withNegative>
    static const char* PlainIndex(const char* p, int& index)
    {
        const bool negative = withNegative && *p == '-';
        p += negative;
        const uint64_t values = DigitValues(p);
        const unsigned length = BeforeFirstFlag(NonDigitFlags(values));
        if (length == 0 || length == 8)
        {
            return nullptr;
        }
        const int value = static_cast<int>(DigitsNumber(values, length));
        index = negative ? -value : value;
        return p + length;
    }

    // PlainIndex for a corner's second or third index. Mostly it repeats the
    // corner's first, the `length` characters at `first` that gave
    // `firstIndex`, and then they are not converted again.
    template <bool withNegative>
    static const char* RepeatedOrPlainIndex(const char* p, const char* first, unsigned length, int firstIndex,
                                            int& index)
    {
        uint64_t bytes;
        uint64_t firstBytes;
        std::memcpy(&bytes, p, sizeof bytes);
        std::memcpy(&firstBytes, first, sizeof firstBytes);
        const uint64_t digitBytes = ~uint64_t(0) >> (64 - 8 * length);
        if (((bytes ^ firstBytes) & digitBytes) == 0 && DigitValue(p[length]) > 9)
        {
            index = firstIndex;
            return p + length;
        }
        return PlainIndex<withNegative>(p, index);
    }

    // The number whose first character is at `start`: the cursor goes on
    // after the characters it takes; false when they make no number or one
    // beyond its range.
    template <typename Number>
    bool Take(const char* start, Number& value)
    {
        const Taken taken = TakeNumber(start, end, value);
        at = taken.next;
        return taken.result == NumberRead::Stored;
    }

    // False at the end of the line.
    bool SkipBlanks()
    {
        const char* p = at;
        // Mostly one space separates the values. The '\n' at the end stops
        // this loop and is blank, so the end needs testing only for blanks.
        while (*p == ' ')
        {
            ++p;
        }
        at = p;
        return !IsBlank(*p) || SkipOtherBlanks();
    }

    bool SkipOtherBlanks()
    {
        const char* p = at;
        while (IsBlank(*p) && *p != '\n')
        {
            ++p;
        }
        at = p;
        return *p != '\n';
    }

    const char* at;
    const char* end;
};

// The lines of a file, read through one buffer that holds a chunk of the
// file (and grows only for a line longer than it), so memory does not grow
// with the file. A last line without a line end is a line too. Every line
// ends with a '\n' in the buffer, its own or one placed after the filled
// part, and the padding after that may be read.
class LineSource
{
public:
    explicit LineSource(std::ifstream& aIn)
        : in(aIn), buffer(kChunk + kPadding), next(buffer.data()), wholeEnd(buffer.data())
    {
    }

    // The start of the next line; false after the last one.
    bool Next(const char*& begin)
    {
        if (next == wholeEnd && (ended || !ReadOn()))
        {
            return false;
        }
        begin = next;
        return true;
    }

    // Goes past the end of the line that `at` lies in. A reader that read
    // the line to its end needs no search.
    void Finish(const char* at)
    {
        const char* lineEnd =
            *at == '\n' ? at : static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(wholeEnd - at)));
        next = lineEnd + 1;
    }

    // The end of the buffer: every byte before it may be read.
    const char* End() const { return buffer.data() + buffer.size(); }

    // The place in the file of a byte in the buffer.
    uint64_t Offset(const char* at) const { return bufferOffset + static_cast<uint64_t>(at - buffer.data()); }

    // The place in the file after the last byte read.
    uint64_t BytesRead() const { return bufferOffset + filled; }

    // Goes on at `offset`, the start of a later line or the end of the
    // file, without reading what lies before it.
    void SkipTo(uint64_t offset)
    {
        if (ended && offset >= BytesRead())
        {
            next = wholeEnd;
            return;
        }
        if (offset <= Offset(wholeEnd))
        {
            next = buffer.data() + (offset - bufferOffset);
            return;
        }
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        bufferOffset = offset;
        filled = 0;
        next = buffer.data();
        wholeEnd = next;
        ended = false;
    }

    // True when a read failed, rather than reached the end of the file.
    bool Failed() const { return in.bad(); }

private:
    static const size_t kChunk = 1 << 18;
    // The '\n' after the filled part and seven more bytes, so that eight
    // bytes can be read from any place in a line.
    static const size_t kPadding = 8;

    // Keeps the unfinished line and reads on until the buffer holds whole
    // lines, or the last one; false at the end of the file.
    bool ReadOn()
    {
        for (;;)
        {
            const size_t start = static_cast<size_t>(next - buffer.data());
            std::memmove(buffer.data(), next, filled - start);
            bufferOffset += start;
            filled -= start;
            const size_t capacity = buffer.size() - kPadding;
            if (filled == capacity)
            {
                buffer.resize(2 * capacity + kPadding);
            }
            next = buffer.data();
            const size_t unfinished = filled;
            in.read(buffer.data() + filled, static_cast<std::streamsize>(buffer.size() - kPadding - filled));
            filled += static_cast<size_t>(in.gcount());
            buffer[filled] = '\n';
            if (filled == unfinished)
            {
                ended = true;
                wholeEnd = buffer.data() + (filled == 0 ? 0 : filled + 1);
                return filled != 0;
            }
            // Only what was just read can hold a line end.
            const char* first = buffer.data() + unfinished;
            const char* last = buffer.data() + filled;
            while (last != first && last[-1] != '\n')
            {
                --last;
            }
            wholeEnd = last == first ? next : last;
            if (last != first)
            {
                return true;
            }
        }
    }

    std::ifstream& in;
    std::vector<char> buffer;
    // Where in the file the buffer's first byte lies, and how many bytes
    // from there are the file's.
    uint64_t bufferOffset = 0;
    size_t filled = 0;
    // The next line starts at `next`; whole lines end before `wholeEnd`.
    const char* next;
    const char* wholeEnd;
    bool ended = false;
};

// The start of a line in the line source, whose place in the file only
// some lines need.
struct LinePlace
{
    uint64_t Offset() const { return lines.Offset(begin); }

    const LineSource& lines;
    const char* begin;
};

// Where pass 1 stands before a line: the line's place in the file, the
// lines before it and the lengths of the file-wide lists.
struct PassPoint
{
    uint64_t offset;
    size_t lines;
    size_t positions;
    size_t texCoords;
    size_t normals;
};

// A run of lines that pass 2 only counts: "v", "vt" and "vn" statements,
// statements the reader does not know and lines without a word.
struct CountedRun
{
    // The places in the file of its first line and of the line after it.
    uint64_t begin;
    uint64_t end;
    size_t lines;
    int positions;
    int texCoords;
    int normals;
};

// Pass 1 notes the long counted runs, mostly the lists, which are most of a
// file's bytes; pass 2 steps over them without reading them. Runs shorter
// than 2 KB are not kept, so the list takes at most 2% of the file's size.
class CountedRuns
{
public:
    bool Open() const { return open; }

    void Begin(const PassPoint& point)
    {
        begin = point;
        open = true;
    }

    void End(const PassPoint& end)
    {
        if (open && end.offset - begin.offset >= kLongRun)
        {
            runs.push_back(CountedRun{begin.offset, end.offset, end.lines - begin.lines,
                                      static_cast<int>(end.positions - begin.positions),
                                      static_cast<int>(end.texCoords - begin.texCoords),
                                      static_cast<int>(end.normals - begin.normals)});
        }
        open = false;
    }

    const std::vector<CountedRun>& Runs() const { return runs; }

private:
    static const uint64_t kLongRun = 1 << 11;

    std::vector<CountedRun> runs;
    PassPoint begin{};
    bool open = false;
};

// For memory from calloc.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// For the current group: 0-based file index -> index in the mesh's own list.
// A group statement forgets every entry by moving to a new generation.
class LocalIndices
{
public:
    // By calloc: a big block comes from the system already zeroed, where
    // new would write every entry, and a page no face reaches is never
    // touched.
    void Size(size_t fileListSize)
    {
        entries.reset(static_cast<uint32_t*>(std::calloc(fileListSize, sizeof(uint32_t))));
        if (entries == nullptr && fileListSize != 0)
        {
            throw std::bad_alloc();
        }
        count = fileListSize;
    }

    size_t FileListSize() const { return count; }

    // -1 when the group has not used the file element yet: less the current
    // generation, an entry of an earlier one wraps around above 0xFFFF.
    int Find(size_t fileIndex) const
    {
        const uint32_t local = entries[fileIndex] - generation;
        return local <= 0xFFFF ? static_cast<int>(local) : -1;
    }

    void Set(size_t fileIndex, int local) { entries[fileIndex] = generation | static_cast<uint32_t>(local); }

    void Forget()
    {
        generation += kNextGeneration;
        if (generation == 0)
        {
            std::fill_n(entries.get(), count, 0);
            generation = kNextGeneration;
        }
    }

private:
    static const uint32_t kNextGeneration = 0x10000;

    // generation | local index: local indices fit the low 16 bits, and the
    // generation counts in the high 16 from 1; 0 is no generation.
    std::unique_ptr<uint32_t[], FreeDeleter> entries;
    size_t count = 0;
    uint32_t generation = kNextGeneration;
};

// A file element as its coordinates: plain floats, which a growing file-wide
// list moves at once, where the element types' own assignment moves them one
// by one.
template <typename T>
using Coordinates = std::array<float, sizeof(T) / sizeof(float)>;

Vec3 Element(const Coordinates<Vec3>& c)
{
    return Vec3(c[0], c[1], c[2]);
}

TexCoord Element(const Coordinates<TexCoord>& c)
{
    return TexCoord(c[0], c[1]);
}

// One kind of element that face corners name: positions, texture
// coordinates or normals.
template <typename T>
struct ElementKind
{
    explicit ElementKind(const char* aName) : name(aName) {}

    // As the messages name one element.
    const char* name;
    // Every element of the file, in file order (pass 1).
    std::vector<Coordinates<T>> file;
    // Statements of the kind passed so far in pass 2, for relative indices.
    int passed = 0;
    LocalIndices local;
};

// What pass 2 knows while it reads the faces of the current mesh.
struct MeshState
{
    // The corner form (v, v/vt, v//vn, v/vt/vn) that the mesh's first face fixed.
    bool formKnown = false;
    bool hasTextureCoords = false;
    bool hasVNormals = false;
};

class ObjReader
{
public:
    ObjReader(const std::string& aPath, const MeshSink& aSink) : path(aPath), sink(aSink) {}

    void Load();

private:
    void Open();
    template <typename Statement>
    uint64_t ForEachStatement(const std::vector<CountedRun>& skip, Statement statement);
    void StepOver(const CountedRun& run, LineSource& lines);
    void NoteRun(Keyword keyword, const LinePlace& place);
    PassPoint Point(uint64_t offset, size_t lines) const;
    void ReadLists(Keyword keyword, LineCursor& line);
    void ReadMeshes(Keyword keyword, LineCursor& line);
    void StartGroup(LineCursor& line);
    void HandOverMesh();
    void NoteGroup(LineCursor& line);
    void ReserveFaces();
    [[gnu::noinline]] LineCursor ReadFace(LineCursor line);
    void ReadFirstCorner(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal);
    [[gnu::noinline]] void ReadFirstCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex,
                                                    bool& hasNormal);
    void CheckFaceForm(bool hasTex, bool hasNormal);
    template <bool hasTex, bool hasNormal>
    [[gnu::noinline]] LineCursor ReadOtherCorners(LineCursor line, Mesh& mesh, const Face& first);
    template <bool hasTex, bool hasNormal>
    bool ReadCorner(LineCursor& line, Mesh& mesh, Face& face, int k, const char* incomplete);
    [[gnu::noinline]] bool ReadCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, int k, bool hasTex,
                                               bool hasNormal, const char* incomplete);
    bool ReadCornerRest(LineCursor& line, Mesh& mesh, Face& face, int k, int position, bool hasTex, bool hasNormal);
    void UseCorner(Mesh& mesh, Face& face, int k, const int (&indices)[3], bool hasTex, bool hasNormal);
    unsigned short UsePosition(Mesh& mesh, int index) { return Use(positions, mesh.vertex, index); }
    unsigned short UseTexCoord(Mesh& mesh, int index) { return Use(texCoords, mesh.tcoord, index); }
    unsigned short UseNormal(Mesh& mesh, int index) { return Use(normals, mesh.vnormal, index); }
    template <typename T>
    unsigned short Use(ElementKind<T>& kind, std::vector<T>& meshList, int index);
    template <typename T>
    void StartOrEndMeshList(const ElementKind<T>& kind, std::vector<T>& meshList) const;
    template <typename T>
    int CopyToMesh(ElementKind<T>& kind, std::vector<T>& meshList, size_t fileIndex);
    void ReadNumbers(LineCursor& line, float* values, int count, const char* keyword);
    // Out of line: the flattened passes would otherwise take in a copy of it
    // at every error.
    [[noreturn, gnu::noinline]] void FailAtLine(const std::string& problem) const;
    [[noreturn]] void FailNumbers(int count, const char* keyword) const;
    [[noreturn]] void FailNoElement(int index, const char* kind, size_t fileListSize) const;
    [[noreturn]] void FailMeshListFull(const char* kind) const;

    std::string path;
    MeshSink sink;
    // The mesh that pass 2 reads into; the sink takes each as it is complete.
    Mesh current;
    std::ifstream ifs;
    size_t lineNumber = 0;
    ElementKind<Vec3> positions{"position"};
    ElementKind<TexCoord> texCoords{"texture coordinate"};
    ElementKind<Vec3> normals{"normal"};
    MeshState state;
    CountedRuns countedRuns;
    // For each mesh that pass 2 makes, its face statements, which give it
    // one or two triangles each. Pass 1 follows the group statements as
    // pass 2 does: only a mesh named other than "unnamed" is followed by a
    // new one.
    std::vector<size_t> meshFaces{0};
    bool meshNamed = false;
    // The mesh that pass 2 reads into, as an index into meshFaces.
    size_t currentMesh = 0;
};

void ObjReader::FailAtLine(const std::string& problem) const
{
    Fail("Error: " + path + " line " + std::to_string(lineNumber) + ": " + problem);
}

void ObjReader::FailNumbers(int count, const char* keyword) const
{
    FailAtLine(std::string("\"") + keyword + "\" needs " + std::to_string(count) + " numbers");
}

void ObjReader::FailMeshListFull(const char* kind) const
{
    Fail("Error: mesh " + current.name + " uses more than 65536 " + kind +
         "s, more than its 16-bit indices can address");
}

void ObjReader::FailNoElement(int index, const char* kind, size_t fileListSize) const
{
    FailAtLine("face index " + std::to_string(index) + " names no " + kind + " (the file has " +
               std::to_string(fileListSize) + ")");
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

// Each line, including a last one without a line end, with the statement
// its first word names and its place; the runs in `skip` are stepped over.
// Returns the length of the file.
// The statement readers are many small functions; flattening each pass
// into one function keeps the line's cursor in a register throughout.
template <typename Statement>
[[gnu::flatten]] uint64_t ObjReader::ForEachStatement(const std::vector<CountedRun>& skip, Statement statement)
{
    LineSource lines(ifs);
    lineNumber = 0;
    auto nextSkip = skip.begin();
    const char* begin;
    while (lines.Next(begin))
    {
        if (nextSkip != skip.end() && nextSkip->begin == lines.Offset(begin))
        {
            StepOver(*nextSkip++, lines);
            continue;
        }
        ++lineNumber;
        LineCursor line(begin, lines.End());
        statement(line.TakeKeyword(), line, LinePlace{lines, begin});
        lines.Finish(line.Here());
    }
    if (lines.Failed())
    {
        Fail("Couldn't read file " + path);
    }
    return lines.BytesRead();
}

// What pass 2 does for each line of the run, without reading it.
void ObjReader::StepOver(const CountedRun& run, LineSource& lines)
{
    lines.SkipTo(run.end);
    lineNumber += run.lines;
    positions.passed += run.positions;
    texCoords.passed += run.texCoords;
    normals.passed += run.normals;
}

// Pass 1, before the line at `place`: a read statement ends a counted
// run, any other line starts one unless one is open.
inline void ObjReader::NoteRun(Keyword keyword, const LinePlace& place)
{
    const bool counted = keyword != Keyword::Face && keyword != Keyword::Group;
    if (counted == countedRuns.Open())
    {
        return;
    }
    const PassPoint point = Point(place.Offset(), lineNumber - 1);
    if (counted)
    {
        countedRuns.Begin(point);
    }
    else
    {
        countedRuns.End(point);
    }
}

PassPoint ObjReader::Point(uint64_t offset, size_t lines) const
{
    return PassPoint{offset, lines, positions.file.size(), texCoords.file.size(), normals.file.size()};
}

inline void ObjReader::ReadNumbers(LineCursor& line, float* values, int count, const char* keyword)
{
    // Two or three numbers: unrolled, the loop keeps no count.
#pragma GCC unroll 3
    for (int i = 0; i < count; ++i)
    {
        if (!line.Float(values[i]))
        {
            FailNumbers(count, keyword);
        }
    }
}

void ObjReader::ReadLists(Keyword keyword, LineCursor& line)
{
    float xyz[3];
    switch (keyword)
    {
    case Keyword::Position:
        ReadNumbers(line, xyz, 3, "v");
        positions.file.push_back({xyz[0], xyz[1], xyz[2]});
        break;
    case Keyword::Normal:
        ReadNumbers(line, xyz, 3, "vn");
        normals.file.push_back({xyz[0], xyz[1], xyz[2]});
        break;
    case Keyword::TexCoord:
        // The engine's texture origin is the top left: the vertical coordinate is flipped.
        ReadNumbers(line, xyz, 2, "vt");
        texCoords.file.push_back({xyz[0], 1 - xyz[1]});
        break;
    case Keyword::Group:
        NoteGroup(line);
        break;
    case Keyword::Face:
        ++meshFaces.back();
        break;
    case Keyword::Other:
        break;
    }
}

// Pass 1: a group statement after which pass 2 starts a new mesh starts a
// new count of face statements.
void ObjReader::NoteGroup(LineCursor& line)
{
    if (meshNamed)
    {
        meshFaces.push_back(0);
        meshNamed = false;
    }
    std::string_view name;
    if (line.Word(name))
    {
        meshNamed = name != "unnamed";
    }
}

// Room for all the current mesh's triangles at once, as pass 1 counted
// them: a growing list would copy them again and again. A model file holds
// no more triangles per mesh than its 16-bit count, so room for more would
// serve only a file that fails; and a file that changed between the passes
// may have more meshes.
void ObjReader::ReserveFaces()
{
    if (currentMesh < meshFaces.size())
    {
        current.face.reserve(std::min(2 * meshFaces[currentMesh], kMaxMeshTriangles));
    }
}

void ObjReader::ReadMeshes(Keyword keyword, LineCursor& line)
{
    switch (keyword)
    {
    case Keyword::Face:
        line = ReadFace(line);
        break;
    case Keyword::Position:
        ++positions.passed;
        break;
    case Keyword::TexCoord:
        ++texCoords.passed;
        break;
    case Keyword::Normal:
        ++normals.passed;
        break;
    case Keyword::Group:
        StartGroup(line);
        break;
    case Keyword::Other:
        break;
    }
}

// A mesh still named "unnamed" is renamed instead of followed by a new one.
void ObjReader::StartGroup(LineCursor& line)
{
    if (current.name != "unnamed")
    {
        HandOverMesh();
        ++currentMesh;
        ReserveFaces();
        state = MeshState();
    }
    std::string_view name;
    if (line.Word(name))
    {
        current.name.assign(name.data(), name.size());
    }
    positions.local.Forget();
    normals.local.Forget();
    texCoords.local.Forget();
}

// The mesh-local index of the element that a face index names: n > 0
// counts from the start of the file, n < 0 back from the last element
// defined so far. Faces use most elements again, so the group's lookup
// comes first and the copy and the errors stay out of its way.
template <typename T>
inline unsigned short ObjReader::Use(ElementKind<T>& kind, std::vector<T>& meshList, int index)
{
    const long i = index < 0 ? static_cast<long>(kind.passed) + index : static_cast<long>(index) - 1;
    // Index 0, and a negative i, name no element either.
    if (static_cast<unsigned long>(i) >= kind.local.FileListSize())
    {
        FailNoElement(index, kind.name, kind.file.size());
    }
    const int found = kind.local.Find(static_cast<size_t>(i));
    return static_cast<unsigned short>(found >= 0 ? found : CopyToMesh(kind, meshList, static_cast<size_t>(i)));
}

// An empty mesh list starts with room for a small group's elements: grown
// from nothing one by one, it cost more than the copies themselves in files
// of many small groups. From there push_back doubles it to the powers of two
// it reaches from nothing, so big meshes take no more memory. A full list
// fails.
template <typename T>
[[gnu::noinline]] void ObjReader::StartOrEndMeshList(const ElementKind<T>& kind, std::vector<T>& meshList) const
{
    const size_t kFirstRoom = 64;
    if (!meshList.empty())
    {
        FailMeshListFull(kind.name);
    }
    meshList.reserve(kFirstRoom);
}

// The group's first use of a file element: the mesh gets its own copy.
template <typename T>
inline int ObjReader::CopyToMesh(ElementKind<T>& kind, std::vector<T>& meshList, size_t fileIndex)
{
    const int local = static_cast<int>(meshList.size());
    // One test for the empty list and the full one.
    static_assert((kMaxMeshListSize & (kMaxMeshListSize - 1)) == 0, "the list's limit is a power of two");
    if ((local & (kMaxMeshListSize - 1)) == 0)
    {
        StartOrEndMeshList(kind, meshList);
    }
    meshList.push_back(Element(kind.file[fileIndex]));
    kind.local.Set(fileIndex, local);
    return local;
}

// Reads the rest of corner k after its position index, in the form that the
// face's first corner set; false when the corner is incomplete.
inline bool ObjReader::ReadCornerRest(LineCursor& line, Mesh& mesh, Face& face, int k, int position, bool hasTex,
                                      bool hasNormal)
{
    face.vInd[k] = UsePosition(mesh, position);
    int index;
    if (hasTex)
    {
        if (!line.SeparatorAndInt(index))
        {
            return false;
        }
        face.uvInd[k] = UseTexCoord(mesh, index);
    }
    char separator;
    if (!hasTex && hasNormal && !line.Char(separator))
    {
        return false;
    }
    if (hasNormal)
    {
        if (!line.SeparatorAndInt(index))
        {
            return false;
        }
        face.vnInd[k] = UseNormal(mesh, index);
    }
    return true;
}

// Corner k of the face gets the elements that its indices name, in the
// order the general reads use them.
inline void ObjReader::UseCorner(Mesh& mesh, Face& face, int k, const int (&indices)[3], bool hasTex, bool hasNormal)
{
    face.vInd[k] = UsePosition(mesh, indices[0]);
    if (hasTex)
    {
        face.uvInd[k] = UseTexCoord(mesh, indices[1]);
    }
    if (hasNormal)
    {
        face.vnInd[k] = UseNormal(mesh, indices[2]);
    }
}

// Corner k by the general reads, which take any writing; false when no
// position index starts it. One that stops short ends the run with the
// message `incomplete`.
bool ObjReader::ReadCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, int k, bool hasTex, bool hasNormal,
                                    const char* incomplete)
{
    // A plain corner whose indices may count back first, as for the first corner.
    int indices[3] = {0, 0, 0};
    if (line.PlainCorner<true>(hasTex, hasNormal, indices))
    {
        UseCorner(mesh, face, k, indices, hasTex, hasNormal);
        return true;
    }
    int position;
    if (!line.Int(position))
    {
        return false;
    }
    if (!ReadCornerRest(line, mesh, face, k, position, hasTex, hasNormal))
    {
        FailAtLine(incomplete);
    }
    return true;
}

// Corner k in the form that the first corner set: most are written
// plainly; the general reads take the others.
template <bool hasTex, bool hasNormal>
inline bool ObjReader::ReadCorner(LineCursor& line, Mesh& mesh, Face& face, int k, const char* incomplete)
{
    int indices[3] = {0, 0, 0};
    if (line.PlainCorner(hasTex, hasNormal, indices))
    {
        UseCorner(mesh, face, k, indices, hasTex, hasNormal);
        return true;
    }
    // The general reads get a copy: a cursor that no other function sees
    // stays in a register.
    LineCursor general = line;
    const bool started = ReadCornerGenerally(general, mesh, face, k, hasTex, hasNormal, incomplete);
    line = general;
    return started;
}

// The first corner by the general reads, for a writing that
// PlainFirstCorner does not take; first as a plain corner whose indices may
// count back, which the commonest corners would only wait for.
void ObjReader::ReadFirstCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal)
{
    int indices[3] = {0, 0, 0};
    if (line.PlainFirstCorner<true>(indices, hasTex, hasNormal))
    {
        UseCorner(mesh, face, 0, indices, hasTex, hasNormal);
        return;
    }
    int index;
    if (!line.Int(index))
    {
        FailAtLine(kTooFewCorners);
    }
    face.vInd[0] = UsePosition(mesh, index);
    hasTex = false;
    hasNormal = false;
    if (line.TakeIfNextNonBlank('/'))
    {
        if (line.Int(index))
        {
            face.uvInd[0] = UseTexCoord(mesh, index);
            hasTex = true;
        }
    }
    if (line.TakeIfNextNonBlank('/'))
    {
        if (line.Int(index))
        {
            face.vnInd[0] = UseNormal(mesh, index);
            hasNormal = true;
        }
    }
}

// Reads the first corner, whose slashes set the form of the whole face.
inline void ObjReader::ReadFirstCorner(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal)
{
    int indices[3] = {0, 0, 0};
    if (line.PlainFirstCorner(indices, hasTex, hasNormal))
    {
        UseCorner(mesh, face, 0, indices, hasTex, hasNormal);
        return;
    }
    LineCursor general = line;
    ReadFirstCornerGenerally(general, mesh, face, hasTex, hasNormal);
    line = general;
}

inline void ObjReader::CheckFaceForm(bool hasTex, bool hasNormal)
{
    if (state.formKnown && (hasTex != state.hasTextureCoords || hasNormal != state.hasVNormals))
    {
        FailAtLine("face corners carry other index kinds than the earlier faces of mesh " + current.name);
    }
    state.formKnown = true;
    state.hasTextureCoords = hasTex;
    state.hasVNormals = hasNormal;
}

// The corners after the first, in the form that it set: a function for each
// form, in which no corner tests the form again.
template <bool hasTex, bool hasNormal>
LineCursor ObjReader::ReadOtherCorners(LineCursor line, Mesh& mesh, const Face& first)
{
    Face face = first;
    for (int k = 1; k < 3; ++k)
    {
        if (!ReadCorner<hasTex, hasNormal>(line, mesh, face, k, kTooFewCorners))
        {
            FailAtLine(kTooFewCorners);
        }
    }
    mesh.face.push_back(face);

    // A fourth corner makes the quad a, b, c, d into (a, b, c) and (c, d, a);
    // corners after it are ignored.
    Face face2;
    if (!ReadCorner<hasTex, hasNormal>(line, mesh, face2, 1, "face corner 4 cannot be read"))
    {
        return line;
    }
    for (int k = 0; k < 3; k += 2)
    {
        face2.vInd[k] = face.vInd[2 - k];
        face2.uvInd[k] = face.uvInd[2 - k];
        face2.vnInd[k] = face.vnInd[2 - k];
    }
    mesh.face.push_back(face2);
    return line;
}

// A face statement, in a function of its own apart from the pass's loop.
// The cursor comes and goes by value: one that no other function sees
// stays in a register.
LineCursor ObjReader::ReadFace(LineCursor line)
{
    Mesh& mesh = current;
    Face face;
    bool hasTex;
    bool hasNormal;
    ReadFirstCorner(line, mesh, face, hasTex, hasNormal);
    CheckFaceForm(hasTex, hasNormal);
    if (hasTex)
    {
        return hasNormal ? ReadOtherCorners<true, true>(line, mesh, face)
                         : ReadOtherCorners<true, false>(line, mesh, face);
    }
    return hasNormal ? ReadOtherCorners<false, true>(line, mesh, face)
                     : ReadOtherCorners<false, false>(line, mesh, face);
}

void ObjReader::Load()
{
    Open();
    if (path.size() < 3 || (path.compare(path.size() - 3, 3, "obj") != 0 && path.compare(path.size() - 3, 3, "OBJ") != 0))
    {
        Fail(path + " is not .obj!");
    }
    const uint64_t fileLength = ForEachStatement({}, [this](Keyword keyword, LineCursor& line, const LinePlace& place) {
        NoteRun(keyword, place);
        ReadLists(keyword, line);
    });
    countedRuns.End(Point(fileLength, lineNumber));
    if (normals.file.empty())
    {
        std::cout << "Warning: The file doesn't contain normals. Generating..." << std::endl;
    }

    Open();
    std::cout << "Reading meshes." << std::endl;
    ReserveFaces();
    positions.local.Size(positions.file.size());
    normals.local.Size(normals.file.size());
    texCoords.local.Size(texCoords.file.size());
    ForEachStatement(countedRuns.Runs(),
                     [this](Keyword keyword, LineCursor& line, const LinePlace&) { ReadMeshes(keyword, line); });
    HandOverMesh();
}

// The sink may take the mesh's lists; the next mesh starts from nothing.
void ObjReader::HandOverMesh()
{
    sink(current);
    current = Mesh();
}
}

void LoadObj(const std::string& path)
{
    ObjReader(path, KeepingInMeshes()).Load();
}

void ConvertObj(const std::string& path, const std::string& outFile)
{
    WriteTrovWhileReading(outFile, [&path](const MeshSink& sink) { ObjReader(path, sink).Load(); });
}
