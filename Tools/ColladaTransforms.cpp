// Placing instanced geometry by the transform of the node that holds it, and
// the matrix of a node's translate, rotate and scale elements.

#include <algorithm>
#include <array>
#include <string>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

// The <rotate> sids that set the angle about X, Y and Z, in that order. The
// instancing node and the node above a skeleton root know different short forms.
using RotationSids = std::array<std::array<const char*, 3>, 3>;

const RotationSids kInstanceRotationSids = {{
    {"rotationX", "rotateX", "RotX"},
    {"rotationY", "rotateY", "RotY"},
    {"rotationZ", "rotateZ", "RotZ"},
}};

const RotationSids kNodeRotationSids = {{
    {"rotationX", "rotateX", "rotX"},
    {"rotationY", "rotateY", "rotY"},
    {"rotationZ", "rotateZ", "rotZ"},
}};

// The angles in degrees about X, Y and Z. A <rotate>'s sid alone picks the
// axis; its four values are all read into that angle, which ends holding the
// fourth. A later element for the same axis replaces the earlier angle.
Vec3 ReadRotationAngles(const pugi::xml_node& node, const RotationSids& sids)
{
    Vec3 angles;
    float* const axes[3] = {&angles.x, &angles.y, &angles.z};
    for (const pugi::xml_node& rotate : node.children("rotate"))
    {
        const std::string sid = rotate.attribute("sid").value();
        for (int axis = 0; axis < 3; ++axis)
        {
            if (std::find(sids[axis].begin(), sids[axis].end(), sid) != sids[axis].end())
            {
                std::istringstream in = TextStream(rotate);
                for (int value = 0; value < 4; ++value)
                {
                    in >> *axes[axis];
                }
                break;
            }
        }
    }
    return angles;
}

// A node's translate, rotate and scale values, in the document's axes.
struct TransformElements
{
    Vec3 translation;
    Vec3 angles;
    Vec3 scale;
};

TransformElements ReadTransformElements(const pugi::xml_node& node, const RotationSids& sids)
{
    TransformElements values;
    ReadVec3(node.child("translate"), values.translation);
    values.angles = ReadRotationAngles(node, sids);
    values.scale = Vec3(1, 1, 1);
    ReadVec3(node.child("scale"), values.scale);
    return values;
}

pugi::xml_node FindGeometry(const pugi::xml_node& instance, const std::string& id)
{
    const pugi::xml_node library = instance.root().first_element_by_path("COLLADA/library_geometries");
    for (const pugi::xml_node& geometry : library.children("geometry"))
    {
        if (id == geometry.attribute("id").value() || id == geometry.attribute("name").value())
        {
            return geometry;
        }
    }
    return pugi::xml_node();
}

// Positions and normals are taken back to the document's axes, where the
// matrix applies, and turned to Y up again.
void PlaceByMatrix(const pugi::xml_node& matrixElement, Mesh& mesh)
{
    Matrix44 matrix;
    ReadMatrix(matrixElement, matrix);
    for (Vec3& position : mesh.vertex)
    {
        Matrix44::TransformPoint(ToDocumentAxes(position), matrix, &position);
        position = ToModelAxes(position);
    }
    for (Vec3& normal : mesh.vnormal)
    {
        Matrix44::TransformDirection(ToDocumentAxes(normal), matrix, &normal);
        normal = ToModelAxes(normal);
    }
}

// Scales, then rotates, then translates the positions; normals keep their
// direction. Under Z up the node's values are turned to Y up like the
// positions were: translation (x, z, -y), scale (x, z, y), angles (x, -z, y).
void PlaceByTransformElements(const pugi::xml_node& node, Mesh& mesh)
{
    const TransformElements values = ReadTransformElements(node, kInstanceRotationSids);
    const Vec3& angles = values.angles;
    Vec3 scale = values.scale;
    Matrix44 matrix;
    if (gZup)
    {
        matrix.MakeRotationXYZ(angles.x, -angles.z, angles.y);
        scale = Vec3(scale.x, scale.z, scale.y);
    }
    else
    {
        matrix.MakeRotationXYZ(angles.x, angles.y, angles.z);
    }
    matrix.Translate(ToModelAxes(values.translation));
    for (Vec3& position : mesh.vertex)
    {
        Matrix44::TransformPoint(position * scale, matrix, &position);
    }
}

} // namespace

void ReadInstanceGeometry(const pugi::xml_node& instance, Mesh& mesh)
{
    const std::string id = ReferenceId(instance.attribute("url").value(), "instance_geometry");
    const pugi::xml_node geometry = FindGeometry(instance, id);
    if (!geometry)
    {
        Fail("Error: No geometry has the id or name " + id + ".");
    }
    mesh.name = geometry.attribute("name").value();
    ReadMesh(geometry.child("mesh"), mesh);

    const pugi::xml_node node = instance.parent();
    const pugi::xml_node matrixElement = node.child("matrix");
    if (matrixElement)
    {
        PlaceByMatrix(matrixElement, mesh);
    }
    else
    {
        PlaceByTransformElements(node, mesh);
    }
}

void ReadNonMatrixTransform(const pugi::xml_node& node, Matrix44& matrix)
{
    const TransformElements values = ReadTransformElements(node, kNodeRotationSids);
    matrix.MakeRotationXYZ(values.angles.x, values.angles.y, values.angles.z);
    matrix.Scale(values.scale.x, values.scale.y, values.scale.z);
    matrix.m[12] = values.translation.x;
    matrix.m[13] = values.translation.y;
    matrix.m[14] = values.translation.z;
}
