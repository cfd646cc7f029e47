// A skinned instance: the node its <skeleton> names becomes the mesh's joint
// tree, the node above that root places the skinned geometry and every joint
// of the skin (the root transform), then the skin and the animations are read.

#include <string>

#include "ColladaReader.hpp"
#include "ColladaValues.hpp"

namespace
{

// Deeper trees are refused: the joint records copy and free their subtrees
// recursively, and no rig comes near this.
const int kMaxJointDepth = 1000;

void ReadJointNode(const pugi::xml_node& node, Joint& joint, int depth)
{
    if (depth > kMaxJointDepth)
    {
        Fail("Error: Joint nodes are nested more than " + std::to_string(kMaxJointDepth) + " levels deep.");
    }
    joint.name = node.attribute("id").value();
    for (const pugi::xml_node& child : node.children())
    {
        const std::string name = child.name();
        if (name == "matrix")
        {
            ReadMatrix(child, joint.transform);
        }
        else if (name == "node")
        {
            joint.children.emplace_back();
            ReadJointNode(child, joint.children.back(), depth + 1);
        }
    }
}

// The id of the joint tree's root: the <skeleton> text without its first
// character, or empty when the instance names no skeleton.
std::string SkeletonRootId(const pugi::xml_node& node)
{
    const pugi::xml_node skeleton = node.first_element_by_path("instance_controller/skeleton");
    if (!skeleton)
    {
        return "";
    }
    return ReferenceId(ElementText(skeleton).c_str(), "skeleton");
}

// The transform of the top-level node that holds a skeleton root.
void ReadRootTransform(const pugi::xml_node& topLevelNode, Matrix44& rootTransform)
{
    const pugi::xml_node matrix = topLevelNode.child("matrix");
    if (matrix)
    {
        ReadMatrix(matrix, rootTransform);
    }
    else
    {
        ReadNonMatrixTransform(topLevelNode, rootTransform);
    }
}

// Only the children of top-level nodes are searched for the root; each
// top-level node holding one is read into the same tree.
SkeletonRoots ReadJointTree(const DocumentLookups& lookups, const std::string& rootId, Mesh& mesh,
                            Matrix44& rootTransform)
{
    SkeletonRoots roots;
    for (const DocumentLookups::SkeletonRoot& found : lookups.SkeletonRoots(rootId))
    {
        ReadRootTransform(found.topLevelNode, rootTransform);
        ReadJointNode(found.root, mesh.skeletonRoot, 0);
        Matrix44::Multiply(mesh.skeletonRoot.transform, rootTransform, mesh.skeletonRoot.transform);
        roots.push_back(found.root);
    }
    return roots;
}

} // namespace

void ReadSkeleton(const DocumentLookups& lookups, const pugi::xml_node& node, Mesh& mesh)
{
    Matrix44 rootTransform;
    const SkeletonRoots roots = ReadJointTree(lookups, SkeletonRootId(node), mesh, rootTransform);

    const pugi::xml_node instance = node.child("instance_controller");
    const std::string controllerId = ReferenceId(instance.attribute("url").value(), "instance_controller");
    const pugi::xml_node controller = lookups.Controller(controllerId);
    if (!controller)
    {
        return;
    }
    const pugi::xml_node skin = controller.child("skin");
    const std::string geometryId = ReferenceId(skin.attribute("source").value(), "skin");
    const pugi::xml_node geometry = lookups.GeometryById(geometryId);
    if (geometry)
    {
        ReadMesh(lookups, geometry.child("mesh"), mesh);
        MovePositions(rootTransform, mesh.vertex);
    }
    ReadSkin(lookups, skin, roots, mesh);
    ReadAnimations(lookups, mesh);
    for (Joint& joint : mesh.joints)
    {
        Matrix44::Multiply(rootTransform, joint.transform, joint.transform);
    }
}
