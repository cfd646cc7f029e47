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
                TextValues in = ElementValues(rotate);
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

// The matrix of a node's translate, rotate and scale elements in the
// document's axes, for row vectors like every other matrix: a point is
// scaled, then turned about X, Y and Z in that order (the column-vector
// rotations Rz * Ry * Rx of the document, transposed), then translated.
Matrix44 TransformElementsMatrix(const pugi::xml_node& node, const RotationSids& sids)
{
    Vec3 translation;
    ReadVec3(node.child("translate"), translation);
    const Vec3 angles = ReadRotationAngles(node, sids);
    Vec3 scale(1, 1, 1);
    ReadVec3(node.child("scale"), scale);

    Matrix44 matrix;
    matrix.MakeRotationXYZ(angles.x, angles.y, angles.z);
    matrix.Transpose(matrix);
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            matrix.m[row * 4 + column] *= factors[row];
        }
    }
    matrix.m[12] = translation.x;
    matrix.m[13] = translation.y;
    matrix.m[14] = translation.z;
    return matrix;
}

// Normals are turned like the positions, in the document's axes; they are
// not renormalised, so a scaling matrix changes their length.
void TurnNormals(const Matrix44& matrix, std::vector<Vec3>& normals)
{
    for (Vec3& normal : normals)
    {
        Matrix44::TransformDirection(ToDocumentAxes(normal), matrix, &normal);
        normal = ToModelAxes(normal);
    }
}

} // namespace

void ReadInstanceGeometry(const DocumentLookups& lookups, const pugi::xml_node& instance, Mesh& mesh)
{
    const std::string id = ReferenceId(instance.attribute("url").value(), "instance_geometry");
    const pugi::xml_node geometry = lookups.GeometryByIdOrName(id);
    if (!geometry)
    {
        Fail("Error: No geometry has the id or name " + id + ".");
    }
    mesh.name = geometry.attribute("name").value();
    ReadMesh(lookups, geometry.child("mesh"), mesh);

    const Matrix44& matrix = lookups.Placement(instance.parent());
    MovePositions(matrix, mesh.vertex);
    TurnNormals(matrix, mesh.vnormal);
}

Matrix44 InstancingNodeMatrix(const pugi::xml_node& node)
{
    const pugi::xml_node matrixElement = node.child("matrix");
    if (!matrixElement)
    {
        return TransformElementsMatrix(node, kInstanceRotationSids);
    }
    Matrix44 matrix;
    ReadMatrix(matrixElement, matrix);
    return matrix;
}

void MovePositions(const Matrix44& matrix, std::vector<Vec3>& positions)
{
    for (Vec3& position : positions)
    {
        Matrix44::TransformPoint(ToDocumentAxes(position), matrix, &position);
        position = ToModelAxes(position);
    }
}

void ReadNonMatrixTransform(const pugi::xml_node& node, Matrix44& matrix)
{
    matrix = TransformElementsMatrix(node, kNodeRotationSids);
}
