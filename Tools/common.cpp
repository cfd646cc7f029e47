#include "common.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model file is written straight from little-endian memory");

std::vector<Mesh> gMeshes;

namespace
{
const char* gTrovVersion = "t9";

const float kMatchDelta = 1e-4f;
const float kDegenerateArea = 1e-5f;
const float kMaxValue = 1e8f;
const size_t kMaxU16 = 65535;
const size_t kMaxI16 = 32767;
const size_t kMaxU8 = 255;

// The temporary model file of the running WriteTrov, removed by Fail.
std::string gPendingOutput;

bool Beyond(float a, float b)
{
    return std::fabs(a - b) > kMatchDelta;
}

unsigned short Slot(const VertexInd& t, int k)
{
    return k == 0 ? t.a : (k == 1 ? t.b : t.c);
}

void SetSlot(VertexInd& t, int k, unsigned short value)
{
    (k == 0 ? t.a : (k == 1 ? t.b : t.c)) = value;
}

Vec3 TriangleNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = Vec3::Cross(b - a, c - a);
    n.Normalize();
    return n;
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

void Fail(const std::string& line)
{
    std::cerr << line << std::endl;
    if (!gPendingOutput.empty())
    {
        std::remove(gPendingOutput.c_str());
    }
    std::exit(1);
}

bool Mesh::AlmostEquals(const Vec3& v1, const Vec3& v2) const
{
    return !Beyond(v1.x, v2.x) && !Beyond(v1.y, v2.y) && !Beyond(v1.z, v2.z);
}

bool Mesh::AlmostEquals(const Vec4& v1, const Vec4& v2) const
{
    return !Beyond(v1.x, v2.x) && !Beyond(v1.y, v2.y) && !Beyond(v1.z, v2.z) && !Beyond(v1.w, v2.w);
}

bool Mesh::AlmostEquals(const TexCoord& t1, const TexCoord& t2) const
{
    return !Beyond(t1.u, t2.u) && !Beyond(t1.v, t2.v);
}

void Mesh::SolveAABB()
{
    aabbMin = Vec3(kMaxValue, kMaxValue, kMaxValue);
    aabbMax = Vec3(-kMaxValue, -kMaxValue, -kMaxValue);
    for (const Vec3& p : vertex)
    {
        if (p.x > kMaxValue || p.y > kMaxValue || p.z > kMaxValue)
        {
            std::cerr << "AABB's max value is too low in file " << "common" << " near line " << 203 << std::endl;
        }
        if (p.x < -kMaxValue || p.y < -kMaxValue || p.z < -kMaxValue)
        {
            std::cerr << "AABB's min value is too high in file " << "common" << " near line " << 208 << std::endl;
        }
        aabbMin = Vec3::Min2(aabbMin, p);
        aabbMax = Vec3::Max2(aabbMax, p);
    }
}

void Mesh::SolveVertexNormals()
{
    // The face normal does not depend on the position, so it is computed once per face.
    std::vector<Vec3> faceNormals;
    faceNormals.reserve(face.size());
    for (Face& f : face)
    {
        for (int k = 0; k < 3; ++k)
        {
            f.vnInd[k] = f.vInd[k];
        }
        faceNormals.push_back(TriangleNormal(vertex[f.vInd[0]], vertex[f.vInd[1]], vertex[f.vInd[2]]));
    }
    for (size_t p = 0; p < vertex.size(); ++p)
    {
        Vec3 n;
        for (size_t f = 0; f < face.size(); ++f)
        {
            if (FaceUses(face[f], p))
            {
                n += faceNormals[f];
            }
        }
        n.Normalize();
        vnormal.push_back(n);
    }
}

void Mesh::Interleave()
{
    for (const Face& f : face)
    {
        VertexInd triangle = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
        {
            Vertex corner;
            corner.position = vertex[f.vInd[k]];
            corner.normal = vnormal[f.vnInd[k]];
            corner.texCoord = tcoord.empty() ? TexCoord(0, 0) : tcoord[f.uvInd[k]];
            corner.color = colors.empty() ? Vec4(0, 0, 0, 1) : colors[f.colInd[k]];

            // Only a vertex that an earlier triangle holds in the same slot can be reused.
            bool found = false;
            for (const VertexInd& earlier : indices)
            {
                const unsigned short candidate = Slot(earlier, k);
                const Vertex& v = interleavedVertices[candidate];
                if (AlmostEquals(v.position, corner.position) && AlmostEquals(v.normal, corner.normal) &&
                    AlmostEquals(v.texCoord, corner.texCoord) && AlmostEquals(v.color, corner.color))
                {
                    SetSlot(triangle, k, candidate);
                    found = true;
                    break;
                }
            }
            if (!found)
            {
                interleavedVertices.push_back(corner);
                SetSlot(triangle, k, static_cast<unsigned short>(interleavedVertices.size() - 1));
                if (!weights.empty())
                {
                    interleavedInfluences.push_back(influences[f.vInd[k]]);
                }
                if (interleavedVertices.size() > kMaxU16)
                {
                    // Stopping at the first vertex too many gives the same verdict sooner.
                    Fail("Error: mesh " + name + " has more than 65535 vertices, more than a model file holds per mesh");
                }
            }
        }
        indices.push_back(triangle);
    }
}

void Mesh::SolveFaceNormals()
{
    fnormal.resize(indices.size());
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const VertexInd& tri = indices[t];
        fnormal[t] = TriangleNormal(interleavedVertices[tri.a].position, interleavedVertices[tri.b].position,
                                    interleavedVertices[tri.c].position);
    }
}

