#ifndef TROVANE_TOOLS_OBJ_FACES_HPP
#define TROVANE_TOOLS_OBJ_FACES_HPP

// The OBJ reader's faces and corners. A corner's indices name elements of
// the whole file (n > 0 from the start, n < 0 back from the last one defined
// so far); each group's mesh gets its own copy of every element its faces
// use, in the order of first use, and its faces index those copies. The
// first corner of a mesh's first face fixes the corner form (v, v/vt, v//vn
// or v/vt/vn) of every face of the mesh; a fourth corner makes a quad
// a, b, c, d into the triangles (a, b, c) and (c, d, a).

#include <string>
#include <vector>

#include "ObjElements.hpp"
#include "ObjLineCursor.hpp"
#include "common.hpp"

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
    [[noreturn]] void FailAtLine(const std::string& problem) const;
    [[noreturn]] void FailNoElement(int index, const char* kind, size_t fileListSize) const;
    [[noreturn]] void FailMeshListFull(const char* kind, const Mesh& mesh) const;

    const std::string& path;
    FileElements& elements;
    size_t lineNumber = 0;
    Form form;
};

#endif
