#include "ObjFaces.hpp"


namespace
{
const char* const kTooFewCorners = "face has fewer than three readable corners";
}

void FaceReader::SizeLocalIndices()
{
    if (!elements.positions.local.Size(elements.positions.file.size()) ||
        !elements.normals.local.Size(elements.normals.file.size()) ||
        !elements.texCoords.local.Size(elements.texCoords.file.size()))
    {
        Fail("Error: not enough memory to read " + path);
    }
}

void FaceReader::StartGroup()
{
    elements.positions.local.Forget();
    elements.normals.local.Forget();
    elements.texCoords.local.Forget();
}

void FaceReader::FailAtLine(const std::string& problem) const
{
    ::FailAtLine(path, lineNumber, problem);
}

void FaceReader::FailMeshListFull(const char* kind, const Mesh& mesh) const
{
    Fail("Error: mesh " + mesh.name + " uses more than 65536 " + kind + "s, more than its 16-bit indices can address");
}

void FaceReader::FailNoElement(int index, const char* kind, size_t fileListSize) const
{
    FailAtLine("face index " + std::to_string(index) + " names no " + kind + " (the file has " +
               std::to_string(fileListSize) + ")");
}

// The mesh-local index of the element that a face index names: n > 0
// counts from the start of the file, n < 0 back from the last element
// defined so far.
template <typename T>
inline unsigned short FaceReader::Use(ElementKind<T>& kind, const Mesh& mesh, std::vector<T>& meshList, int index)
{
    const long i = index < 0 ? static_cast<long>(kind.passed) + index : static_cast<long>(index) - 1;
    // Index 0, and a negative i, name no element either.
    if (static_cast<unsigned long>(i) >= kind.local.FileListSize())
    {
        FailNoElement(index, kind.name, kind.file.size());
    }
    const int local = kind.Local(static_cast<size_t>(i), meshList);
    if (local < 0)
    {
        FailMeshListFull(kind.name, mesh);
    }
    return static_cast<unsigned short>(local);
}

// Reads the rest of corner k after its position index, in the form that the
// face's first corner set; false when the corner is incomplete.
inline bool FaceReader::ReadCornerRest(LineCursor& line, Mesh& mesh, Face& face, int k, int position, bool hasTex,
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
inline void FaceReader::UseCorner(Mesh& mesh, Face& face, int k, const int (&indices)[3], bool hasTex, bool hasNormal)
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
bool FaceReader::ReadCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, int k, bool hasTex, bool hasNormal,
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
inline bool FaceReader::ReadCorner(LineCursor& line, Mesh& mesh, Face& face, int k, const char* incomplete)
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
void FaceReader::ReadFirstCornerGenerally(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal)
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
inline void FaceReader::ReadFirstCorner(LineCursor& line, Mesh& mesh, Face& face, bool& hasTex, bool& hasNormal)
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

inline void FaceReader::CheckFaceForm(const Mesh& mesh, bool hasTex, bool hasNormal)
{
    if (form.known && (hasTex != form.hasTextureCoords || hasNormal != form.hasVNormals))
    {
        FailAtLine("face corners carry other index kinds than the earlier faces of mesh " + mesh.name);
    }
    form.known = true;
    form.hasTextureCoords = hasTex;
    form.hasVNormals = hasNormal;
}

// The corners after the first, in the form that it set: a function for each
// form, in which no corner tests the form again.
template <bool hasTex, bool hasNormal>
LineCursor FaceReader::ReadOtherCorners(LineCursor line, Mesh& mesh, const Face& first)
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

LineCursor FaceReader::ReadFace(LineCursor line, Mesh& mesh, size_t aLineNumber)
{
    lineNumber = aLineNumber;
    Face face;
    bool hasTex;
    bool hasNormal;
    ReadFirstCorner(line, mesh, face, hasTex, hasNormal);
    CheckFaceForm(mesh, hasTex, hasNormal);
    if (hasTex)
    {
        return hasNormal ? ReadOtherCorners<true, true>(line, mesh, face)
                         : ReadOtherCorners<true, false>(line, mesh, face);
    }
    return hasNormal ? ReadOtherCorners<false, true>(line, mesh, face)
                     : ReadOtherCorners<false, false>(line, mesh, face);
}
