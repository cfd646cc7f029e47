/*
 * Turns short mesh descriptions into the bytes of a complete model file. ModelFileBytes writes the
 * tag, the bounding box and the mesh count, lets AppendMeshRecord add one record per MeshSpec in
 * the given order, and closes with the marker byte. Sizes are cast to the width of their field, so
 * names and lists must be short enough to fit it.
 */
#ifndef TROVANE_TESTS_ENGINE_MODELFILEBYTES_HPP
#define TROVANE_TESTS_ENGINE_MODELFILEBYTES_HPP

#include <string>
#include <vector>

#include "RecordBuilder.hpp"
#include "Vec3.hpp"

// Filled by position, as in {"A", positions, {}, {}, true}, so the order of the fields matters to
// callers.
struct MeshSpec
{
    std::string name;
    std::vector<Vec3> positions;
    std::vector<std::string> morphTargetNames;
    std::vector<std::string> jointNames;
    bool morphTarget = false;
    Vec3 boxMin = Vec3(-1, -1, -1);
    Vec3 boxMax = Vec3(1, 1, 1);
};

// One mesh record without triangles or animations; a mesh with joint names
// is skinned, with identity joints that have no children.
inline void AppendMeshRecord(RecordBuilder& b, const MeshSpec& spec)
{
    b.Floats({spec.boxMin.x, spec.boxMin.y, spec.boxMin.z, spec.boxMax.x, spec.boxMax.y, spec.boxMax.z});
    b.U16(static_cast<std::uint16_t>(spec.name.size())).Text(spec.name);
    b.U16(static_cast<std::uint16_t>(spec.positions.size()));
    for (const Vec3& p : spec.positions)
    {
        // Only the position varies; the other thirteen floats give zero texture coordinates, a +z
        // normal, a +x tangent and opaque black.
        b.Floats({p.x, p.y, p.z, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1});
    }
    b.U16(0);
    b.U8(spec.morphTarget ? 1 : 0).U8(static_cast<std::uint8_t>(spec.morphTargetNames.size()));
    for (const std::string& target : spec.morphTargetNames)
    {
        b.U8(static_cast<std::uint8_t>(target.size())).Text(target);
    }
    // The flag is written in either case, whereas the skin data follows only when there are
    // joints.
    b.U8(spec.jointNames.empty() ? 0 : 1);
    if (!spec.jointNames.empty())
    {
        b.I16(static_cast<std::int16_t>(spec.jointNames.size()));
        for (const std::string& joint : spec.jointNames)
        {
            b.I16(static_cast<std::int16_t>(joint.size())).Text(joint);
        }
        for (std::size_t i = 0; i < spec.positions.size(); ++i)
        {
            // Joint 0 carries the full weight of each vertex.
            b.Floats({0, 0, 0, 0, 1, 0, 0, 0});
        }
        for (std::size_t i = 0; i < spec.jointNames.size(); ++i)
        {
            b.Matrix(Matrix44::identity).Matrix(Matrix44::identity).U16(0);
        }
    }
    b.I16(0);
}

// The model box is written as given and is not derived from the boxes of the meshes.
inline std::string ModelFileBytes(const Vec3& boxMin, const Vec3& boxMax, const std::vector<MeshSpec>& meshes)
{
    RecordBuilder b;
    b.Text("t9").Floats({boxMin.x, boxMin.y, boxMin.z, boxMax.x, boxMax.y, boxMax.z});
    b.U16(static_cast<std::uint16_t>(meshes.size()));
    for (const MeshSpec& mesh : meshes)
    {
        AppendMeshRecord(b, mesh);
    }
    b.U8(100);
    return b.Bytes();
}

inline std::string ModelFileBytes(const std::vector<MeshSpec>& meshes)
{
    return ModelFileBytes(Vec3(-1, -1, -1), Vec3(1, 1, 1), meshes);
}

#endif