void Mesh::SolveFaceTangents()
{
    if (indices.empty())
    {
        Fail("Error: mesh " + name + " has no triangles (void Mesh::SolveFaceTangents(): !indices.empty())");
    }
    tangents.resize(indices.size());
    bitangents.resize(indices.size());
    bool degenerateFound = false;
    for (size_t t = 0; t < indices.size(); ++t)
    {
        const Vertex& v1 = interleavedVertices[indices[t].a];
        const Vertex& v2 = interleavedVertices[indices[t].b];
        const Vertex& v3 = interleavedVertices[indices[t].c];
        const TexCoord deltaUV1 = v2.texCoord - v1.texCoord;
        const TexCoord deltaUV2 = v3.texCoord - v1.texCoord;
        const float area = deltaUV1.u * deltaUV2.v - deltaUV1.v * deltaUV2.u;

        Vec3 tangent;
        Vec3 bitangent;
        if (std::fabs(area) > kDegenerateArea)
        {
            const Vec3 deltaP1 = v2.position - v1.position;
            const Vec3 deltaP2 = v3.position - v1.position;
            tangent = (deltaP1 * deltaUV2.v - deltaP2 * deltaUV1.v) / area;
            bitangent = (deltaP2 * deltaUV1.u - deltaP1 * deltaUV2.u) / area;
        }
        else
        {
            degenerateFound = true;
        }
        tangents[t] = Vec4(tangent.x, tangent.y, tangent.z, 0);
        bitangents[t] = bitangent;
    }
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
        Fail("Error: mesh " + name + " has no triangles (void Mesh::SolveVertexTangents(): !tangents.empty())");
    }
    for (Vertex& v : interleavedVertices)
    {
        v.tangent = Vec4(0, 0, 0, 0);
    }
    vbitangents.resize(interleavedVertices.size());
    for (size_t v = 0; v < interleavedVertices.size(); ++v)
    {
        Vec4 tangent(0, 0, 0, 0);
        Vec3 bitangent;
        for (size_t t = 0; t < indices.size(); ++t)
        {
            if (TriangleUses(indices[t], v))
            {
                tangent += tangents[t];
                bitangent += bitangents[t];
            }
        }
        interleavedVertices[v].tangent = tangent;
        vbitangents[v] = bitangent;
    }
    for (size_t v = 0; v < interleavedVertices.size(); ++v)
    {
        Vertex& vert = interleavedVertices[v];
        const Vec4 normal4(vert.normal.x, vert.normal.y, vert.normal.z, 0);
        vert.tangent -= normal4 * normal4.Dot(vert.tangent);
        vert.tangent.Normalize();
        const Vec3 cp = Vec3::Cross(vert.normal, Vec3(vert.tangent.x, vert.tangent.y, vert.tangent.z));
        vert.tangent.w = Vec3::Dot(cp, vbitangents[v]) >= 0 ? 1.0f : -1.0f;
    }
}

