// The bounding box of a mesh's positions, the vertex normals of a mesh
// whose input has none, and the face normals of its output triangles.
// Normals are plain sums of unit face normals, added in face order, so
// each face adds to its positions as it comes instead of every position
// visiting every face.

#include <iostream>

#include "Geometry.hpp"
#include "InParallel.hpp"
#include "Passes.hpp"

namespace
{
// The lines name a source file and line that are the system's own text,
// not this file's: they stay as they are whatever file writes them.
void WarnBeyondBound(const Vec3& p)
{
    if (p.x > kMaxValue || p.y > kMaxValue || p.z > kMaxValue)
    {
        std::cerr << "AABB's max value is too low in file common near line 203" << std::endl;
    }
    if (p.x < -kMaxValue || p.y < -kMaxValue || p.z < -kMaxValue)
    {
        std::cerr << "AABB's min value is too high in file common near line 208" << std::endl;
    }
}
}

void Mesh::SolveAABB()
{
    aabbMin = Vec3(kMaxValue, kMaxValue, kMaxValue);
    aabbMax = Vec3(-kMaxValue, -kMaxValue, -kMaxValue);
    for (const Vec3& p : vertex)
    {
        aabbMin = Vec3::Min2(aabbMin, p);
        aabbMax = Vec3::Max2(aabbMax, p);
    }
    // The box takes in every position beyond the bound, so it tells whether any lines are due.
    if (aabbMin.x < -kMaxValue || aabbMin.y < -kMaxValue || aabbMin.z < -kMaxValue || aabbMax.x > kMaxValue ||
        aabbMax.y > kMaxValue || aabbMax.z > kMaxValue)
    {
        for (const Vec3& p : vertex)
        {
            WarnBeyondBound(p);
        }
    }
}

void Mesh::SolveVertexNormals()
{
    // The sums are made in place of the normals they become.
    const size_t first = vnormal.size();
    vnormal.resize(first + vertex.size());
    Vec3* const sums = vnormal.data() + first;
    for (Face& f : face)
    {
        for (int k = 0; k < 3; ++k)
        {
            f.vnInd[k] = f.vInd[k];
        }
        const Vec3 n = TriangleNormal(vertex[f.vInd[0]], vertex[f.vInd[1]], vertex[f.vInd[2]]);
        ForEachDistinct(f.vInd[0], f.vInd[1], f.vInd[2], [sums, &n](unsigned short p) { sums[p] += n; });
    }
    for (size_t p = 0; p < vertex.size(); ++p)
    {
        sums[p].Normalize();
    }
}

void Mesh::SolveFaceNormals()
{
    fnormal.resize(indices.size());
    InRanges(indices.size(), [this](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t)
        {
            const VertexInd& i = indices[t];
            fnormal[t] = TriangleNormal(interleavedVertices[i.a].position, interleavedVertices[i.b].position,
                                        interleavedVertices[i.c].position);
        }
    });
}
