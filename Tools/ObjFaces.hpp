#ifndef TROVANE_TOOLS_OBJ_FACES_HPP
#define TROVANE_TOOLS_OBJ_FACES_HPP

// The OBJ reader's faces and corners. A corner's indices name elements of
// the whole file (n > 0 from the start, n < 0 back from the last one defined
// so far); each group's mesh gets its own copy of every element its faces
// use, in the order of first use, and its faces index those copies. The
// first corner of a mesh's first face fixes the corner form (v, v/vt, v//vn
// or v/vt/vn) of every face of the mesh; a fourth corner makes a quad
// a, b, c, d into the triangles (a, b, c) and (c, d, a).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ObjLineCursor.hpp"
#include "common.hpp"

// For the current group: 0-based file index -> index in the mesh's own list.
// A group statement forgets every entry by moving to a new generation.
class LocalIndices
{
public:
    // Room for the index of every element of a file list; false when there is no memory for it.
    bool Size(size_t fileListSize);

    size_t FileListSize() const { return count; }

    // -1 when the group has not used the file element yet: less the current
    // generation, an entry of an earlier one wraps around above 0xFFFF.
    int Find(size_t fileIndex) const
    {
        const uint32_t local = entries[fileIndex] - generation;
        return local <= 0xFFFF ? static_cast<int>(local) : -1;
    }

    void Set(size_t fileIndex, int local) { entries[fileIndex] = generation | static_cast<uint32_t>(local); }

    void Forget();

private:
    static const uint32_t kNextGeneration = 0x10000;

    // For memory from calloc.
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };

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

// The elements of the whole file that face corners name.
struct FileElements
{
    ElementKind<Vec3> positions{"position"};
    ElementKind<TexCoord> texCoords{"texture coordinate"};
    ElementKind<Vec3> normals{"normal"};
};

// Reads face statements into the current mesh.
class FaceReader
{
public:
    FaceReader(const std::string& aPath, FileElements& aElements) : path(aPath), elements(aElements) {}

    // Before the faces are read: room for the local index of every file
    // element. Ends the run when there is no memory for it.
    void SizeLocalIndices();

    // A new mesh, whose first face fixes its corner form.
    void StartMesh() { form = Form(); }

    // A group statement: the group's copies of file elements are forgotten.
    void StartGroup();

    // A face statement at line `lineNumber` of the file: one or two
    // triangles. The cursor comes and goes by value: one that no other
    // function sees stays in a register.
    LineCursor ReadFace(LineCursor line, Mesh& mesh, size_t lineNumber);

private:
    // The corner form that the mesh's first face fixed.
    struct Form
    {
        bool known = false;
        bool hasTextureCoords = false;
        bool hasVNormals = false;
    };

    void ReadFirstCorner(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal);
    void ReadFirstCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal);
    void CheckFaceForm(const Mesh& mesh, bool hasTex, bool hasNormal);
    template <bool hasTex, bool hasNormal>
    LineCursor ReadOtherCorners(LineCursor line, Mesh& mesh, const Face& first);
    template <bool hasTex, bool hasNormal>
    bool ReadCorner(LineCursor& line, Mesh& mesh, Face& face, int k, const char* incomplete);
    bool ReadCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, int k, bool hasTex, bool hasNormal,
                             const char* incomplete);
    bool ReadCornerRest(LineCursor& line, Mesh& mesh, Face& face, int k, int position, bool hasTex, bool hasNormal);
    void UseCorner(Mesh& mesh, Face& face, int k, const int (&indices)[3], bool hasTex, bool hasNormal);
    unsigned short UsePosition(Mesh& mesh, int index) { return Use(elements.positions, mesh, mesh.vertex, index); }
    unsigned short UseTexCoord(Mesh& mesh, int index) { return Use(elements.texCoords, mesh, mesh.tcoord, index); }
    unsigned short UseNormal(Mesh& mesh, int index) { return Use(elements.normals, mesh, mesh.vnormal, index); }
    template <typename T>
    unsigned short Use(ElementKind<T>& kind, const Mesh& mesh, std::vector<T>& meshList, int index);
    template <typename T>
    int CopyToMesh(ElementKind<T>& kind, const Mesh& mesh, std::vector<T>& meshList, size_t fileIndex);
    template <typename T>
    void StartOrEndMeshList(const ElementKind<T>& kind, const Mesh& mesh, std::vector<T>& meshList) const;
    [[noreturn]] void FailAtLine(const std::string& problem) const;
    [[noreturn]] void FailNoElement(int index, const char* kind, size_t fileListSize) const;

    const std::string& path;
    FileElements& elements;
    size_t lineNumber = 0;
    Form form;
};

#endif
