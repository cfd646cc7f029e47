/*
 * Reads an OBJ file into gMeshes in two passes. The first gathers the positions, normals and
 * texture coordinates of the whole file; the second follows groups and faces and copies into the
 * current mesh the elements its faces name, under 16-bit mesh-local indices. Both passes share one
 * line loop, which takes the keyword off a string stream and leaves the rest of the line there for
 * the handlers to consume in order. The mesh being filled is gMeshes.back(), so the list must not
 * be empty once the second pass starts. Bad input ends in Fail, which does not return.
 */
#include "LiteralObjReader.hpp"

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "common.hpp"

namespace
{
// Mesh-local indices are 16 bits wide.
const size_t kMaxMeshListSize = 65536;
const char* const kTooFewCorners = "face has fewer than three readable corners";

struct FileLists
{
    // Complete before the first face is read, so a positive face index may name an element defined
    // further down the file.
    std::vector<Vec3> vertex;
    std::vector<Vec3> vnormal;
    std::vector<TexCoord> tcoord;
};

// What pass 2 knows while it reads the faces of the current mesh.
struct MeshState
{
    // 0-based file index to index in the mesh's own list. There are three maps because a corner's
    // position, normal and texture coordinate are numbered independently.
    std::map<int, int> vertGlobalLocal;
    std::map<int, int> normGlobalLocal;
    std::map<int, int> tcoordGlobalLocal;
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

// Good for one Load(): the lists and counters are not reset, so a second call would add the file's
// elements again.
class ObjReader
{
public:
    explicit ObjReader(const std::string& aPath) : path(aPath) {}

    void Load();

private:
    void Open();
    template <typename Statement>
    void ForEachStatement(Statement statement);
    void ReadLists(const std::string& preamble);
    void ReadMeshes(const std::string& preamble);
    void StartGroup();
    void FinishMesh();
    void ReadFace();
    void ReadFirstCorner(Face& face, bool& hasTex, bool& hasNormal);
    void CheckFaceForm(bool hasTex, bool hasNormal);
    bool ReadCornerRest(Face& face, int k, int position, bool hasTex, bool hasNormal);
    int UsePosition(int index);
    int UseTexCoord(int index);
    int UseNormal(int index);
    [[noreturn]] void FailAtLine(const std::string& problem) const;

    template <typename T>
    void ReadNumbers(T* values, int count, const char* keyword);

