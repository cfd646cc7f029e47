#ifndef TROVANE_SCENEIMPL_HPP
#define TROVANE_SCENEIMPL_HPP

#include <list>
#include <memory>

#include "Scene.hpp"

class CameraImpl;
class Mesh;
class SceneGraphNode;
class TextureImpl;

class SceneImpl : public Scene
{
public:
    SceneImpl();
    ~SceneImpl() override;

    void Add(Camera* camera) override;
    void Add(Light* light) override;
    void Add(Model* model) override;
    void SetActiveCamera(Camera* camera) override;
    void SetSkybox(const Texture* cubeMap) override;

    // Reports a missing camera on every call.
    CameraImpl* ActiveCamera() const;
    SceneGraphNode* Root();
    const TextureImpl* Skybox() const;

    // Solves every node's matrix, then puts each visible mesh at the front of
    // the opaque or the transparent list and gives it the scene's lights
    // that share a layer bit with its model. The lists are not emptied
    // first. The pointers point into the models' own meshes.
    void Cull(std::list<Mesh*>& outOpaqueMeshes, std::list<Mesh*>& outTransparentMeshes);
    // Puts the cameras below and including the node that have (or, with
    // false, have not) a render target at the front of the list.
    void GetCameras(SceneGraphNode* node, bool renderTextureCamera, std::list<CameraImpl*>& outCameras);

private:
    void AssignLights(const std::list<Mesh*>& meshes) const;

    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