void Take4mostSignificantWeights(const std::vector<float>& weights, Influence& outInfluence)
{
    assert(!weights.empty());
    const size_t count = outInfluence.weightIndices.size();
    std::vector<float> iWeights;
    iWeights.reserve(count);
    for (int w : outInfluence.weightIndices)
    {
        iWeights.push_back(weights[w]);
    }
    // A stable sort stays inside the list even when a NaN weight breaks the ordering.
    std::stable_sort(iWeights.begin(), iWeights.end());
    std::reverse(iWeights.begin(), iWeights.end());

    std::vector<int> newWeightIndices;
    std::vector<int> newJointIndices;
    std::vector<bool> taken(count, false);
    for (size_t w = 0; w < 4 && w < count; ++w)
    {
        for (size_t e = 0; e < count; ++e)
        {
            if (!taken[e] && weights[outInfluence.weightIndices[e]] == iWeights[w])
            {
                newWeightIndices.push_back(outInfluence.weightIndices[e]);
                newJointIndices.push_back(outInfluence.jointIndices[e]);
                taken[e] = true;
                break;
            }
        }
    }
    outInfluence.weightIndices = newWeightIndices;
    outInfluence.jointIndices = newJointIndices;
}

namespace
{
bool InfluencesFitWeights(const Mesh& mesh)
{
    if (mesh.interleavedInfluences.size() != mesh.interleavedVertices.size())
    {
        return false;
    }
    for (const Influence& influence : mesh.interleavedInfluences)
    {
        if (influence.weightIndices.size() != influence.jointIndices.size() || influence.weightIndices.size() > 4)
        {
            return false;
        }
        for (int w : influence.weightIndices)
        {
            if (w < 0 || static_cast<size_t>(w) >= mesh.weights.size())
            {
                return false;
            }
        }
    }
    return true;
}
}

void Mesh::BuildVertexInfluences()
{
    assert(!interleavedVertices.empty());
    if (!InfluencesFitWeights(*this))
    {
        Fail("Error: skinned mesh " + name + " has vertex influences that do not match its weights");
    }
    processedInfluences.resize(interleavedVertices.size());
    for (size_t i = 0; i < interleavedVertices.size(); ++i)
    {
        const Influence& influence = interleavedInfluences[i];
        for (size_t j = 0; j < influence.jointIndices.size(); ++j)
        {
            processedInfluences[i].jointIndices[j] = static_cast<float>(influence.jointIndices[j]);
            processedInfluences[i].weights[j] = weights[influence.weightIndices[j]];
        }
    }
}

namespace
{
// Refuses a face index that addresses no entry of its list, so the passes
// never read outside a list. A face count beyond the 16-bit triangle count is
// refused here too, before the passes spend time on a mesh that cannot be stored.
void CheckFaces(const Mesh& mesh)
{
    if (mesh.face.size() > kMaxU16)
    {
        Fail("Error: mesh " + mesh.name + " has " + std::to_string(mesh.face.size()) +
             " triangles, more than the 65535 a model file holds per mesh");
    }
    auto check = [&mesh](const unsigned short* ind, size_t size, const char* kind, size_t faceIndex) {
        for (int k = 0; k < 3; ++k)
        {
            if (ind[k] >= size)
            {
                Fail("Error: mesh " + mesh.name + ": triangle " + std::to_string(faceIndex) + " names " + kind +
                     " " + std::to_string(ind[k]) + " of " + std::to_string(size));
            }
        }
    };
    for (size_t i = 0; i < mesh.face.size(); ++i)
    {
        const Face& f = mesh.face[i];
        check(f.vInd, mesh.vertex.size(), "position", i);
        if (!mesh.vnormal.empty())
        {
            check(f.vnInd, mesh.vnormal.size(), "normal", i);
        }
        if (!mesh.tcoord.empty())
        {
            check(f.uvInd, mesh.tcoord.size(), "texture coordinate", i);
        }
        if (!mesh.colors.empty())
        {
            check(f.colInd, mesh.colors.size(), "colour", i);
        }
        if (!mesh.weights.empty())
        {
            check(f.vInd, mesh.influences.size(), "influence", i);
        }
    }
}

void Complete(Mesh& mesh)
{
    CheckFaces(mesh);
    mesh.SolveAABB();
    if (mesh.vnormal.empty())
    {
        mesh.SolveVertexNormals();
    }
    mesh.Interleave();
    if (mesh.IsSkinned())
    {
        if (mesh.indices.empty())
        {
            Fail("Error: skinned mesh " + mesh.name + " has no triangles");
        }
        mesh.BuildVertexInfluences();
    }
    mesh.SolveFaceNormals();
    mesh.SolveFaceTangents();
    mesh.SolveVertexTangents();
}

// Faceless groups are common in real exports (vertex-only groups, "o name"
// followed by "g default"); they are dropped as long as something remains.
void LeaveOutMeshesWithoutFaces()
{
    const bool anyFaces = std::any_of(gMeshes.begin(), gMeshes.end(), [](const Mesh& m) { return !m.face.empty(); });
    if (!anyFaces)
    {
        return;
    }
    for (const Mesh& m : gMeshes)
    {
        if (m.face.empty())
        {
            std::cout << "Warning: Mesh " << m.name << " has no faces; it is left out." << std::endl;
        }
    }
    gMeshes.erase(std::remove_if(gMeshes.begin(), gMeshes.end(), [](const Mesh& m) { return m.face.empty(); }),
                  gMeshes.end());
}

// Writes the file's little-endian fields and refuses any count or length
// that its field cannot hold, so no count is ever written cut short.
class TrovWriter
{
public:
    explicit TrovWriter(std::ofstream& out) : ofs(out) {}