    std::string path;
    std::ifstream ifs;
    std::stringstream stm;
    size_t lineNumber = 0;
    FileLists lists;
    MeshState state;
    // Kept out of MeshState because a new group must not restart it: relative indices count over
    // the whole file.
    StatementCounts passed;
    size_t meshesWithFaces = 0;
};

void ObjReader::FailAtLine(const std::string& problem) const
{
    Fail("Error: " + path + " line " + std::to_string(lineNumber) + ": " + problem);
}

void ObjReader::Open()
{
    ifs.close();
    // Closing a stream that was never opened sets failbit, and the first pass ends with eofbit and
    // failbit set; both are dropped here.
    ifs.clear();
    ifs.open(path);
    if (!ifs.is_open())
    {
        Fail("Couldn't open file " + path);
    }
}

template <typename Statement>
void ObjReader::ForEachStatement(Statement statement)
{
    std::string line;
    lineNumber = 0;
    while (std::getline(ifs, line))
    {
        ++lineNumber;
        // str() replaces the text but not the flags. The line before usually ran into its end, and
        // without clear() each later extraction would fail.
        stm.clear();
        stm.str(line);
        std::string preamble;
        // A blank line has no keyword and is skipped, but it still counts in lineNumber.
        if (stm >> preamble)
        {
            statement(preamble);
        }
    }
    // getline also stops with failbit at the normal end of the file; badbit alone tells a read
    // error.
    if (ifs.bad())
    {
        Fail("Couldn't read file " + path);
    }
}

// Numbers after the first count are left unread, so "v 1 2 3 1" gives the position (1, 2, 3).
template <typename T>
void ObjReader::ReadNumbers(T* values, int count, const char* keyword)
{
    for (int i = 0; i < count; ++i)
    {
        if (!(stm >> values[i]))
        {
            FailAtLine(std::string("\"") + keyword + "\" needs " + std::to_string(count) + " numbers");
        }
    }
}

void ObjReader::ReadLists(const std::string& preamble)
{
    float xyz[3];
    if (preamble == "v")
    {
        ReadNumbers(xyz, 3, "v");
        lists.vertex.push_back(Vec3(xyz[0], xyz[1], xyz[2]));
    }
    else if (preamble == "vn")
    {
        ReadNumbers(xyz, 3, "vn");
        lists.vnormal.push_back(Vec3(xyz[0], xyz[1], xyz[2]));
    }
    else if (preamble == "vt")
    {
        // The engine's texture origin is the top left: the vertical coordinate is flipped.
        ReadNumbers(xyz, 2, "vt");
        lists.tcoord.push_back(TexCoord(xyz[0], 1 - xyz[1]));
    }
}

// The values were stored by the first pass, so here v, vt and vn are just counted. Unknown
// keywords are ignored.
void ObjReader::ReadMeshes(const std::string& preamble)
{
    if (preamble == "v")
    {
        ++passed.v;
    }
    else if (preamble == "vt")
    {
        ++passed.vt;
    }
    else if (preamble == "vn")
    {
        ++passed.vn;
    }
    else if (preamble == "o" || preamble == "g")
    {
        StartGroup();
    }
    else if (preamble == "f")
    {
        ReadFace();
    }
}

// A mesh still named "unnamed" is renamed instead of followed by a new one.
void ObjReader::StartGroup()
{
    if (gMeshes.back().name != "unnamed")
    {
        // Must come before the push, since it judges gMeshes.back().
        FinishMesh();
        gMeshes.push_back(Mesh());
        state = MeshState();
    }
    std::string name;
    // Takes the first word after the keyword; a statement without a name leaves the mesh's name as
    // it is.
    if (stm >> name)
    {
        gMeshes.back().name = name;
    }
    // Matters for a renamed mesh, which keeps its faces and lists: an element used both before and
    // after the statement is then stored twice. formKnown stays set there, as the earlier faces
    // are still in the mesh.
    state.vertGlobalLocal.clear();
    state.normGlobalLocal.clear();
    state.tcoordGlobalLocal.clear();
}

// A model file counts the meshes with faces (the others are left out) in 16
// bits: the reading ends at the first mesh beyond.
void ObjReader::FinishMesh()
{
    // The && keeps a mesh without faces from raising the counter.
    if (!gMeshes.back().face.empty() && ++meshesWithFaces > 65535)
    {
        Fail("Error: meshes: " + std::to_string(meshesWithFaces) +
             " is more than the model file can hold (at most 65535)");
    }
}

namespace
{
// The 0-based file index that an OBJ index names: n > 0 counts from the
// start, n < 0 back from the last element defined so far. -1 when it names
// no element of the list.
long ResolveIndex(int n, int definedSoFar, size_t listSize)
{
    // With 8 elements defined so far, 1 gives 0, -1 gives 7, and -9 gives -1, which is refused
    // like the index 0.
    const long i = n > 0 ? static_cast<long>(n) - 1 : (n < 0 ? static_cast<long>(definedSoFar) + n : -1);
    return i >= 0 && static_cast<size_t>(i) < listSize ? i : -1;
}

// Returns the mesh-local index of a file element, copying the element on its first use: file
// indices 40, 7, 40 in an empty mesh give 0, 1, 0. fileIndex must already have passed
// ResolveIndex, as it is not checked again.
template <typename T>
int UseElement(long fileIndex, std::map<int, int>& globalLocal, const std::vector<T>& fileList,
               std::vector<T>& meshList, const char* kind)
{
    const auto found = globalLocal.find(static_cast<int>(fileIndex));
    if (found != globalLocal.end())
    {
        return found->second;
    }
    // Tested after the lookup, so a full mesh still takes faces that reuse its elements. The last
    // index handed out is 65535, which the callers' casts to unsigned short keep intact.
    if (meshList.size() == kMaxMeshListSize)
    {
        Fail("Error: mesh " + gMeshes.back().name + " uses more than 65536 " + kind +
             ", more than its 16-bit indices can address");
    }
    meshList.push_back(fileList[fileIndex]);
    const int local = static_cast<int>(meshList.size() - 1);
    globalLocal[static_cast<int>(fileIndex)] = local;
    return local;
}

// Consumes c when it comes next after blanks; otherwise the character stays for the next read.
bool NextNonBlankIs(std::stringstream& stm, char c)
{
    stm >> std::ws;
    if (stm.peek() == c)
    {
        stm.get();
        return true;
    }
    // At the end of the line the peek sets failbit. A missing slash is no error, so that bit goes,
    // while eofbit stays and makes the next corner's read fail.
    stm.clear(stm.rdstate() & ~std::ios::failbit);
    return false;
}

bool ReadSeparatorAndIndex(std::stringstream& stm, int& index)
{
    char separator;
    return static_cast<bool>(stm >> separator >> index);
}
}

// UsePosition, UseTexCoord and UseNormal work alike; each must pair the count, file list, map and
// mesh list of one kind.
int ObjReader::UsePosition(int index)
{
    const long i = ResolveIndex(index, passed.v, lists.vertex.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no position (the file has " +
                   std::to_string(lists.vertex.size()) + ")");
    }
    return UseElement(i, state.vertGlobalLocal, lists.vertex, gMeshes.back().vertex, "positions");
}

int ObjReader::UseTexCoord(int index)
{
    const long i = ResolveIndex(index, passed.vt, lists.tcoord.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no texture coordinate (the file has " +
                   std::to_string(lists.tcoord.size()) + ")");
    }
    return UseElement(i, state.tcoordGlobalLocal, lists.tcoord, gMeshes.back().tcoord, "texture coordinates");
}

int ObjReader::UseNormal(int index)
{
    const long i = ResolveIndex(index, passed.vn, lists.vnormal.size());
    if (i < 0)
    {
        FailAtLine("face index " + std::to_string(index) + " names no normal (the file has " +
                   std::to_string(lists.vnormal.size()) + ")");
    }
    return UseElement(i, state.normGlobalLocal, lists.vnormal, gMeshes.back().vnormal, "normals");
}

// Reads the rest of corner k after its position index, in the form that the
// face's first corner set; false when the corner is incomplete.
bool ObjReader::ReadCornerRest(Face& face, int k, int position, bool hasTex, bool hasNormal)
{
    face.vInd[k] = static_cast<unsigned short>(UsePosition(position));
    int index;
    if (hasTex)
    {
        if (!ReadSeparatorAndIndex(stm, index))
        {
            return false;
        }
        face.uvInd[k] = static_cast<unsigned short>(UseTexCoord(index));
    }
    char separator;
    // In the form v//vn two slashes precede the normal: for "5//9" this takes the first, and
    // ReadSeparatorAndIndex the second and the 9. In v/vt/vn the texture read has already taken
    // the first.
    if (!hasTex && hasNormal && !(stm >> separator))
    {
        return false;
    }
    if (hasNormal)
    {
        if (!ReadSeparatorAndIndex(stm, index))
        {
            return false;
        }
        face.vnInd[k] = static_cast<unsigned short>(UseNormal(index));
    }
    return true;
}

// Reads the first corner, whose slashes set the form of the whole face.
void ObjReader::ReadFirstCorner(Face& face, bool& hasTex, bool& hasNormal)
{
    int index;
    if (!(stm >> index))
    {
        FailAtLine(kTooFewCorners);
    }
    face.vInd[0] = static_cast<unsigned short>(UsePosition(index));
    hasTex = false;
    hasNormal = false;
    if (NextNonBlankIs(stm, '/'))
    {
        // For "5//9" this read fails at the second slash without consuming it, so the corner has
        // no texture index. The clear() below lets the next test see that slash.
        if (stm >> index)
        {
            face.uvInd[0] = static_cast<unsigned short>(UseTexCoord(index));
            hasTex = true;
        }
        stm.clear();
    }
    if (NextNonBlankIs(stm, '/'))
    {
        if (stm >> index)
        {
            face.vnInd[0] = static_cast<unsigned short>(UseNormal(index));
            hasNormal = true;
        }
        stm.clear();
    }
}

// A mesh needs one form for all its faces, because LiteralInterleave decides by
// mesh.tcoord.empty() whether to use uvInd at all.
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

void ObjReader::ReadFace()
{
    Face face;
    bool hasTex;
    bool hasNormal;
    ReadFirstCorner(face, hasTex, hasNormal);
    CheckFaceForm(hasTex, hasNormal);
    for (int k = 1; k < 3; ++k)
    {
        int position;
        if (!(stm >> position) || !ReadCornerRest(face, k, position, hasTex, hasNormal))
        {
            FailAtLine(kTooFewCorners);
        }
    }
    gMeshes.back().face.push_back(face);

    // A fourth corner makes the quad a, b, c, d into (a, b, c) and (c, d, a);
    // corners after it are ignored.
    int position;
    // No number here, be it the end of the line or other text, means that the face is a triangle.
    if (!(stm >> position))
    {
        return;
    }
    Face face2;
    // The new corner d is the middle one of (c, d, a), hence slot 1.
    if (!ReadCornerRest(face2, 1, position, hasTex, hasNormal))
    {
        FailAtLine("face corner 4 cannot be read");
    }
    // Visits slots 0 and 2, which take the first triangle's corners 2 and 0: the quad 1 2 3 4
    // becomes (1, 2, 3) and (3, 4, 1), with the winding kept.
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
    // Opening comes before the extension test, so a path that cannot be opened gets that message
    // whatever its ending.
    Open();
    // The length is tested first because size() - 3 would wrap around for a shorter path and
    // compare() would throw.
    if (path.size() < 3 || (path.compare(path.size() - 3, 3, "obj") != 0 && path.compare(path.size() - 3, 3, "OBJ") != 0))
    {
        Fail(path + " is not .obj!");
    }
    // Takes the faces that precede the first group statement, and gives StartGroup a mesh to
    // rename.
    gMeshes.push_back(Mesh());

    ForEachStatement([this](const std::string& preamble) { ReadLists(preamble); });
    if (lists.vnormal.empty())
    {
        std::cout << "Warning: The file doesn't contain normals. Generating..." << std::endl;
    }

    Open();
    std::cout << "Reading meshes." << std::endl;
    ForEachStatement([this](const std::string& preamble) { ReadMeshes(preamble); });
    // No group statement follows the last mesh, so it is counted here.
    FinishMesh();
}
}

void LiteralLoadObj(const std::string& path)
{
    ObjReader(path).Load();
}
