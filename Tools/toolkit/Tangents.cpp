// Tangents for normal mapping: one tangent and bitangent per output
// triangle from its positions and texture coordinates, then per vertex the
// sums of its triangles', made perpendicular to the vertex normal, with the
// handedness in w. Each triangle adds to its vertices in triangle order:
// the same sums, in the same order, as every vertex visiting every triangle.

#include <atomic>
#include <iostream>

#include "Geometry.hpp"
#include "InParallel.hpp"
#include "Passes.hpp"

namespace
{
// A texture mapping whose area is no larger gives a triangle no tangent.
const float kDegenerateArea = 1e-5f;

std::string NoTrianglesLine(const Mesh& mesh, const char* pass, const char* condition)
{
    return "Error: mesh " + mesh.name + " has no triangles (" + pass + ": " + condition + ")";
}
}

Refusal FaceTangentsRefusal(const Mesh& mesh)
{
    return mesh.indices.empty() ? NoTrianglesLine(mesh, "void Mesh::SolveFaceTangents()", "!indices.empty()")
                                : Refusal();
}

void Mesh::SolveFaceTangents()
{
    FailOn(FaceTangentsRefusal(*this));
    tangents.resize(indices.size());
    bitangents.resize(indices.size());
    std::atomic<bool> degenerateFound{false};
    InRanges(indices.size(), [this, &degenerateFound](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t)
        {
            const Vertex& v1 = interleavedVertices[indices[t].a];
            const Vertex& v2 = interleavedVertices[indices[t].b];
            const Vertex& v3 = interleavedVertices[indices[t].c];
            const TexCoord deltaUV1 = v2.texCoord - v1.texCoord;
            const TexCoord deltaUV2 = v3.texCoord - v1.texCoord;
            const float area = deltaUV1.u * deltaUV2.v - deltaUV1.v * deltaUV2.u;
            Vec3 tangent;
            Vec3 bitangent;
            // A NaN area counts as degenerate too.
            if (std::fabs(area) > kDegenerateArea)
            {
                const Vec3 deltaP1 = v2.position - v1.position;
                const Vec3 deltaP2 = v3.position - v1.position;
                tangent = WithDefaultNaN((deltaP1 * deltaUV2.v - deltaP2 * deltaUV1.v) / area);
                bitangent = WithDefaultNaN((deltaP2 * deltaUV1.u - deltaP1 * deltaUV2.u) / area);
            }
            else
            {
                degenerateFound = true;
            }
            tangents[t] = Vec4(tangent.x, tangent.y, tangent.z, 0);
            bitangents[t] = bitangent;
        }
    });
    if (degenerateFound)
    {
        std::cout << std::endl
                  << "Warning: Degenerate UV map in mesh " << name << ".  Author needs to separate texture points."
                  << std::endl;
    }
}

void Mesh::SolveVertexTangents()
{
    if (tangents.empty())
    {
        Fail(NoTrianglesLine(*this, "void Mesh::SolveVertexTangents()", "!tangents.empty()"));
    }
    // The tangent sums are kept apart from the 64-byte vertex records, three
    // floats to a vertex: adding to them touches a fifth of the memory.
    std::vector<Vec3> tangentSums(interleavedVertices.size());
    vbitangents.clear();
    vbitangents.resize(interleavedVertices.size());
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const Vec3 tangent(tangents[t].x, tangents[t].y, tangents[t].z);
        const Vec3 bitangent = bitangents[t];
        ForEachDistinct(indices[t].a, indices[t].b, indices[t].c, [&](unsigned short v) {
            tangentSums[v] += tangent;
            vbitangents[v] += bitangent;
        });
    }
    InRanges(interleavedVertices.size(), [this, &tangentSums](size_t begin, size_t end) {
        for (size_t v = begin; v < end; ++v)
        {
            Vertex& vertex = interleavedVertices[v];
            // Gram-Schmidt with Vec4's four-term dot product, whose w terms are 0.
            const Vec4 normal4(vertex.normal.x, vertex.normal.y, vertex.normal.z, 0);
            Vec4 sum(tangentSums[v].x, tangentSums[v].y, tangentSums[v].z, 0);
            sum -= normal4 * normal4.Dot(sum);
            sum.Normalize();
            const Vec3 tangent = WithDefaultNaN(Vec3(sum.x, sum.y, sum.z));
            const Vec3 cp = Vec3::Cross(vertex.normal, tangent);
            vertex.tangent =
                Vec4(tangent.x, tangent.y, tangent.z, Vec3::Dot(cp, vbitangents[v]) >= 0 ? 1.0f : -1.0f);
        }
    });
}
