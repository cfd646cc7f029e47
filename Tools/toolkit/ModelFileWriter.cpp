// The model file: the header, one record per mesh, and the end byte 100,
// every field little-endian and unpadded. Each mesh is completed by the
// pass order and written at once; the box and the mesh count in the header
// are written last, over the places kept for them.

#include "ModelFileWriter.hpp"

#include <algorithm>
#include <iostream>
#include <limits>
#include <unordered_map>

#include <malloc.h>

#include "OutputFile.hpp"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model file is written straight from little-endian memory");

std::vector<Mesh> gMeshes;

namespace
{
const char* gTrovVersion = "t9";

const size_t kMaxI16 = 32767;
const size_t kMaxU8 = 255;

// The name of one of a mesh's counts, "mesh NAME what"; most files refuse
// none, so the words are made only for a refusal.
struct MeshLabel
{
    const Mesh& mesh;
    const char* what;
};

// Writes the file's little-endian fields and refuses any count or length
// that its field cannot hold, so no count is ever written cut short. Meshes
// are written as they are completed, yet a mesh that cannot be completed is
// reported before any refusal of the writer, so a refusal is kept until the
// last mesh is complete.
class TrovWriter
{
public:
    explicit TrovWriter(OutputFile& out) : file(out) {}

    void Raw(const void* data, size_t size) { file.Write(data, size); }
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

    // `what` names the count in a refusal: a string, or a MeshLabel that is
    // put into words only when a count is refused.
    template <typename What>
    void CountU8(size_t n, const What& what)
    {
        U8(static_cast<unsigned char>(Checked(n, kMaxU8, what)));
    }
    template <typename What>
    void CountU16(size_t n, const What& what)
    {
        U16(static_cast<unsigned short>(Checked(n, kMaxU16, what)));
    }
    template <typename What>
    void CountI16(size_t n, const What& what)
    {
        I16(static_cast<short>(Checked(n, kMaxI16, what)));
    }

    template <typename What>
    void StringU8(const std::string& s, const What& what)
    {
        CountU8(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void StringU16(const std::string& s, const What& what)
    {
        CountU16(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void StringI16(const std::string& s, const What& what)
    {
        CountI16(s.size(), what);
        Raw(s.data(), s.size());
    }
    template <typename What>
    void FloatsI16(const std::vector<float>& values, const What& what)
    {
        CountI16(values.size(), what);
        Raw(values.data(), values.size() * sizeof(float));
    }

    // Keeps the first refusal; the file is never completed after one.
    void Refuse(const std::string& line)
    {
        if (firstRefusal.empty())
        {
            firstRefusal = line;
        }
    }

    // A count known only once what follows it is written: it goes in its
    // place, and its refusal comes before theirs, as if checked first.
    template <typename What>
    void CountU16At(size_t place, size_t n, const What& what)
    {
        if (n > kMaxU16)
        {
            firstRefusal.clear();
        }
        const unsigned short count = static_cast<unsigned short>(Checked(n, kMaxU16, what));
        file.Overwrite(place, &count, sizeof count);
    }

    void FailOnRefusal() const { FailOn(firstRefusal); }

private:
    static std::string Text(const std::string& what) { return what; }
    static std::string Text(const char* what) { return what; }
    static std::string Text(const MeshLabel& what) { return "mesh " + what.mesh.name + " " + what.what; }

    template <typename What>
    size_t Checked(size_t n, size_t limit, const What& what)
    {
        if (n > limit)
        {
            Refuse(BeyondFieldLine(Text(what), n, limit));
        }
        return n;
    }

    OutputFile& file;
    std::string firstRefusal;
};

// The first place in a mesh's `joints` of each joint name, found once per
// mesh: every joint name and every child is looked up.
class JointPlaces
{
public:
    explicit JointPlaces(const std::vector<Joint>& aJoints) : joints(aJoints)
    {
        places.reserve(joints.size());
        for (size_t t = 0; t < joints.size(); ++t)
        {
            places.emplace(joints[t].name, t);
        }
    }

    // The first place whose joint bears `name`, or joints.size().
    size_t Of(const std::string& name) const
    {
        const auto found = places.find(name);
        return found == places.end() ? joints.size() : found->second;
    }

private:
    const std::vector<Joint>& joints;
    std::unordered_map<std::string, size_t> places;
};

void WriteSkin(TrovWriter& w, const Mesh& mesh)
{
    const std::string where = "mesh " + mesh.name;
    w.CountI16(mesh.jointNames.size(), where + " joint names");
    for (const std::string& jointName : mesh.jointNames)
    {
        w.StringI16(jointName, where + " joint name length");
    }
    w.Raw(mesh.processedInfluences.data(), mesh.processedInfluences.size() * sizeof(ProcessedInfluence));
    const JointPlaces places(mesh.joints);
    for (const std::string& jointName : mesh.jointNames)
    {
        const size_t t = places.Of(jointName);
        if (t == mesh.joints.size())
        {
            w.Refuse("Error: skinned mesh " + mesh.name + " names joint " + jointName + ", which its skeleton lacks");
            continue;
        }
        const Joint& joint = mesh.joints[t];
        w.Matrix(joint.invBindMatrix);
        w.Matrix(joint.transform);
        w.CountU16(joint.children.size(), where + " joint " + joint.name + " children");
        for (const Joint& child : joint.children)
        {
            w.CountU16(places.Of(child.name), where + " joint index");
        }
    }
}

void WriteAnimations(TrovWriter& w, const Mesh& mesh)
{
    w.CountI16(mesh.animations.size(), MeshLabel{mesh, "animations"});
    if (mesh.animations.empty())
    {
        return;
    }
    const std::string where = "mesh " + mesh.name + " animation";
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

// The vertices, triangles and face normals go out in one piece each, straight from the mesh's lists.
void WriteMesh(TrovWriter& w, const Mesh& mesh)
{
    w.Vector(mesh.aabbMin);
    w.Vector(mesh.aabbMax);
    w.StringU16(mesh.name, "mesh name length");
    w.CountU16(mesh.interleavedVertices.size(), MeshLabel{mesh, "vertices"});
    w.Raw(mesh.interleavedVertices.data(), mesh.interleavedVertices.size() * sizeof(Vertex));
    w.CountU16(mesh.indices.size(), MeshLabel{mesh, "triangles"});
    w.Raw(mesh.indices.data(), mesh.indices.size() * sizeof(VertexInd));
    w.Raw(mesh.fnormal.data(), mesh.fnormal.size() * sizeof(Vec3));
    w.U8(mesh.morphTarget ? 1 : 0);
    w.CountU8(mesh.morphTargets.size(), MeshLabel{mesh, "morph target names"});
    for (const std::string& target : mesh.morphTargets)
    {
        w.StringU8(target, MeshLabel{mesh, "morph target name length"});
    }
    w.U8(mesh.IsSkinned() ? 1 : 0);
    if (mesh.IsSkinned())
    {
        WriteSkin(w, mesh);
    }
    WriteAnimations(w, mesh);
}

// The output lists of the mesh last written, emptied for the next mesh to
// fill: a mesh of the size of the last one then needs no new blocks for them.
class ReusedLists
{
public:
    void LendTo(Mesh& mesh) { Swap(mesh); }

    void TakeBack(Mesh& mesh)
    {
        Swap(mesh);
        vertices.clear();
        indices.clear();
    }

private:
    void Swap(Mesh& mesh)
    {
        vertices.swap(mesh.interleavedVertices);
        indices.swap(mesh.indices);
    }

    std::vector<Vertex> vertices;
    std::vector<VertexInd> indices;
};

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
            WarnLeftOut(m.name);
        }
    }
    gMeshes.erase(std::remove_if(gMeshes.begin(), gMeshes.end(), [](const Mesh& m) { return m.face.empty(); }),
                  gMeshes.end());
}
}

struct ModelFileWriter::Parts
{
    explicit Parts(const std::string& outFile) : target(outFile), file(target.Descriptor()), w(file) {}

