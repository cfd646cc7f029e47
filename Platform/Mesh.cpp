#include "Mesh.hpp"

#include "LittleEndian.hpp"
#include "RecordReader.hpp"

namespace
{
using namespace ModelFileLayout;

// Shared by all meshes and not owned here; it stays null until SetDefaultMaterial is called.
MaterialImpl* defaultMaterial = nullptr;

Vertex DecodeVertex(const std::uint8_t* bytes)
{
    float f[16];
    for (float& value : f)
    {
        value = LittleEndian::FloatAt(bytes);
        bytes += 4;
    }
    Vertex vertex;
    vertex.position = Vec3(f[0], f[1], f[2]);
    vertex.u = f[3];
    vertex.v = f[4];
    vertex.normal = Vec3(f[5], f[6], f[7]);
    vertex.tangent = Vec4(f[8], f[9], f[10], f[11]);
    vertex.color = Vec4(f[12], f[13], f[14], f[15]);
    return vertex;
}

Influence DecodeInfluence(const std::uint8_t* bytes)
{
    Influence influence;
    for (float& joint : influence.joints)
    {
        joint = LittleEndian::FloatAt(bytes);
        bytes += 4;
    }
    for (float& weight : influence.weights)
    {
        weight = LittleEndian::FloatAt(bytes);
        bytes += 4;
    }
    return influence;
}

Mesh::Joint ReadJoint(RecordReader& reader)
{
    Mesh::Joint joint;
    joint.invBindMatrix = reader.ReadMatrix();
    joint.transform = reader.ReadMatrix();
    // The child count follows both matrices, and each child takes two bytes, hence the element
    // size passed here.
    joint.children.resize(reader.CountU16(2));
    for (unsigned short& child : joint.children)
    {
        child = reader.ReadU16();
    }
    return joint;
}

Mesh::Animation ReadAnimation(RecordReader& reader)
{
    Mesh::Animation animation;
    // These reads follow the stored field order. Each array carries its own count, and their
    // lengths are not compared with one another.
    animation.name = reader.ReadStringI16();
    animation.keyTimes = reader.ReadFloatsI16();
    animation.keyValues = reader.ReadFloatsI16();
    animation.interpolations = reader.ReadBytesI16();
    animation.inTangents = reader.ReadFloatsI16();
    animation.outTangents = reader.ReadFloatsI16();
    animation.joint = reader.ReadI16();
    animation.operation = reader.ReadStringI16();
    return animation;
}
}

const Mesh::RecordData& Mesh::NoData()
{
    static const RecordData none;
    return none;
}

Mesh::RecordData& Mesh::OwnData()
{
    if (data == nullptr || data.use_count() > 1)
    {
        data = std::make_shared<RecordData>(Data());
    }
    return *data;
}

Error::Enum Mesh::ReadGeometry(RecordReader& reader)
{
    RecordData& own = OwnData();
    aabbMin = reader.ReadVec3();
    aabbMax = reader.ReadVec3();
    own.name = reader.ReadStringU16();

    const std::size_t vertexCount = reader.CountU16(kVertexBytes);
    own.vertices.clear();
    own.vertices.reserve(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        own.vertices.push_back(DecodeVertex(reader.Next(kVertexBytes)));
    }

    own.faces.resize(reader.CountU16(kTriangleBytes));
    for (Face& face : own.faces)
    {
        const std::uint8_t* indices = reader.Next(6);
        face.a = LittleEndian::U16At(indices);
        face.b = LittleEndian::U16At(indices + 2);
        face.c = LittleEndian::U16At(indices + 4);
        if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount)
        {
            reader.Fail();
        }
    }
    own.faceNormals.resize(own.faces.size());
    for (Vec3& normal : own.faceNormals)
    {
        normal = reader.ReadVec3();
    }

    morphTarget = reader.ReadU8() == 1;
    own.morphTargetNames.resize(reader.CountU8(1));
    for (std::string& targetName : own.morphTargetNames)
    {
        targetName = reader.ReadStringU8();
    }
    return reader.Result();
}

Error::Enum Mesh::ReadSkin(RecordReader& reader)
{
    RecordData& own = OwnData();
    own.jointNames.resize(reader.CountI16(2));
    for (std::string& jointName : own.jointNames)
    {
        jointName = reader.ReadStringI16();
    }

    own.influences.resize(reader.Checked(own.vertices.size(), kInfluenceBytes));
    for (Influence& influence : own.influences)
    {
        influence = DecodeInfluence(reader.Next(kInfluenceBytes));
    }

    own.joints.resize(reader.Checked(own.jointNames.size(), kJointRecordBytes));
    for (Joint& joint : own.joints)
    {
        joint = ReadJoint(reader);
    }
    return reader.Result();
}

Error::Enum Mesh::ReadAnimations(RecordReader& reader)
{
    RecordData& own = OwnData();
    own.animations.resize(reader.CountI16(kAnimationBytes));
    for (Animation& animation : own.animations)
    {
        animation = ReadAnimation(reader);
    }
    return reader.Result();
}

std::vector<Vec3> Mesh::GetVertexPositions() const
{
    std::vector<Vec3> positions;
    positions.reserve(Vertices().size());
    for (const Vertex& vertex : Vertices())
    {
        positions.push_back(vertex.position);
    }
    return positions;
}

void Mesh::GenerateVertexBuffer()
{
    if (morphPositions1.empty())
    {
        vertexBuffer.Generate(Faces(), Vertices(), Influences());
    }
    else
    {
        vertexBuffer.Generate(Faces(), Vertices(), morphPositions1, morphPositions2);
    }
}

void Mesh::Deinit()
{
    // Only the vertex buffer is released; the decoded vectors remain readable.
    vertexBuffer.Deinit();
}

void Mesh::SetDefaultMaterial(MaterialImpl* material)
{
    defaultMaterial = material;
}

MaterialImpl* Mesh::Material() const
{
    // The default is looked up on each call, so changing it also affects meshes that have no
    // material of their own.
    return material != nullptr ? material : defaultMaterial;
}

void Mesh::StartAnimations(int firstKeyFrame, int lastKeyFrame)
{
    firstFrame = firstKeyFrame;
    lastFrame = lastKeyFrame;
}
