#ifndef TROVANE_TOOLS_COMMON_HPP
#define TROVANE_TOOLS_COMMON_HPP

// The converters' toolkit: the mesh data model, the passes that complete a
// mesh and the model file writer, compiled into both converter programs.
// This is its one interface; toolkit/ holds its files, one concern each
// (the pass order in toolkit/PassOrder.cpp).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Matrix.hpp"
#include "Vec3.hpp"

struct TexCoord
{
    float u, v;

    TexCoord() : u(0), v(0) {}
    TexCoord(float aU, float aV) : u(aU), v(aV) {}

    TexCoord operator-(const TexCoord& t) const { return TexCoord(u - t.u, v - t.v); }
};

// The skin influences on one position: entry k pairs jointIndices[k] (a place
// in Mesh::jointNames) with the weight Mesh::weights[weightIndices[k]].
struct Influence
{
    std::vector<int> jointIndices;
    std::vector<int> weightIndices;
};

// Four influences of one output vertex as the model file stores them.
struct ProcessedInfluence
{
    float jointIndices[4];
    float weights[4];

    // A vertex without influences is bound wholly to joint 0.
    ProcessedInfluence() : jointIndices{0, 0, 0, 0}, weights{1, 0, 0, 0} {}
};

struct Face
{
    unsigned short vInd[3];
    unsigned short uvInd[3];
    unsigned short vnInd[3];
    unsigned short colInd[3];

    Face() : vInd{0, 0, 0}, uvInd{0, 0, 0}, vnInd{0, 0, 0}, colInd{0, 0, 0} {}
};

struct VertexInd
{
    unsigned short a, b, c;
};

struct Joint
{
    std::vector<Joint> children;
    std::string name;
    Matrix44 transform;
    Matrix44 invBindMatrix;
};

struct Animation
{
    enum Interpolation
    {
        Linear = 0,
        Bezier = 1
    };

    std::vector<float> input;
    std::vector<float> output;
    std::vector<Interpolation> interpolation;
    std::vector<float> inTangents;
    std::vector<float> outTangents;
    std::string name;
    int inputIndex = 0;
    int joint = 0;
    std::string operation;
};

// The 64-byte vertex record of the model file; member order and widths are
// part of the file format.
struct Vertex
{
    Vec3 position;
    TexCoord texCoord;
    Vec3 normal;
    Vec4 tangent;
    Vec4 color;
};

static_assert(sizeof(Vertex) == 64, "Vertex must match the 64-byte file record");
static_assert(sizeof(VertexInd) == 6, "VertexInd must match the 6-byte file record");
static_assert(sizeof(Vec3) == 12, "Vec3 must be three packed floats");
static_assert(sizeof(ProcessedInfluence) == 32, "ProcessedInfluence must match the 32-byte file record");

struct Mesh
{
    std::string name = "unnamed";
    std::vector<Vec3> vertex;
    std::vector<Vec4> tangents;
    std::vector<Vec3> vnormal;
    std::vector<Vec4> colors;
    std::vector<Vec3> fnormal;
    std::vector<TexCoord> tcoord;
    std::vector<Face> face;
    std::vector<Vertex> interleavedVertices;
    std::vector<VertexInd> indices;
    std::vector<Vec3> bitangents;
    std::vector<Vec3> vbitangents;
    Joint skeletonRoot;
    std::vector<Influence> influences;
    std::vector<Influence> interleavedInfluences;
    std::vector<float> weights;
    std::vector<std::string> jointNames;
    std::vector<std::string> jointIdRefs;
    std::vector<Joint> joints;
    Matrix44 bindShapeMatrix;
    std::map<std::string, Animation> animations;
    std::vector<ProcessedInfluence> processedInfluences;
    std::vector<std::string> morphTargets;
    std::vector<float> morphWeights;
    bool morphTarget = false;
    Vec3 aabbMax;
    Vec3 aabbMin;

    void SolveAABB();
    void SolveVertexNormals();
    void Interleave();
    void SolveFaceNormals();
    void SolveFaceTangents();
    void SolveVertexTangents();
    void BuildVertexInfluences();

    bool AlmostEquals(const Vec3& v1, const Vec3& v2) const;
    bool AlmostEquals(const Vec4& v1, const Vec4& v2) const;
    bool AlmostEquals(const TexCoord& t1, const TexCoord& t2) const;

    bool IsSkinned() const { return !skeletonRoot.children.empty(); }
};

extern std::vector<Mesh> gMeshes;

void Take4mostSignificantWeights(const std::vector<float>& weights, Influence& outInfluence);

// Completes every mesh of gMeshes and writes the model file, mesh by mesh,
// leaving the meshes empty. Ends the process with status 1 on input it cannot
// handle, and before completing any mesh when aOutFile cannot be opened for
// writing. An existing file at aOutFile (the file a link there names) is
// replaced only by a complete new one, which keeps its permissions.
void WriteTrov(const std::string& aOutFile);

// Takes each mesh of a reader as soon as it is complete.
using MeshSink = std::function<void(Mesh&)>;

// A sink for a reader that loads every mesh into gMeshes. It ends the run,
// as WriteTrov would, as soon as the meshes are more than a model file can
// count, without reading further.
MeshSink KeepingInMeshes();

// Calls `read` with a sink that completes and writes each mesh it takes, so
// that only one mesh is in memory at a time; the model file, the messages
// and the status are those of reading every mesh into gMeshes and then
// calling WriteTrov: what the passes print waits until `read` returns, and a
// reading error ends the run without it, as do more meshes than a model file
// can count (KeepingInMeshes).
void WriteTrovWhileReading(const std::string& aOutFile, const std::function<void(const MeshSink&)>& read);

// The model file written for an input file: the input path with its last
// three characters replaced by "trov" (a shorter path keeps all of them).
std::string ModelFilePathFor(const std::string& inputPath);

// Makes freed memory stay with the process for the next allocation of its
// size: a converter frees each mesh's buffers before the next mesh needs as
// much, and a page touched for the first time costs far more than its reuse.
void ReuseFreedMemory();

// Ends the run the way every converter error does: one line on standard
// error, any half-written output removed, exit status 1.
[[noreturn]] void Fail(const std::string& line);

// Guards an internal invariant in every build, release included: when it does
// not hold, the run ends through Fail with the line of a failed assertion,
// which names the source file, the line, the function and the condition.
#define TROV_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : FailAssertion(#condition, __FILE__, __LINE__, __PRETTY_FUNCTION__))

[[noreturn]] void FailAssertion(const char* condition, const char* file, int line, const char* function);

#endif
