// Refuses a face index that addresses no entry of its list, so the passes
// never read outside a list, and a face count beyond the model file's 16-bit
// triangle count, before the passes spend time on a mesh that cannot be
// stored. Most meshes hold no such index: the largest index of each list is
// taken over all faces at once, and only a mesh whose largest index falls
// outside its list is searched for the first face that names it.

#include <algorithm>
#include <array>
#include <cstring>

#include "Passes.hpp"

namespace
{
Refusal FaceIndexLine(const Mesh& mesh, size_t faceIndex, const char* kind, unsigned short index, size_t size)
{
    return "Error: mesh " + mesh.name + ": triangle " + std::to_string(faceIndex) + " names " + kind + " " +
           std::to_string(index) + " of " + std::to_string(size);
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

// The first face index, in face order and by list within a face, that its list does not hold.
Refusal FirstFaceIndexRefusal(const Mesh& mesh)
{
    struct List
    {
        unsigned short (Face::*indices)[3];
        size_t size;
        const char* kind;
        bool present;
    };
    const List lists[] = {
        {&Face::vInd, mesh.vertex.size(), "position", true},
        {&Face::vnInd, mesh.vnormal.size(), "normal", !mesh.vnormal.empty()},
        {&Face::uvInd, mesh.tcoord.size(), "texture coordinate", !mesh.tcoord.empty()},
        {&Face::colInd, mesh.colors.size(), "colour", !mesh.colors.empty()},
        {&Face::vInd, mesh.influences.size(), "influence", !mesh.weights.empty()},
    };
    for (size_t i = 0; i < mesh.face.size(); ++i)
    {
        for (const List& list : lists)
        {
            for (int k = 0; k < 3; ++k)
            {
                const unsigned short index = (mesh.face[i].*list.indices)[k];
                if (list.present && index >= list.size)
                {
                    return FaceIndexLine(mesh, i, list.kind, index, list.size);
                }
            }
        }
    }
    return {};
}
}

Refusal FaceRefusal(const Mesh& mesh)
{
    if (mesh.face.size() > kMaxU16)
    {
        return "Error: mesh " + mesh.name + " has " + std::to_string(mesh.face.size()) +
               " triangles, more than the 65535 a model file holds per mesh";
    }
    return FaceIndicesFit(mesh) ? Refusal() : FirstFaceIndexRefusal(mesh);
}