    void Raw(const void* data, size_t size) { ofs.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)); }
    void U8(unsigned char v) { Raw(&v, 1); }
    void U16(unsigned short v) { Raw(&v, 2); }
    void I16(short v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    void Vector(const Vec3& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Matrix(const Matrix44& m)
    {
        for (float e : m.m)
        {
            F32(e);
        }
    }

    void CountU8(size_t n, const std::string& what) { U8(static_cast<unsigned char>(Checked(n, kMaxU8, what))); }
    void CountU16(size_t n, const std::string& what) { U16(static_cast<unsigned short>(Checked(n, kMaxU16, what))); }
    void CountI16(size_t n, const std::string& what) { I16(static_cast<short>(Checked(n, kMaxI16, what))); }

    void StringU8(const std::string& s, const std::string& what)
    {
        CountU8(s.size(), what);
        Raw(s.data(), s.size());
    }
    void StringU16(const std::string& s, const std::string& what)
    {
        CountU16(s.size(), what);
        Raw(s.data(), s.size());
    }
    void StringI16(const std::string& s, const std::string& what)
    {
        CountI16(s.size(), what);
        Raw(s.data(), s.size());
    }
    void FloatsI16(const std::vector<float>& values, const std::string& what)
    {
        CountI16(values.size(), what);
        Raw(values.data(), values.size() * sizeof(float));
    }

private:
    static size_t Checked(size_t n, size_t limit, const std::string& what)
    {
        if (n > limit)
        {
            Fail("Error: " + what + ": " + std::to_string(n) + " is more than the model file can hold (at most " +
                 std::to_string(limit) + ")");
        }
        return n;
    }

    std::ofstream& ofs;
};

// The first place in `joints` whose joint bears `name`, or joints.size().
size_t FindJoint(const std::vector<Joint>& joints, const std::string& name)
{
    size_t t = 0;
    while (t < joints.size() && joints[t].name != name)
    {
        ++t;
    }
    return t;
}

void WriteSkin(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.CountI16(mesh.jointNames.size(), where + " joint names");
    for (const std::string& jointName : mesh.jointNames)
    {
        w.StringI16(jointName, where + " joint name length");
    }
    w.Raw(mesh.processedInfluences.data(), mesh.processedInfluences.size() * sizeof(ProcessedInfluence));
    for (const std::string& jointName : mesh.jointNames)
    {
        const size_t t = FindJoint(mesh.joints, jointName);
        if (t == mesh.joints.size())
        {
            Fail("Error: skinned mesh " + mesh.name + " names joint " + jointName + ", which its skeleton lacks");
        }
        const Joint& joint = mesh.joints[t];
        w.Matrix(joint.invBindMatrix);
        w.Matrix(joint.transform);
        w.CountU16(joint.children.size(), where + " joint " + joint.name + " children");
        for (const Joint& child : joint.children)
        {
            w.CountU16(FindJoint(mesh.joints, child.name), where + " joint index");
        }
    }
}
}

