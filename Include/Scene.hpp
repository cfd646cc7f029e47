#ifndef TROVANE_SCENE_HPP
#define TROVANE_SCENE_HPP

#include "Export.hpp"

class Camera;
class Light;
class Model;
class Texture;

// The models, cameras and lights of one scene under a single root node. The
// scene owns none of them: the application keeps each alive while the
// scene refers to it.
class Scene
{
public:
    virtual ~Scene() {}

    // Adding a camera does not make it the active one.
    virtual void Add(Camera* camera) = 0;
    // The light is given to the meshes whose model shares a layer bit with it.
    virtual void Add(Light* light) = 0;
    virtual void Add(Model* model) = 0;
    // The camera culling uses; it need not have been added. Null is refused.
    virtual void SetActiveCamera(Camera* camera) = 0;
    // Only a cube map is taken; anything else leaves the skybox as it was.
    virtual void SetSkybox(const Texture* cubeMap) = 0;
};

// The caller owns the scene and deletes it through this interface.
TROV_EXPORT Scene* CreateScene();

#endif
