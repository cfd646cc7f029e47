#include "Mesh.hpp"

#include "LittleEndian.hpp"
#include "MaterialImpl.hpp"
#include "RecordReader.hpp"

namespace
{
using namespace ModelFileLayout;

// What the model file stores per interpolation byte: linear 0, Bezier 1.
const std::uint8_t kLastInterpolation = 1;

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

// A joint index of the skin weights names one of the mesh's joints, or is
// one that the converters write without a joint behind it: 0 in the slots
// of a vertex with fewer than four influences (and for a vertex without
// any, weighted 1, also when the skin names no joints), and -1, which the
// COLLADA skin weights use for the bind shape and the converters keep as
// read.
bool IsKnownJoint(float index, std::size_t jointCount)
{
    return index == 0 || index == -1 ||
           (index > 0 && index < static_cast<float>(jointCount) && index == static_cast<float>(static_cast<int>(index)));
}

Mesh::Joint ReadJoint(RecordReader& reader, std::size_t jointCount)
{
    Mesh::Joint joint;
    joint.invBindMatrix = reader.ReadMatrix();
    joint.transform = reader.ReadMatrix();
    joint.children.resize(reader.CountU16(2));
    for (unsigned short& child : joint.children)
    {
        child = reader.ReadU16();
        // The writer gives a child that is not among the joints the index
        // one past the last joint.
        if (child > jointCount)
        {
            reader.Fail();
        }
    }
    return joint;
}

// The joint is a place among the mesh's joints; the converters write 0 when
// the channel's target names none of them (and for every mesh without a skin).
Mesh::Animation ReadAnimation(RecordReader& reader, std::size_t jointCount)
{
    Mesh::Animation animation;
    animation.name = reader.ReadStringI16();
    animation.keyTimes = reader.ReadFloatsI16();
    animation.keyValues = reader.ReadFloatsI16();
    animation.interpolations = reader.ReadBytesI16();
    animation.inTangents = reader.ReadFloatsI16();
    animation.outTangents = reader.ReadFloatsI16();
    animation.joint = reader.ReadI16();
    animation.operation = reader.ReadStringI16();
    for (std::uint8_t interpolation : animation.interpolations)
    {
        if (interpolation > kLastInterpolation)
        {
            reader.Fail();
        }
    }
    if (animation.joint < 0 || (animation.joint > 0 && static_cast<std::size_t>(animation.joint) >= jointCount))
    {
        reader.Fail();
    }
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
        const std::uint8_t* indices = reader.Next(kTriangleIndexBytes);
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
    const std::size_t jointCount = own.jointNames.size();

    own.influences.resize(reader.Checked(own.vertices.size(), kInfluenceBytes));
    for (Influence& influence : own.influences)
    {
        influence = DecodeInfluence(reader.Next(kInfluenceBytes));
        for (float joint : influence.joints)
        {
            if (!IsKnownJoint(joint, jointCount))
            {
                reader.Fail();
            }
        }
    }

    own.joints.resize(reader.Checked(jointCount, kJointRecordBytes));
    for (Joint& joint : own.joints)
    {
        joint = ReadJoint(reader, jointCount);
    }
    return reader.Result();
}

Error::Enum Mesh::ReadAnimations(RecordReader& reader)
{
    RecordData& own = OwnData();
    const std::size_t jointCount = own.jointNames.size();
    own.animations.resize(reader.CountI16(kAnimationBytes));
    for (Animation& animation : own.animations)
    {
        animation = ReadAnimation(reader, jointCount);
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
    vertexBuffer.Deinit();
}

MaterialImpl* Mesh::Material() const
{
    return material != nullptr ? material : &MaterialImpl::Default();
}

void Mesh::StartAnimations(int firstKeyFrame, int lastKeyFrame)
{
    firstFrame = firstKeyFrame;
    lastFrame = lastKeyFrame;
}