    ModelFileTarget target;
    OutputFile file;
    TrovWriter w;
    ReusedLists lists;
    // The box spans every mesh and the count counts them: both are written
    // in their places once the last mesh is complete.
    size_t boxPlace = 0;
    size_t countPlace = 0;
    size_t meshes = 0;
    Vec3 box[2] = {Vec3(kMaxValue, kMaxValue, kMaxValue), Vec3(-kMaxValue, -kMaxValue, -kMaxValue)};
};

ModelFileWriter::ModelFileWriter(const std::string& aOutFile) : parts(new Parts(aOutFile)), outFile(aOutFile)
{
    Parts& p = *parts;
    p.w.Raw(gTrovVersion, 2);
    p.boxPlace = p.file.Position();
    p.w.Raw(p.box, sizeof p.box);
    p.countPlace = p.file.Position();
    p.w.U16(0);
}

ModelFileWriter::~ModelFileWriter() = default;

Refusal ModelFileWriter::OpenRefusal() const
{
    return parts->target.IsOpen() ? Refusal() : "Couldn't open file for writing!";
}

Refusal ModelFileWriter::Write(Mesh& mesh)
{
    Parts& p = *parts;
    p.lists.LendTo(mesh);
    if (Refusal refusal = Complete(mesh); !refusal.empty())
    {
        return refusal;
    }
    WriteMesh(p.w, mesh);
    p.box[0] = Vec3::Min2(p.box[0], mesh.aabbMin);
    p.box[1] = Vec3::Max2(p.box[1], mesh.aabbMax);
    p.lists.TakeBack(mesh);
    // The next mesh reuses the memory: a page touched for the first time costs more than its use.
    mesh = Mesh();
    ++p.meshes;
    return {};
}

void ModelFileWriter::Finish()
{
    Parts& p = *parts;
    p.w.U8(100);
    p.w.CountU16At(p.countPlace, p.meshes, "meshes");
    p.w.FailOnRefusal();
    p.file.Overwrite(p.boxPlace, p.box, sizeof p.box);
    if (!p.file.Complete() || !p.target.Replace(p.file.Size()))
    {
        Fail("Couldn't write file " + outFile);
    }
    std::cout << "Wrote " << outFile << std::endl;
}

std::string BeyondFieldLine(const std::string& what, size_t n, size_t limit)
{
    return "Error: " + what + ": " + std::to_string(n) + " is more than the model file can hold (at most " +
           std::to_string(limit) + ")";
}

void WarnLeftOut(const std::string& meshName)
{
    std::cout << "Warning: Mesh " << meshName << " has no faces; it is left out." << std::endl;
}

void WriteTrov(const std::string& aOutFile)
{
    ModelFileWriter file(aOutFile);
    FailOn(file.OpenRefusal());
    LeaveOutMeshesWithoutFaces();
    for (Mesh& mesh : gMeshes)
    {
        FailOn(file.Write(mesh));
    }
    file.Finish();
}

void ReuseFreedMemory()
{
    // The largest threshold the allocator takes: blocks below it come from
    // the heap, which is never trimmed, instead of a mapping of their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}
