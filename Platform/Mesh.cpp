/*
 * Decodes mesh records from a model-file stream and keeps the result for drawing. ReadGeometry
 * comes first, then ReadSkin for a mesh that has a skin, then ReadAnimations; each continues where
 * the last one left the shared stream. They pull fields through a RecordReader, whose failure flag
 * lets them run to the end and report once through Result. That flag ends with its reader, so a
 * caller must stop at the first error. GenerateVertexBuffer later hands the decoded vectors to the
 * vertex buffer.
 */
#include "Mesh.hpp"

#include <cstring>

#include "LittleEndian.hpp"

namespace
{
// Shared by all meshes and not owned here; it stays null until SetDefaultMaterial is called.
MaterialImpl* defaultMaterial = nullptr;

// Bytes of the smallest record that each count stands for.
const std::size_t kVertexBytes = 64;
// Three 16-bit indices and the three floats of the face normal, 18 bytes in all.
const std::size_t kTriangleBytes = 3 * 2 + 3 * 4;
const std::size_t kInfluenceBytes = 8 * 4;
// Two matrices of 16 floats and the 16-bit child count: 130 bytes for a joint without children.
const std::size_t kJointRecordBytes = 2 * 16 * 4 + 2;
// Eight empty fields of two bytes each.
const std::size_t kAnimationBytes = 8 * 2;

// Reads the little-endian fields of a mesh record. After the first failure
// (too few bytes, a negative count, a count beyond the bytes that remain)
// every read yields zero, so nothing is ever sized by a count that failed.
class RecordReader
{
public:
    explicit RecordReader(std::istringstream& aStream) : stream(aStream) {}

    Error::Enum Result() const { return failed ? Error::CORRUPTED_DATA : Error::NO_ERRORS; }
    void Fail() { failed = true; }

    std::uint8_t ReadU8()
    {
        std::uint8_t bytes[1] = {0};
        ReadBytes(bytes, sizeof(bytes));
        return bytes[0];
    }

    std::uint16_t ReadU16()
    {
        std::uint8_t bytes[2] = {0, 0};
        ReadBytes(bytes, sizeof(bytes));
        return LittleEndian::U16At(bytes);
    }

    // The cast reinterprets the same 16 bits as signed, so 0xFFFF becomes -1.
    std::int16_t ReadI16() { return static_cast<std::int16_t>(ReadU16()); }

    // A signed 16-bit count or length; a negative one is a failure.
    std::size_t ReadSizeI16()
    {
        const std::int16_t size = ReadI16();
        if (size < 0)
        {
            Fail();
            return 0;
        }
        return static_cast<std::size_t>(size);
    }

    float ReadFloat()
    {
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        ReadBytes(bytes, sizeof(bytes));
        return LittleEndian::FloatAt(bytes);
    }

    Vec3 ReadVec3()
    {
        // Named locals fix the reading order; as constructor arguments, the three reads could run
        // in any order and swap the components.
        const float x = ReadFloat();
        const float y = ReadFloat();
        const float z = ReadFloat();
        return Vec3(x, y, z);
    }

    Vec4 ReadVec4()
    {
        const float x = ReadFloat();
        const float y = ReadFloat();
        const float z = ReadFloat();
        const float w = ReadFloat();
        return Vec4(x, y, z, w);
    }

    Matrix44 ReadMatrix()
    {
        Matrix44 matrix;
        for (float& element : matrix.m)
        {
            element = ReadFloat();
        }
        return matrix;
    }

    // The count itself when that many elements of elementBytes each can
    // still follow, else a failure and 0.
    std::size_t Checked(std::size_t count, std::size_t elementBytes)
    {
        // Dividing the remaining bytes avoids the overflow that multiplying the count could cause.
        // With 191 bytes left and 64 per element, 191 / 64 is 2, so a count of 3 fails.
        if (failed || count > Remaining() / elementBytes)
        {
            Fail();
            return 0;
        }
        return count;
    }

    std::size_t CountU8(std::size_t elementBytes) { return Checked(ReadU8(), elementBytes); }
    std::size_t CountU16(std::size_t elementBytes) { return Checked(ReadU16(), elementBytes); }
    std::size_t CountI16(std::size_t elementBytes) { return Checked(ReadSizeI16(), elementBytes); }

    std::string ReadString(std::size_t length)
    {
        // The length is checked before the string is allocated; a failed check leaves it empty and
        // the read below does nothing.
        std::string text(Checked(length, 1), '\0');
        ReadBytes(text.data(), text.size());
        return text;
    }

    std::string ReadStringU8() { return ReadString(ReadU8()); }
    std::string ReadStringU16() { return ReadString(ReadU16()); }
    std::string ReadStringI16() { return ReadString(ReadSizeI16()); }

    std::vector<float> ReadFloatsI16()
    {
        std::vector<float> values(CountI16(4));
        for (float& value : values)
        {
            value = ReadFloat();
        }
        return values;
    }