namespace
{
void WriteAnimations(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name + " animation";
    w.CountI16(mesh.animations.size(), "mesh " + mesh.name + " animations");
    for (const auto& entry : mesh.animations)
    {
        const Animation& a = entry.second;
        w.StringI16(a.name, where + " name length");
        w.FloatsI16(a.input, where + " " + a.name + " key times");
        w.FloatsI16(a.output, where + " " + a.name + " key values");
        w.CountI16(a.interpolation.size(), where + " " + a.name + " interpolations");
        for (Animation::Interpolation i : a.interpolation)
        {
            w.U8(static_cast<unsigned char>(i));
        }
        w.FloatsI16(a.inTangents, where + " " + a.name + " in tangents");
        w.FloatsI16(a.outTangents, where + " " + a.name + " out tangents");
        w.I16(static_cast<short>(a.joint & 0xFFFF));
        w.StringI16(a.operation, where + " " + a.name + " operation length");
    }
}

void WriteMesh(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.Vector(mesh.aabbMin);
    w.Vector(mesh.aabbMax);
    w.StringU16(mesh.name, "mesh name length");
    w.CountU16(mesh.interleavedVertices.size(), where + " vertices");
    w.Raw(mesh.interleavedVertices.data(), mesh.interleavedVertices.size() * sizeof(Vertex));
    w.CountU16(mesh.indices.size(), where + " triangles");
    w.Raw(mesh.indices.data(), mesh.indices.size() * sizeof(VertexInd));
    w.Raw(mesh.fnormal.data(), mesh.fnormal.size() * sizeof(Vec3));
    w.U8(mesh.morphTarget ? 1 : 0);
    w.CountU8(mesh.morphTargets.size(), where + " morph target names");
    for (const std::string& target : mesh.morphTargets)
    {
        w.StringU8(target, where + " morph target name length");
    }
    w.U8(mesh.IsSkinned() ? 1 : 0);
    if (mesh.IsSkinned())
    {
        WriteSkin(w, mesh);
    }
    WriteAnimations(w, mesh);
}

// Creates an empty temporary file beside aOutFile with the permissions a
// newly created file would get; returns its path, or "" when it cannot be made.
std::string CreateTemporaryBeside(const std::string& aOutFile)
{
    std::string path = aOutFile + ".XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
    {
        return "";
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return path;
}
}

void WriteTrov(const std::string& aOutFile)
{
    const std::string temporary = CreateTemporaryBeside(aOutFile);
    if (temporary.empty())
    {
        Fail("Couldn't open file for writing!");
    }
    gPendingOutput = temporary;
    std::ofstream ofs(temporary, std::ios::binary | std::ios::trunc);
    if (!ofs.is_open())
    {
        Fail("Couldn't open file for writing!");
    }

    LeaveOutMeshesWithoutFaces();
    for (Mesh& mesh : gMeshes)
    {
        Complete(mesh);
    }

    Vec3 boxMin(kMaxValue, kMaxValue, kMaxValue);
    Vec3 boxMax(-kMaxValue, -kMaxValue, -kMaxValue);
    for (const Mesh& mesh : gMeshes)
    {
        boxMin = Vec3::Min2(boxMin, mesh.aabbMin);
        boxMax = Vec3::Max2(boxMax, mesh.aabbMax);
    }

    TrovWriter w(ofs);
    w.Raw(gTrovVersion, 2);
    w.Vector(boxMin);
    w.Vector(boxMax);
    w.CountU16(gMeshes.size(), "meshes");
    for (const Mesh& mesh : gMeshes)
    {
        WriteMesh(w, mesh);
    }
    w.U8(100);

    ofs.close();
    if (ofs.fail() || std::rename(temporary.c_str(), aOutFile.c_str()) != 0)
    {
        Fail("Couldn't write file " + aOutFile);
    }
    gPendingOutput.clear();
    std::cout << "Wrote " << aOutFile << std::endl;
}
