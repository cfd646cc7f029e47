#include "SceneImpl.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "CameraImpl.hpp"
#include "Frustum.hpp"
#include "LightImpl.hpp"
#include "Log.hpp"
#include "MaterialImpl.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "TextureImpl.hpp"

struct SceneImpl::Impl
{
    void AddVisibleMeshes(SceneGraphNode* node, std::list<Mesh*>& outOpaqueMeshes,
                          std::list<Mesh*>& outTransparentMeshes);

    SceneGraphNode root;
    CameraImpl* activeCamera = nullptr;
    const TextureImpl* skybox = nullptr;
    std::vector<LightImpl*> lights;
};

namespace
{
// Room for the lights of a typical scene; more are appended all the same.
const std::size_t kReservedLights = 30;

// Built once: culling asks with them at every node and allocates only the
// list entries it inserts.
const std::string kNodeIsNull = "Node is null.";
const std::string kNoActiveCamera = "Scene has no active camera.";

// The world box must hold all eight corners: under a rotation that is not a
// multiple of 90 degrees the two stored corners alone give a box that cuts
// through the model. A coordinate of a transformed point is a sum of one
// product per local coordinate, then the translation; since rounding is
// monotonic, summing the smaller (larger) product of each term in the same
// order as Matrix44::TransformPoint gives exactly the smallest (largest)
// coordinate among the eight transformed corners, without transforming each.
bool WorldBoxInFrustum(const Frustum& frustum, const Vec3& localMin, const Vec3& localMax, const Matrix44& toWorld)
{
    const float low[3] = {localMin.x, localMin.y, localMin.z};
    const float high[3] = {localMax.x, localMax.y, localMax.z};
    float worldMin[3];
    float worldMax[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const auto product = [&](int term, const float* local) { return toWorld.m[term * 4 + axis] * local[term]; };
        float smallest = std::min(product(0, low), product(0, high));
        float largest = std::max(product(0, low), product(0, high));
        for (int term = 1; term < 3; ++term)
        {
            smallest += std::min(product(term, low), product(term, high));
            largest += std::max(product(term, low), product(term, high));
        }
        worldMin[axis] = smallest + toWorld.m[12 + axis];
        worldMax[axis] = largest + toWorld.m[12 + axis];
    }
    return frustum.BoxInFrustum(Vec3(worldMin[0], worldMin[1], worldMin[2]),
                                Vec3(worldMax[0], worldMax[1], worldMax[2]));
}

void AddVisibleMeshesOfModel(ModelImpl& model, const Frustum& frustum, std::list<Mesh*>& outOpaqueMeshes,
                             std::list<Mesh*>& outTransparentMeshes)
{
    const Matrix44& toWorld = model.ModelMatrix();
    if (!WorldBoxInFrustum(frustum, model.AABBMin(), model.AABBMax(), toWorld))
    {
        return;
    }
    for (Mesh& mesh : model.Meshes())
    {
        if (mesh.IsMorphTarget() || !WorldBoxInFrustum(frustum, mesh.AABBMin(), mesh.AABBMax(), toWorld))
        {
            continue;
        }
        mesh.SetModelMatrix(toWorld);
        std::list<Mesh*>& list = mesh.Material()->Opaque() ? outOpaqueMeshes : outTransparentMeshes;
        list.push_front(&mesh);
    }
}
}

// Culling decides per model, never per subtree: the children of a model
// that is out of view are tested all the same.
void SceneImpl::Impl::AddVisibleMeshes(SceneGraphNode* node, std::list<Mesh*>& outOpaqueMeshes,
                                       std::list<Mesh*>& outTransparentMeshes)
{
    Log::Assert(node != nullptr, kNodeIsNull);
    Log::Assert(activeCamera != nullptr, kNoActiveCamera);
    if (node == nullptr || activeCamera == nullptr)
    {
        return;
    }
    if (node->GetType() == SceneGraphNode::Type::Model)
    {
        AddVisibleMeshesOfModel(*static_cast<ModelImpl*>(node), activeCamera->GetFrustum(), outOpaqueMeshes,
                                outTransparentMeshes);
    }
    for (SceneGraphNode* child : node->Children())
    {
        AddVisibleMeshes(child, outOpaqueMeshes, outTransparentMeshes);
    }
}

Scene* CreateScene()
{
    return new SceneImpl();
}

SceneImpl::SceneImpl() : m(std::make_unique<Impl>())
{
    m->lights.reserve(kReservedLights);
}

SceneImpl::~SceneImpl() = default;

void SceneImpl::Add(Camera* camera)
{
    m->root.AddChild(camera);
}

void SceneImpl::Add(Light* light)
{
    if (m->root.AddChild(light))
    {
        m->lights.push_back(static_cast<LightImpl*>(light));
    }
}

void SceneImpl::Add(Model* model)
{
    m->root.AddChild(model);
}

void SceneImpl::SetActiveCamera(Camera* camera)
{
    if (camera == nullptr)
    {
        Log::PrintLine("SetActiveCamera: Tried to set a null camera.");
        return;
    }
    m->activeCamera = static_cast<CameraImpl*>(camera);
}

void SceneImpl::SetSkybox(const Texture* cubeMap)
{
    if (cubeMap == nullptr)
    {
        Log::PrintLine("SetSkybox: cubeMap is null.");
        return;
    }
    const TextureImpl* texture = static_cast<const TextureImpl*>(cubeMap);
    if (!texture->IsCubemap())
    {
        Log::PrintLine("SetSkybox: cubeMap is not a cube map.");
        return;
    }
    m->skybox = texture;
}

CameraImpl* SceneImpl::ActiveCamera() const
{
    if (m->activeCamera == nullptr)
    {
        Log::PrintLine("No active camera");
    }
    return m->activeCamera;
}

SceneGraphNode* SceneImpl::Root()
{
    return &m->root;
}

const TextureImpl* SceneImpl::Skybox() const
{
    return m->skybox;
}

void SceneImpl::Cull(std::list<Mesh*>& outOpaqueMeshes, std::list<Mesh*>& outTransparentMeshes)
{
    m->root.SolveMatrices();
    m->AddVisibleMeshes(&m->root, outOpaqueMeshes, outTransparentMeshes);
    AssignLights(outOpaqueMeshes);
    AssignLights(outTransparentMeshes);
}

// Only the layer masks decide: a light's position, direction and visibility
// play no part.
void SceneImpl::AssignLights(const std::list<Mesh*>& meshes) const
{
    for (Mesh* mesh : meshes)
    {
        mesh->ClearLights();
        const unsigned modelMask = mesh->Model()->GetLayerMask();
        for (LightImpl* light : m->lights)
        {
            if ((light->GetLayerMask() & modelMask) != 0)
            {
                mesh->AddLight(light);
            }
        }
    }
}

void SceneImpl::GetCameras(SceneGraphNode* node, bool renderTextureCamera, std::list<CameraImpl*>& outCameras)
{
    if (node->GetType() == SceneGraphNode::Type::Camera)
    {
        CameraImpl* camera = static_cast<CameraImpl*>(node);
        if ((camera->GetRenderTarget() != nullptr) == renderTextureCamera)
        {
            outCameras.push_front(camera);
        }
    }
    for (SceneGraphNode* child : node->Children())
    {
        GetCameras(child, renderTextureCamera, outCameras);
    }
}
