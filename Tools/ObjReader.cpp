// The OBJ reader's two passes over the file. Pass 1 collects the file-wide
// lists of positions, texture coordinates and normals, counts each mesh's
// face statements and notes the long runs of lines that pass 2 only counts;
// pass 2 builds the meshes from the group and face statements, stepping
// over those runs without reading them, and hands each mesh to the sink as
// soon as its group ends.

#include "ObjReader.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "ObjFaces.hpp"
#include "ObjLineCursor.hpp"
#include "ObjLineSource.hpp"
#include "common.hpp"

namespace
{
// A model file's triangle count is 16 bits wide.
const size_t kMaxMeshTriangles = 65535;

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
    void ReadNumbers(LineCursor& line, float* values, int count, const char* keyword);
    void NoteGroup(LineCursor& line);
    void ReadMeshes(Keyword keyword, LineCursor& line);
    void StartGroup(LineCursor& line);
    void ReserveFaces();
    void HandOverMesh();

    std::string path;
    MeshSink sink;
    // The mesh that pass 2 reads into; the sink takes each as it is complete.
    Mesh current;
    std::ifstream ifs;
    size_t lineNumber = 0;
    FileElements elements;
    FaceReader faces{path, elements};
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
    if (elements.normals.file.empty())
    {
        std::cout << "Warning: The file doesn't contain normals. Generating..." << std::endl;
    }

    Open();
    std::cout << "Reading meshes." << std::endl;
    ReserveFaces();
    faces.SizeLocalIndices();
    ForEachStatement(countedRuns.Runs(),
                     [this](Keyword keyword, LineCursor& line, const LinePlace&) { ReadMeshes(keyword, line); });
    HandOverMesh();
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
template <typename Statement>
uint64_t ObjReader::ForEachStatement(const std::vector<CountedRun>& skip, Statement statement)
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
    elements.positions.passed += run.positions;
    elements.texCoords.passed += run.texCoords;
    elements.normals.passed += run.normals;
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
    return PassPoint{offset, lines, elements.positions.file.size(), elements.texCoords.file.size(),
                     elements.normals.file.size()};
}

// Pass 1's statements.
void ObjReader::ReadLists(Keyword keyword, LineCursor& line)
{
    float xyz[3];
    switch (keyword)
    {
    case Keyword::Position:
        ReadNumbers(line, xyz, 3, "v");
        elements.positions.file.push_back({xyz[0], xyz[1], xyz[2]});
        break;
    case Keyword::Normal:
        ReadNumbers(line, xyz, 3, "vn");
        elements.normals.file.push_back({xyz[0], xyz[1], xyz[2]});
        break;
    case Keyword::TexCoord:
        // The engine's texture origin is the top left: the vertical coordinate is flipped.
        ReadNumbers(line, xyz, 2, "vt");
        elements.texCoords.file.push_back({xyz[0], 1 - xyz[1]});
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

inline void ObjReader::ReadNumbers(LineCursor& line, float* values, int count, const char* keyword)
{
    for (int i = 0; i < count; ++i)
    {
        if (!line.Float(values[i]))
        {
            FailAtLine(path, lineNumber, std::string("\"") + keyword + "\" needs " + std::to_string(count) + " numbers");
        }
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

// Pass 2's statements.
void ObjReader::ReadMeshes(Keyword keyword, LineCursor& line)
{
    switch (keyword)
    {
    case Keyword::Face:
        line = faces.ReadFace(line, current, lineNumber);
        break;
    case Keyword::Position:
        ++elements.positions.passed;
        break;
    case Keyword::TexCoord:
        ++elements.texCoords.passed;
        break;
    case Keyword::Normal:
        ++elements.normals.passed;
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
        faces.StartMesh();
    }
    std::string_view name;
    if (line.Word(name))
    {
        current.name.assign(name.data(), name.size());
    }
    faces.StartGroup();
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
