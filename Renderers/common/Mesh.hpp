#ifndef TROVANE_MESH_HPP
#define TROVANE_MESH_HPP

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Errors.hpp"
#include "Matrix.hpp"
#include "Vec3.hpp"
#include "VertexBuffer.hpp"

class LightImpl;
class MaterialImpl;
class ModelImpl;
class RecordReader;

// One triangle: three indices into its mesh's vertices.
struct Face
{
    unsigned short a = 0;
    unsigned short b = 0;
    unsigned short c = 0;
};

// The 64-byte interleaved vertex of the model file.
struct Vertex
{
    Vec3 position;
    float u = 0;
    float v = 0;
    Vec3 normal;
    Vec4 tangent;
    Vec4 color;
};

static_assert(sizeof(Vertex) == 64, "a vertex is stored as 64 bytes");

// The four joints acting on one vertex and their weights.
struct Influence
{
    float joints[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};
};

// One mesh of a loaded model, read from a mesh record of a model file. Any
// record that is short or inconsistent is refused with CORRUPTED_DATA before
// anything is sized by its counts, and so is every reference within it that
// points nowhere and that no converter writes. What the record holds is read
// once and shared by the copies of the mesh: a model copied from the cache
// copies none of it.
class Mesh
{
public:
    struct Joint
    {
        Matrix44 invBindMatrix;
        Matrix44 transform;
        std::vector<unsigned short> children;
    };

    struct Animation
    {
        std::string name;
        std::vector<float> keyTimes;
        std::vector<float> keyValues;
        // 0 linear, 1 Bezier, as stored.
        std::vector<std::uint8_t> interpolations;
        std::vector<float> inTangents;
        std::vector<float> outTangents;
        short joint = 0;
        std::string operation;
    };

    // From the box through the morph target names; leaves the reader at the
    // skin flag.
    Error::Enum ReadGeometry(RecordReader& reader);
    // Joint names, one influence per vertex read so far, joint records.
    Error::Enum ReadSkin(RecordReader& reader);
    // Leaves the reader at the next mesh record or the end marker.
    Error::Enum ReadAnimations(RecordReader& reader);

    const std::string& Name() const { return Data().name; }
    const std::vector<std::string>& JointNames() const { return Data().jointNames; }
    const std::vector<std::string>& MorphTargetNames() const { return Data().morphTargetNames; }
    bool IsMorphBaseMesh() const { return !Data().morphTargetNames.empty(); }
    bool IsMorphTarget() const { return morphTarget; }
    std::vector<Vec3> GetVertexPositions() const;
    const Vec3& AABBMin() const { return aabbMin; }
    const Vec3& AABBMax() const { return aabbMax; }

    const std::vector<Vertex>& Vertices() const { return Data().vertices; }
    const std::vector<Face>& Faces() const { return Data().faces; }
    const std::vector<Vec3>& FaceNormals() const { return Data().faceNormals; }
    const std::vector<Influence>& Influences() const { return Data().influences; }
    const std::vector<Joint>& Joints() const { return Data().joints; }
    const std::vector<Animation>& Animations() const { return Data().animations; }

    void SetMorphPositions1(const std::vector<Vec3>& positions) { morphPositions1 = positions; }
    void SetMorphPositions2(const std::vector<Vec3>& positions) { morphPositions2 = positions; }
    const std::vector<Vec3>& MorphPositions1() const { return morphPositions1; }
    const std::vector<Vec3>& MorphPositions2() const { return morphPositions2; }

    // Once per mesh, after the model's meshes are read and morph targets paired.
    void GenerateVertexBuffer();
    void Deinit();

    void SetModel(ModelImpl* aModel) { model = aModel; }
    ModelImpl* Model() const { return model; }

    void SetMaterial(MaterialImpl* aMaterial) { material = aMaterial; }
    // The mesh's own material, else the material unit's default one.
    MaterialImpl* Material() const;

    void StartAnimations(int firstKeyFrame, int lastKeyFrame);
    int FirstKeyFrame() const { return firstFrame; }
    int LastKeyFrame() const { return lastFrame; }

    void SetModelMatrix(const Matrix44& matrix) { modelMatrix = matrix; }
    const Matrix44& ModelMatrix() const { return modelMatrix; }

    void ClearLights() { lights.clear(); }
    void AddLight(LightImpl* light) { lights.push_back(light); }
    const std::vector<LightImpl*>& Lights() const { return lights; }

private:
    // The record's lists; the box and the morph target flag, which culling
    // reads, are kept in the mesh itself.
    struct RecordData
    {
        std::string name;
        std::vector<Vertex> vertices;
        std::vector<Face> faces;
        std::vector<Vec3> faceNormals;
        std::vector<std::string> morphTargetNames;

        std::vector<std::string> jointNames;
        std::vector<Influence> influences;
        std::vector<Joint> joints;
        std::vector<Animation> animations;
    };

    // Empty lists for a mesh that has read no record.
    const RecordData& Data() const { return data ? *data : NoData(); }
    static const RecordData& NoData();
    // This mesh's own lists, to read into: copied first when a copy shares them.
    RecordData& OwnData();

    Vec3 aabbMin;
    Vec3 aabbMax;
    bool morphTarget = false;
    std::shared_ptr<RecordData> data;

    std::vector<Vec3> morphPositions1;
    std::vector<Vec3> morphPositions2;
    VertexBuffer vertexBuffer;

    ModelImpl* model = nullptr;
    MaterialImpl* material = nullptr;
    int firstFrame = 0;
    int lastFrame = 0;
    Matrix44 modelMatrix;
    std::vector<LightImpl*> lights;
};

#endif
