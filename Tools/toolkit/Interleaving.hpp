#ifndef TROVANE_TOOLS_TOOLKIT_INTERLEAVING_HPP
#define TROVANE_TOOLS_TOOLKIT_INTERLEAVING_HPP

// What the interleaving (Interleave.cpp) shares with its grid of crowded
// vertices (CrowdedVertices.cpp): the matching of a corner and a vertex, and
// the grid's interface.

#include <cmath>
#include <memory>
#include <vector>

#include "common.hpp"

// Attributes more than this apart tell two vertices apart.
const float kMatchDelta = 1e-4f;

// A difference of exactly the tolerance, or a NaN difference, is not beyond it.
inline bool Beyond(float a, float b)
{
    return std::fabs(a - b) > kMatchDelta;
}

// Mesh::AlmostEquals on each attribute of a vertex and a corner; the
// position and the normal tell most vertices apart.
inline bool Matches(const Vertex& v, const Vertex& c)
{
    return !Beyond(v.position.x, c.position.x) && !Beyond(v.position.y, c.position.y) &&
           !Beyond(v.position.z, c.position.z) && !Beyond(v.normal.x, c.normal.x) &&
           !Beyond(v.normal.y, c.normal.y) && !Beyond(v.normal.z, c.normal.z) &&
           !Beyond(v.texCoord.u, c.texCoord.u) && !Beyond(v.texCoord.v, c.texCoord.v) &&
           !Beyond(v.color.x, c.color.x) && !Beyond(v.color.y, c.color.y) && !Beyond(v.color.z, c.color.z) &&
           !Beyond(v.color.w, c.color.w);
}

// The end of a chain of vertices: no vertex has this number, since a mesh holds at most 65535.
const unsigned short kEnd = 0xFFFF;

// Which positions no other position lies near: 1 for those with no other
// position in a cell within their reach on the grid over positions. Only
// the vertices made from a lonely position can match its corners. A NaN
// position matches any other, so a mesh with one has no lonely position.
std::vector<unsigned char> LonelyPositions(const std::vector<Vec3>& positions);

// The vertices of crowded positions, on a grid over all their attributes,
// where a corner meets only vertices near it in every attribute: coincident
// positions with other attributes are not compared with each other, and
// neither are positions that differ within the tolerance.
class CrowdedVertices
{
public:
    explicit CrowdedVertices(const Mesh& mesh);
    ~CrowdedVertices();
    CrowdedVertices(const CrowdedVertices&) = delete;
    CrowdedVertices& operator=(const CrowdedVertices&) = delete;

    // The lowest-numbered vertex of the slot that matches the corner, -1 when none does.
    int Find(int slot, const Vertex& corner);

    // Adds the vertex made from the corner that Find was given last.
    void AddLastFound(int slot, unsigned short vertex);

    // Adds a vertex of the mesh that was made for the slot.
    void Add(int slot, unsigned short vertex);

private:
    class Grids;
    std::unique_ptr<Grids> grids;
};

#endif
