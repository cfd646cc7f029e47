/*
 * Builds mesh records as byte strings, runs them through ModelImpl::ReadMeshRecord and checks the
 * Mesh that comes out, or the error. One group of tests takes SampleRecord, damages a field at an
 * offset noted in SampleOffsets or cuts the bytes short, and expects the load to be refused;
 * another reads the same bytes through a file in pieces and compares the result with the read from
 * memory. The last tests leave records aside and check what Mesh keeps through its setters, copies
 * and Deinit. Records are little-endian, and the patch helpers rely on that.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "RecordBuilder.hpp"
#include "RecordReader.hpp"
#include "SampleMeshRecord.hpp"
#include "TestSupport.hpp"

namespace
{
// The reader lives for this one call, so the bytes left after the record can't be seen by the
// caller. Tests that check them make a RecordReader of their own.
Error::Enum ReadRecord(Mesh& mesh, const std::string& bytes)
{
    RecordReader reader(bytes.data(), bytes.size());
    return ModelImpl::ReadMeshRecord(mesh, reader);
}

// Overwrites two bytes in place, low byte first; both must lie inside the string. A signed field
// takes its two's complement pattern: 0xfffb is written as fb ff and reads back as -5.
void Patch16(std::string& bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<char>(value & 0xff);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Copies the bit pattern through memcpy, which is defined behaviour where a pointer cast is not,
// then writes the low half first. 2.0f has the bits 0x40000000 and becomes 00 00 00 40. A NaN
// passes through with its bits unchanged.
void PatchFloat(std::string& bytes, std::size_t offset, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Patch16(bytes, offset, static_cast<std::uint16_t>(bits & 0xffff));
    Patch16(bytes, offset + 2, static_cast<std::uint16_t>(bits >> 16));
}

// The bytes in a file of their own, open for reading from the start.
std::FILE* FileOf(const std::string& bytes)
{
    // The caller owns the file and has to fclose it, which also deletes it. The rewind is needed
    // between the write and the first read: it moves back to the start and flushes the written
    // bytes.
    std::FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

template <typename T>
std::string BytesOf(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Structures of plain numbers are compared as bytes, the ones that hold strings or vectors member
// by member. An ASSERT here leaves this function and not the calling test, and it needs the void
// return type.
void ExpectSameRecord(const Mesh& expected, const Mesh& actual)
{
    EXPECT_EQ(expected.Name(), actual.Name());
    EXPECT_EQ(BytesOf(std::vector<Vec3>{expected.AABBMin(), expected.AABBMax()}),
              BytesOf(std::vector<Vec3>{actual.AABBMin(), actual.AABBMax()}));
    EXPECT_EQ(BytesOf(expected.Vertices()), BytesOf(actual.Vertices()));
    EXPECT_EQ(BytesOf(expected.Faces()), BytesOf(actual.Faces()));
    EXPECT_EQ(BytesOf(expected.FaceNormals()), BytesOf(actual.FaceNormals()));
    EXPECT_EQ(expected.IsMorphTarget(), actual.IsMorphTarget());
    EXPECT_EQ(expected.MorphTargetNames(), actual.MorphTargetNames());
    EXPECT_EQ(expected.JointNames(), actual.JointNames());
    EXPECT_EQ(BytesOf(expected.Influences()), BytesOf(actual.Influences()));
    // The sizes must agree before the loop, because it indexes both vectors with the count of the
    // expected one.
    ASSERT_EQ(expected.Joints().size(), actual.Joints().size());
    for (std::size_t j = 0; j < expected.Joints().size(); ++j)
    {
        const Mesh::Joint& e = expected.Joints()[j];
        const Mesh::Joint& a = actual.Joints()[j];
        EXPECT_EQ(BytesOf(std::vector<Matrix44>{e.invBindMatrix, e.transform}),
                  BytesOf(std::vector<Matrix44>{a.invBindMatrix, a.transform}));
        EXPECT_EQ(e.children, a.children);
    }
    ASSERT_EQ(expected.Animations().size(), actual.Animations().size());
    for (std::size_t i = 0; i < expected.Animations().size(); ++i)
    {
        const Mesh::Animation& e = expected.Animations()[i];
        const Mesh::Animation& a = actual.Animations()[i];
        EXPECT_EQ(e.name, a.name);
        EXPECT_EQ(e.keyTimes, a.keyTimes);
        EXPECT_EQ(e.keyValues, a.keyValues);
        EXPECT_EQ(e.interpolations, a.interpolations);
        EXPECT_EQ(e.inTangents, a.inTangents);
        EXPECT_EQ(e.outTangents, a.outTangents);
        EXPECT_EQ(e.joint, a.joint);
        EXPECT_EQ(e.operation, a.operation);
    }
}

TEST(Mesh, ReadsAWholeRecordAndStopsAtTheEndMarker)
{
    Mesh mesh;
    const std::string record = SampleRecord();
    RecordReader reader(record.data(), record.size());
    ASSERT_EQ(Error::NO_ERRORS, ModelImpl::ReadMeshRecord(mesh, reader));
    // The end marker is not part of what ReadMeshRecord consumes: one byte is left, and the test
    // reads it itself. A record reader that took one byte too many or too few would show here.
    ASSERT_EQ(1u, reader.Remaining());
    EXPECT_EQ(100, reader.ReadU8());

    EXPECT_EQ("box", mesh.Name());
    ExpectVec3Near(Vec3(-1, -2, -3), mesh.AABBMin(), 0);
    ExpectVec3Near(Vec3(1, 2, 3), mesh.AABBMax(), 0);

    ASSERT_EQ(3u, mesh.Vertices().size());
    const Vertex& last = mesh.Vertices()[2];
    // A tolerance of 0 asks for the exact floats. Nothing is computed on the way from the bytes to
    // the mesh, so there is no rounding to allow for.
    ExpectVec3Near(Vec3(2, 2.5f, -2), last.position, 0);
    EXPECT_EQ(0.5f, last.u);
    EXPECT_EQ(0.5f, last.v);
    ExpectVec3Near(Vec3(0, 0, 1), last.normal, 0);
    EXPECT_EQ(-1.0f, last.tangent.w);
    EXPECT_EQ(0.3f, last.color.z);
    EXPECT_EQ(1.0f, last.color.w);

    ASSERT_EQ(1u, mesh.Faces().size());
    EXPECT_EQ(2, mesh.Faces()[0].c);
    ASSERT_EQ(1u, mesh.FaceNormals().size());
    ExpectVec3Near(Vec3(0, 0, 1), mesh.FaceNormals()[0], 0);

    EXPECT_FALSE(mesh.IsMorphTarget());
    EXPECT_TRUE(mesh.IsMorphBaseMesh());
    EXPECT_EQ((std::vector<std::string>{"smile", "blink"}), mesh.MorphTargetNames());

    EXPECT_EQ((std::vector<std::string>{"root", "arm"}), mesh.JointNames());
    ASSERT_EQ(3u, mesh.Influences().size());
    // Joint indices are held as floats beside the weights, which is why whole, in-range values
    // have to be checked at load.
    EXPECT_EQ(1.0f, mesh.Influences()[1].joints[1]);
    EXPECT_EQ(0.25f, mesh.Influences()[1].weights[1]);
    ASSERT_EQ(2u, mesh.Joints().size());
    // The checked elements differ in place and value for each matrix (1 at 12, 2 at 13, 3 at 14),
    // so swapping a joint's two matrices, or the two joints, fails.
    EXPECT_EQ(1.0f, mesh.Joints()[0].invBindMatrix.m[12]);
    EXPECT_EQ(2.0f, mesh.Joints()[0].transform.m[13]);
    EXPECT_EQ((std::vector<unsigned short>{1}), mesh.Joints()[0].children);
    EXPECT_EQ(3.0f, mesh.Joints()[1].invBindMatrix.m[14]);
    EXPECT_TRUE(mesh.Joints()[1].children.empty());

    ASSERT_EQ(1u, mesh.Animations().size());
    const Mesh::Animation& animation = mesh.Animations()[0];
    EXPECT_EQ("arm-rot", animation.name);
    EXPECT_EQ((std::vector<float>{0, 1}), animation.keyTimes);
    EXPECT_EQ((std::vector<float>{0, 90}), animation.keyValues);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1}), animation.interpolations);
    // Tangents have counts of their own: two key times go with one in-tangent and no out-tangent
    // here.
    EXPECT_EQ((std::vector<float>{0.5f}), animation.inTangents);
    EXPECT_TRUE(animation.outTangents.empty());
    EXPECT_EQ(1, animation.joint);
    EXPECT_EQ("rotateX", animation.operation);

    const std::vector<Vec3> positions = mesh.GetVertexPositions();
    ASSERT_EQ(3u, positions.size());
    ExpectVec3Near(Vec3(1, 1.5f, -1), positions[1], 0);
}

TEST(Mesh, UnskinnedRecordsFollowOneAnother)
{
    // Both records go into one buffer with no marker between them, so the second can be read
    // correctly only if the first read stopped at its exact end. The name lengths 1 and 2 give the
    // records different sizes.
    RecordBuilder b;
    for (const char* name : {"a", "bc"})
    {
        const std::string text(name);
        b.Floats({0, 0, 0, 1, 1, 1}).U16(static_cast<std::uint16_t>(text.size())).Text(text);
        // No vertices and no triangles, then the byte that makes it a morph target. The line after
        // ends the record with a skin flag of 0 and an animation count of 0, so no skin data
        // stands between them.
        b.U16(0).U16(0).U8(1).U8(0);
        b.U8(0).I16(0);
    }
    RecordReader reader(b.Bytes().data(), b.Bytes().size());
    Mesh first;
    Mesh second;
    ASSERT_EQ(Error::NO_ERRORS, ModelImpl::ReadMeshRecord(first, reader));
    ASSERT_EQ(Error::NO_ERRORS, ModelImpl::ReadMeshRecord(second, reader));
    EXPECT_EQ("a", first.Name());
    EXPECT_EQ("bc", second.Name());
    EXPECT_TRUE(second.IsMorphTarget());
    EXPECT_FALSE(second.IsMorphBaseMesh());
    EXPECT_TRUE(second.JointNames().empty());
    EXPECT_EQ(0u, reader.Remaining());
}

// Every cut of a valid record is refused; under the sanitizers this also
// shows that no read goes past the bytes given.
TEST(Mesh, EveryShortRecordIsCorrupted)
{
    SampleOffsets offsets;
    const std::string record = SampleRecord(offsets);
    // Stops short of endMarker, because a record cut exactly there is complete: the marker comes
    // after it. Length 0 covers input with no bytes at all.
    for (std::size_t length = 0; length < offsets.endMarker; ++length)
    {
        Mesh mesh;
        // substr gives the cut storage of its own. With a shorter length over the full record, a
        // read past the end would land on valid bytes and go unnoticed.
        EXPECT_EQ(Error::CORRUPTED_DATA, ReadRecord(mesh, record.substr(0, length))) << "length " << length;
    }
}

TEST(Mesh, InconsistentCountsAreCorrupted)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets the table name a field before there is a SampleOffsets to look
        // it up in; the loop applies it to the offsets of its own record.
        std::size_t SampleOffsets::*field;
        std::uint16_t value;
    };
    // The values sit at the edges of the field types. Signed counts get 32767, their largest, or a
    // negative pattern: 0xffff is -1, 0xfffb is -5 and 0x8000 is -32768. The sample has three
    // vertices, so index 3 is the first one out of range.
    const Case cases[] = {
        {"name longer than the record", &SampleOffsets::nameLength, 60000},
        {"vertex count beyond the record", &SampleOffsets::vertexCount, 65535},
        {"triangle count beyond the record", &SampleOffsets::triangleCount, 65535},
        {"index past the vertices", &SampleOffsets::firstIndex, 3},
        {"negative joint name count", &SampleOffsets::jointNameCount, 0xffff},
        {"joint name count beyond the record", &SampleOffsets::jointNameCount, 32767},
        {"child count beyond the record", &SampleOffsets::childCount, 65535},
        {"negative animation count", &SampleOffsets::animationCount, 0xfffb},
        {"animation count beyond the record", &SampleOffsets::animationCount, 32767},
        {"key time count beyond the record", &SampleOffsets::keyTimeCount, 32767},
        {"negative operation length", &SampleOffsets::operationLength, 0x8000},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each case keeps the damage to one field, so the error can't come from
        // an earlier case.
        SampleOffsets offsets;
        std::string record = SampleRecord(offsets);
        Patch16(record, offsets.*c.field, c.value);
        Mesh mesh;
        EXPECT_EQ(Error::CORRUPTED_DATA, ReadRecord(mesh, record)) << c.what;
    }
}

// A file is read in large pieces into one buffer; read in pieces of every
// size, down to one byte, it gives what reading from memory gives, and every
// cut is refused, also when the file ends before the size it was opened with
// (a file cut while it is read).
TEST(Mesh, RecordsReadInPiecesOfAnySizeAreTheSame)
{
    SampleOffsets offsets;
    const std::string record = SampleRecord(offsets);
    Mesh fromMemory;
    ASSERT_EQ(Error::NO_ERRORS, ReadRecord(fromMemory, record));
    std::FILE* whole = FileOf(record);
    // Trying each size from one byte to the whole record moves the piece boundaries through the
    // data, so that numbers and strings get split across two reads at many places.
    for (std::size_t piece = 1; piece <= record.size(); ++piece)
    {
        // The file is shared by all the rounds, and the one before has left its position further
        // on.
        std::rewind(whole);
        RecordReader reader(whole, record.size(), piece);
        Mesh mesh;
        ASSERT_EQ(Error::NO_ERRORS, ModelImpl::ReadMeshRecord(mesh, reader)) << "pieces of " << piece;
        ExpectSameRecord(fromMemory, mesh);
        EXPECT_EQ(1u, reader.Remaining());
        EXPECT_EQ(100, reader.ReadU8());
    }
    std::fclose(whole);
    for (std::size_t piece : {1, 7, 64, 65})
    {
        for (std::size_t length = 0; length < offsets.endMarker; ++length)
        {
            std::FILE* file = FileOf(record.substr(0, length));
            // With claimed equal to length, a count can be checked against what the reader says
            // remains. With the full size claimed, such a check passes, and the cut shows only
            // when the file gives fewer bytes than asked for.
            for (std::size_t claimed : {length, record.size()})
            {
                std::rewind(file);
                RecordReader reader(file, claimed, piece);
                Mesh mesh;
                EXPECT_EQ(Error::CORRUPTED_DATA, ModelImpl::ReadMeshRecord(mesh, reader))
                    << "pieces of " << piece << ", length " << length << " of " << claimed;
            }
            std::fclose(file);
        }
    }
}

// References that point nowhere are refused once, at load, so that a drawing
// backend never indexes past the mesh's joints or interpolations. The sample
// names two joints.
TEST(Mesh, ReferencesThatPointNowhereAreCorrupted)
{
    // The fields under test are stored in one, two or four bytes, and the patch must overwrite
    // exactly that many to leave the neighbouring fields intact.
    enum class Width
    {
        U8,
        U16,
        F32
    };
    struct Case
    {
        const char* what;
        std::size_t SampleOffsets::*field;
        // An influence is four joint floats followed by four weight floats, so 0, 4 and 12 reach
        // joints 0, 1 and 3 of it. After childCount, 2 steps over the count to the first child.
        std::size_t skip;  // bytes from the field to the value
        Width width;
        // One float column serves the three widths: it holds whole numbers up to 65535 exactly.
        float value;
        Error::Enum result;
    };
    // Every ordered comparison with NaN is false, so a range check that looks for values too low
    // or too high lets it through. The check has to ask for what is valid instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With two joints, 0 and 1 are in range. The limits differ by field: an influence may also
    // hold -1 but not -2, a child may be 2, equal to the joint count, but not 3, and an animation
    // may not name 2.
    const Case cases[] = {
        {"skin weight joint past the joints", &SampleOffsets::secondInfluence, 4, Width::F32, 2, Error::CORRUPTED_DATA},
        {"skin weight joint far past them", &SampleOffsets::secondInfluence, 12, Width::F32, 1e9f, Error::CORRUPTED_DATA},
        {"negative skin weight joint", &SampleOffsets::secondInfluence, 0, Width::F32, -2, Error::CORRUPTED_DATA},
        {"fractional skin weight joint", &SampleOffsets::secondInfluence, 4, Width::F32, 0.5f, Error::CORRUPTED_DATA},
        {"NaN skin weight joint", &SampleOffsets::secondInfluence, 0, Width::F32, nan, Error::CORRUPTED_DATA},
        {"child past the joints", &SampleOffsets::childCount, 2, Width::U16, 3, Error::CORRUPTED_DATA},
        {"animation joint past the joints", &SampleOffsets::animationJoint, 0, Width::U16, 2, Error::CORRUPTED_DATA},
        {"negative animation joint", &SampleOffsets::animationJoint, 0, Width::U16, 0xffff, Error::CORRUPTED_DATA},
        {"interpolation that names none", &SampleOffsets::interpolations, 3, Width::U8, 2, Error::CORRUPTED_DATA},
        // What the converters write.
        {"skin weight joint -1, the bind shape", &SampleOffsets::secondInfluence, 0, Width::F32, -1, Error::NO_ERRORS},
        {"child not among the joints", &SampleOffsets::childCount, 2, Width::U16, 2, Error::NO_ERRORS},
        {"animation of no joint of the mesh", &SampleOffsets::animationJoint, 0, Width::U16, 0, Error::NO_ERRORS},
    };
    for (const Case& c : cases)
    {
        SampleOffsets offsets;
        std::string record = SampleRecord(offsets);
        const std::size_t at = offsets.*c.field + c.skip;
        switch (c.width)
        {
        case Width::U8:
            record[at] = static_cast<char>(c.value);
            break;
        case Width::U16:
            // Converting a negative float to an unsigned type is undefined, so the table gives a
            // negative joint as 0xffff, not as -1. PatchFloat has no such limit, and the
            // influences use -1 and -2 directly.
            Patch16(record, at, static_cast<std::uint16_t>(c.value));
            break;
        case Width::F32:
            PatchFloat(record, at, c.value);
            break;
        }
        Mesh mesh;
        EXPECT_EQ(c.result, ReadRecord(mesh, record)) << c.what;
    }
}

// Joint 0 stands in every influence slot without an influence, weighted 1
// for a vertex without any, also in a skin that names no joints; and the
// animations of a mesh without a skin all name joint 0.
TEST(Mesh, JointZeroNeedsNoJoint)
{
    // Builds a record with one vertex and one animation, so that the skin flag and the animation's
    // joint are the only things that vary.
    const auto record = [](std::uint8_t skinFlag, std::int16_t animationJoint) {
        RecordBuilder b;
        b.Floats({0, 0, 0, 1, 1, 1}).U16(1).Text("m").U16(1);
        // The sixteen floats of a vertex: position (0, 0, 0), texture coordinates (0, 0), normal
        // (0, 0, 1), tangent (1, 0, 0, 1) and color (0, 0, 0, 1).
        b.Floats({0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1});
        b.U16(0).U8(0).U8(0).U8(skinFlag);
        if (skinFlag == 1)
        {
            // No joint names, so no joint data follows. The influences have no count of their own:
            // there is one for each vertex, here joint 0 four times with the weights 1, 0, 0, 0.
            b.I16(0).Floats({0, 0, 0, 0, 1, 0, 0, 0});
        }
        // One animation with a name of length 1, then five empty lists from key times to
        // out-tangents, the joint, and an operation of length 0.
        b.I16(1).I16(1).Text("a").I16(0).I16(0).I16(0).I16(0).I16(0).I16(animationJoint).I16(0);
        return b.Bytes();
    };
    for (std::uint8_t skinFlag : {0, 1})
    {
        Mesh kept;
        EXPECT_EQ(Error::NO_ERRORS, ReadRecord(kept, record(skinFlag, 0))) << "skin flag " << int(skinFlag);
        Mesh refused;
        // The exception is for joint 0 alone: joint 1 is out of range with or without a skin.
        EXPECT_EQ(Error::CORRUPTED_DATA, ReadRecord(refused, record(skinFlag, 1))) << "skin flag " << int(skinFlag);
    }
}

TEST(Mesh, CopiesAreIndependentAndUsable)
{
    Mesh original;
    ASSERT_EQ(Error::NO_ERRORS, ReadRecord(original, SampleRecord()));
    // The address serves as an identity to compare, with no ModelImpl behind it. Mesh code that
    // followed its owner pointer would break this test.
    ModelImpl* owner = reinterpret_cast<ModelImpl*>(&original);
    original.SetModel(owner);
    // Done before the copy, so that the mesh being copied has already been through vertex buffer
    // generation.
    original.GenerateVertexBuffer();

    Mesh copy = original;
    EXPECT_EQ(owner, copy.Model());
    EXPECT_EQ("box", copy.Name());
    EXPECT_EQ(3u, copy.Vertices().size());

    ModelImpl* otherOwner = reinterpret_cast<ModelImpl*>(&copy);
    copy.SetModel(otherOwner);
    MaterialImpl* material = reinterpret_cast<MaterialImpl*>(&copy);
    copy.SetMaterial(material);
    EXPECT_EQ(owner, original.Model());
    EXPECT_EQ(material, copy.Material());
    EXPECT_NE(material, original.Material());

    // Both meshes are released before the assignment. The owner is still copied, so Deinit leaves
    // that pointer in place.
    copy.Deinit();
    original.Deinit();
    Mesh assigned;
    assigned = copy;
    EXPECT_EQ(otherOwner, assigned.Model());
}

TEST(Mesh, MaterialFallsBackToTheDefault)
{
    Mesh mesh;
    // Provides a distinct address that can't equal the default material's; it is not a material.
    int ownStorage = 0;
    MaterialImpl* own = reinterpret_cast<MaterialImpl*>(&ownStorage);
    EXPECT_EQ(&MaterialImpl::Default(), mesh.Material());
    mesh.SetMaterial(own);
    EXPECT_EQ(own, mesh.Material());
    // Null takes the mesh back to the default, so Material() gives a usable pointer before, during
    // and after a material of its own.
    mesh.SetMaterial(nullptr);
    EXPECT_EQ(&MaterialImpl::Default(), mesh.Material());
}

TEST(Mesh, HoldsWhatTheSceneAndModelGiveIt)
{
    Mesh mesh;
    EXPECT_EQ(nullptr, mesh.Model());
    // One position against two, so that mixing up the slots changes the sizes.
    mesh.SetMorphPositions1({Vec3(1, 0, 0)});
    mesh.SetMorphPositions2({Vec3(2, 0, 0), Vec3(3, 0, 0)});
    EXPECT_EQ(1u, mesh.MorphPositions1().size());
    EXPECT_EQ(2u, mesh.MorphPositions2().size());
    // The mesh has no vertices here, yet has morph positions of unequal lengths; the call has to
    // cope with that.
    mesh.GenerateVertexBuffer();

    // The frame range is kept even though the mesh has no animations to play.
    mesh.StartAnimations(4, 9);
    EXPECT_EQ(4, mesh.FirstKeyFrame());
    EXPECT_EQ(9, mesh.LastKeyFrame());

    const Matrix44 world = Translation(1, 2, 3);
    mesh.SetModelMatrix(world);
    ExpectMatrixNear(world, mesh.ModelMatrix(), 0);

    int lightStorage[2] = {0, 0};
    LightImpl* light = reinterpret_cast<LightImpl*>(&lightStorage[0]);
    mesh.AddLight(light);
    // Adding the same light again makes a second entry: the list doesn't filter duplicates, so a
    // caller has to clear it before filling it anew.
    mesh.AddLight(light);
    EXPECT_EQ(2u, mesh.Lights().size());
    mesh.ClearLights();
    EXPECT_TRUE(mesh.Lights().empty());
}
}
