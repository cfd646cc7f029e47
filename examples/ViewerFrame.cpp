/*
 * Turns engine-side meshes and cull lists into plain counts, boxes and indices, reached by casting
 * the public Model and Scene to their implementation classes. The casts are unchecked, so each
 * object passed in must really be a ModelImpl or a SceneImpl.
 */
#include "ViewerFrame.hpp"

#include <list>

#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "SceneImpl.hpp"

namespace
{
std::vector<std::size_t> IndicesOf(const std::list<Mesh*>& meshes)
{
    std::vector<std::size_t> indices;
    for (const Mesh* mesh : meshes)
    {
        // Subtracting the start of the model's contiguous mesh storage gives the position: the
        // third mesh yields 2.
        indices.push_back(static_cast<std::size_t>(mesh - mesh->Model()->Meshes().data()));
    }
    return indices;
}
}

std::vector<MeshCounts> MeshesRead(Model& model)
{
    std::vector<MeshCounts> counts;
    for (const Mesh& mesh : static_cast<ModelImpl&>(model).Meshes())
    {
        counts.push_back(
            {mesh.Name(), mesh.Vertices().size(), mesh.Faces().size(), mesh.JointNames(), mesh.Animations().size()});
    }
    return counts;
}

void ModelBox(Model& model, Vec3& outMin, Vec3& outMax)
{
    const ModelImpl& impl = static_cast<ModelImpl&>(model);
    outMin = impl.AABBMin();
    outMax = impl.AABBMax();
}

CullResult CullScene(Scene& scene)
{
    std::list<Mesh*> opaque;
    std::list<Mesh*> transparent;
    static_cast<SceneImpl&>(scene).Cull(opaque, transparent);
    return {IndicesOf(opaque), IndicesOf(transparent)};
}
