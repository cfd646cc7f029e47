/*
 * Computes vertex normals, an indexed list of interleaved vertices and vertex tangents for a mesh
 * by direct search. The passes share the Mesh: interleaving reads the vnormal and vnInd that the
 * normal pass can supply, and the tangent pass relies on the indices and interleavedVertices that
 * interleaving builds. Sums run in ascending face or triangle order, which is part of the result
 * because float addition depends on order.
 */
#include "LiteralPasses.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

float DefaultNaN()
{
    const uint32_t bits = 0xFFC00000;
    float nan;
    // Copies the bit pattern; an assignment would convert the integer's value instead.
    std::memcpy(&nan, &bits, sizeof nan);
    return nan;
}

Vec3 WithDefaultNaN(const Vec3& v)
{
    auto of = [](float f) { return std::isnan(f) ? DefaultNaN() : f; };
    return Vec3(of(v.x), of(v.y), of(v.z));
}

namespace
{
const size_t kMaxVertices = 65535;

unsigned short Slot(const VertexInd& t, int k)
{
    return k == 0 ? t.a : (k == 1 ? t.b : t.c);
}

void SetSlot(VertexInd& t, int k, unsigned short value)
{
    (k == 0 ? t.a : (k == 1 ? t.b : t.c)) = value;
}

// Normalized before it is summed, so a large face weighs no more than a small one at a shared
// vertex.
Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = Vec3::Cross(b - a, c - a);
    n.Normalize();
    return WithDefaultNaN(n);
}

bool FaceUses(const Face& f, size_t p)
{
    return f.vInd[0] == p || f.vInd[1] == p || f.vInd[2] == p;
}

bool TriangleUses(const VertexInd& t, size_t v)
{
    return t.a == v || t.b == v || t.c == v;
}
}

// Gives each position one normal, so the normal indices equal the position indices. vnormal must
// be empty on entry, because the normals are appended.
void LiteralSolveVertexNormals(Mesh& mesh)
{
    std::vector<Vec3> faceNormals;
    for (Face& f : mesh.face)
    {
        for (int k = 0; k < 3; ++k)
        {
            f.vnInd[k] = f.vInd[k];
        }
        faceNormals.push_back(TriangleNormal(mesh.vertex[f.vInd[0]], mesh.vertex[f.vInd[1]], mesh.vertex[f.vInd[2]]));
    }
    for (size_t p = 0; p < mesh.vertex.size(); ++p)
    {
        Vec3 n;
        for (size_t f = 0; f < mesh.face.size(); ++f)
        {
            // A face that names p at two corners still adds its normal once.
            if (FaceUses(mesh.face[f], p))
            {
                n += faceNormals[f];
            }
        }
        n.Normalize();
        mesh.vnormal.push_back(n);
    }
}

void LiteralInterleave(Mesh& mesh)
{
    for (const Face& f : mesh.face)
    {
        VertexInd triangle = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            Vertex corner;
            corner.position = mesh.vertex[f.vInd[k]];
            corner.normal = mesh.vnormal[f.vnInd[k]];
            corner.texCoord = mesh.tcoord.empty() ? TexCoord(0, 0) : mesh.tcoord[f.uvInd[k]];
            corner.color = mesh.colors.empty() ? Vec4(0, 0, 0, 1) : mesh.colors[f.colInd[k]];

            bool found = false;
            // Corner k is compared with corner k of earlier triangles and no other slot. A quad
            // split into (a, b, c) and (c, d, a) with distinct corners therefore gives six
            // vertices, not four. The first match wins, and as the comparison has a tolerance, the
            // scan order can decide which vertex is shared.
            for (const VertexInd& earlier : mesh.indices)
            {
                const unsigned short candidate = Slot(earlier, k);
                const Vertex& v = mesh.interleavedVertices[candidate];
                if (mesh.AlmostEquals(v.position, corner.position) && mesh.AlmostEquals(v.normal, corner.normal) &&
                    mesh.AlmostEquals(v.texCoord, corner.texCoord) && mesh.AlmostEquals(v.color, corner.color))
                {
                    SetSlot(triangle, k, candidate);
                    found = true;
                    break;
                }
            }
            if (!found)
            {
                mesh.interleavedVertices.push_back(corner);
                SetSlot(triangle, k, static_cast<unsigned short>(mesh.interleavedVertices.size() - 1));
                if (!mesh.weights.empty())
                {
                    // Influences belong to positions, hence vInd; pushing one per new vertex keeps
                    // the list parallel to interleavedVertices.
                    mesh.interleavedInfluences.push_back(mesh.influences[f.vInd[k]]);
                }
                // Tested after the push: the 65536th vertex still gets the index 65535, which
                // fits, and is then refused.
                if (mesh.interleavedVertices.size() > kMaxVertices)
                {
                    Fail("Error: mesh " + mesh.name + " has more than 65535 vertices, more than a model file holds per mesh");
                }
            }
        }
        mesh.indices.push_back(triangle);
    }
}

// Expects tangents and bitangents to hold one entry per triangle, in the order of mesh.indices.
void LiteralSolveVertexTangents(Mesh& mesh)
{
    if (mesh.tangents.empty())
    {
        Fail("Error: mesh " + mesh.name + " has no triangles (void Mesh::SolveVertexTangents(): !tangents.empty())");
    }
    for (Vertex& v : mesh.interleavedVertices)
    {
        v.tangent = Vec4(0, 0, 0, 0);
    }
    mesh.vbitangents.resize(mesh.interleavedVertices.size());
    for (size_t v = 0; v < mesh.interleavedVertices.size(); ++v)
    {
        Vec4 tangent(0, 0, 0, 0);
        Vec3 bitangent;
        for (size_t t = 0; t < mesh.indices.size(); ++t)
        {
            if (TriangleUses(mesh.indices[t], v))
            {
                tangent += mesh.tangents[t];
                bitangent += mesh.bitangents[t];
            }
        }
        mesh.interleavedVertices[v].tangent = tangent;
        mesh.vbitangents[v] = bitangent;
    }
    for (size_t v = 0; v < mesh.interleavedVertices.size(); ++v)
    {
        Vertex& vert = mesh.interleavedVertices[v];
        const Vec4 normal4(vert.normal.x, vert.normal.y, vert.normal.z, 0);
        // Removes the part along the normal, which must have unit length: normal (0, 0, 1) and
        // tangent (1, 0, 1) leave (1, 0, 0). The zero w of normal4 keeps the tangent's w out of
        // this step.
        vert.tangent -= normal4 * normal4.Dot(vert.tangent);
        vert.tangent.Normalize();
        const Vec3 tangent = WithDefaultNaN(Vec3(vert.tangent.x, vert.tangent.y, vert.tangent.z));
        vert.tangent = Vec4(tangent.x, tangent.y, tangent.z, vert.tangent.w);
        const Vec3 cp = Vec3::Cross(vert.normal, tangent);
        // w is the side of cross(normal, tangent) on which the summed bitangent lies. A dot
        // product of 0 gives 1, and NaN gives -1 because the comparison is false.
        vert.tangent.w = Vec3::Dot(cp, mesh.vbitangents[v]) >= 0 ? 1.0f : -1.0f;
    }
}
