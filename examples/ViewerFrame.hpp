#ifndef TROVANE_EXAMPLES_VIEWERFRAME_HPP
#define TROVANE_EXAMPLES_VIEWERFRAME_HPP

// The viewer's stand-in for a renderer's frame code: culling and the meshes
// a model read are engine-side operations that the public interfaces leave
// out. Only this part of the viewer includes engine-side headers; it hands
// the rest of the viewer plain values.

#include <cstddef>
#include <string>
#include <vector>

#include "Vec3.hpp"

class Model;
class Scene;

struct MeshCounts
{
    std::string name;
    std::size_t vertices;
    std::size_t triangles;
    // The joints of its skin, in file order, and the number of its animations.
    std::vector<std::string> joints;
    std::size_t animations;
};

// What the engine read of each mesh of the model, in file order.
std::vector<MeshCounts> MeshesRead(Model& model);

// The model's box in model space, from its file header.
void ModelBox(Model& model, Vec3& outMin, Vec3& outMax);

// The meshes one cull lists, as indices into their model's meshes, in the
// order of the lists.
struct CullResult
{
    std::vector<std::size_t> opaque;
    std::vector<std::size_t> transparent;
};

// Culls the scene against its active camera.
CullResult CullScene(Scene& scene);

#endif