    std::vector<std::uint8_t> ReadBytesI16()
    {
        std::vector<std::uint8_t> values(CountI16(1));
        ReadBytes(values.data(), values.size());
        return values;
    }

private:
    std::size_t Remaining() const
    {
        // For a string stream this is the number of unread characters in its buffer. At the end it
        // may be zero or negative, and both count as nothing left.
        const std::streamsize available = stream.rdbuf()->in_avail();
        return available > 0 ? static_cast<std::size_t>(available) : 0;
    }

    void ReadBytes(void* out, std::size_t count)
    {
        // An empty vector may have a null data pointer, so a zero count returns before the stream
        // is touched.
        if (failed || count == 0)
        {
            return;
        }
        if (!stream.read(static_cast<char*>(out), static_cast<std::streamsize>(count)))
        {
            // A short read may already have filled part of the output; clearing it keeps the
            // promise that failed reads yield zero.
            std::memset(out, 0, count);
            Fail();
        }
    }

    std::istringstream& stream;
    bool failed = false;
};

Vertex ReadVertex(RecordReader& reader)
{
    Vertex vertex;
    vertex.position = reader.ReadVec3();
    vertex.u = reader.ReadFloat();
    vertex.v = reader.ReadFloat();
    vertex.normal = reader.ReadVec3();
    vertex.tangent = reader.ReadVec4();
    vertex.color = reader.ReadVec4();
    return vertex;
}

Influence ReadInfluence(RecordReader& reader)
{
    Influence influence;
    for (float& joint : influence.joints)
    {
        joint = reader.ReadFloat();
    }
    for (float& weight : influence.weights)
    {
        weight = reader.ReadFloat();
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

Error::Enum Mesh::ReadGeometry(std::istringstream& stream)
{
    RecordReader reader(stream);
    aabbMin = reader.ReadVec3();
    aabbMax = reader.ReadVec3();
    name = reader.ReadStringU16();

    vertices.resize(reader.CountU16(kVertexBytes));
    for (Vertex& vertex : vertices)
    {
        vertex = ReadVertex(reader);
    }

    // The size per face includes its normal, although the normals are stored after all the faces.
    // This one check therefore also covers the resize of faceNormals below, which has no count of
    // its own.
    faces.resize(reader.CountU16(kTriangleBytes));
    for (Face& face : faces)
    {
        face.a = reader.ReadU16();
        face.b = reader.ReadU16();
        face.c = reader.ReadU16();
        // The vertices must already be read for this test: with 3 of them, indices 0 to 2 pass and
        // 3 fails the record. The loop then goes on, reading zeros.
        if (face.a >= vertices.size() || face.b >= vertices.size() || face.c >= vertices.size())
        {
            reader.Fail();
        }
    }
    faceNormals.resize(faces.size());
    for (Vec3& normal : faceNormals)
    {
        normal = reader.ReadVec3();
    }

    morphTarget = reader.ReadU8() == 1;
    // A name takes at least its length byte, so one byte per name is the smallest size that can
    // follow.
    morphTargetNames.resize(reader.CountU8(1));
    for (std::string& targetName : morphTargetNames)
    {
        targetName = reader.ReadStringU8();
    }
    return reader.Result();
}

Error::Enum Mesh::ReadSkin(std::istringstream& stream)
{
    RecordReader reader(stream);
    // Even an empty name has a two-byte length.
    jointNames.resize(reader.CountI16(2));
    for (std::string& jointName : jointNames)
    {
        jointName = reader.ReadStringI16();
    }

    // The record stores no influence count; it is the vertex count from ReadGeometry, still
    // checked against the bytes that remain in the stream.
    influences.resize(reader.Checked(vertices.size(), kInfluenceBytes));
    for (Influence& influence : influences)
    {
        influence = ReadInfluence(reader);
    }

    // Likewise, the number of joints is the number of names read above. After an earlier failure
    // Checked returns 0, so no joints are created.
    joints.resize(reader.Checked(jointNames.size(), kJointRecordBytes));
    for (Joint& joint : joints)
    {
        joint = ReadJoint(reader);
    }
    return reader.Result();
}

Error::Enum Mesh::ReadAnimations(std::istringstream& stream)
{
    RecordReader reader(stream);
    animations.resize(reader.CountI16(kAnimationBytes));
    for (Animation& animation : animations)
    {
        animation = ReadAnimation(reader);
    }
    return reader.Result();
}

std::vector<Vec3> Mesh::GetVertexPositions() const
{
    std::vector<Vec3> positions;
    positions.reserve(vertices.size());
    for (const Vertex& vertex : vertices)
    {
        positions.push_back(vertex.position);
    }
    return positions;
}

void Mesh::GenerateVertexBuffer()
{
    // Morph positions decide which buffer is built, so they have to be set before this call. A
    // mesh that has them is generated without its influences.
    if (morphPositions1.empty())
    {
        vertexBuffer.Generate(faces, vertices, influences);
    }
    else
    {
        vertexBuffer.Generate(faces, vertices, morphPositions1, morphPositions2);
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
