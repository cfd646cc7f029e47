// Loads each model file into a scene with a camera and a light, culls the
// scene and prints what the engine read and which meshes the camera sees,
// then turns the camera away step by step until nothing is left in view.
//
//     scene-viewer [--transparent TEXT]... FILE.trov...
//
// Meshes whose name contains a TEXT get a see-through material and so are
// listed as transparent.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Camera.hpp"
#include "Errors.hpp"
#include "Light.hpp"
#include "Material.hpp"
#include "MathUtil.hpp"
#include "Model.hpp"
#include "Scene.hpp"
#include "Vec3.hpp"
#include "ViewerFrame.hpp"

namespace
{
const float kFieldOfViewDegrees = 60;
const float kAspect = 800.0f / 600.0f;
const float kTurnStepDegrees = 5;

struct Options
{
    std::vector<std::string> transparentNames;
    std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options& out)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument != "--transparent")
        {
            out.files.push_back(argument);
        }
        else if (i + 1 < argc)
        {
            out.transparentNames.push_back(argv[++i]);
        }
        else
        {
            return false;
        }
    }
    return !out.files.empty();
}

// A mesh's name, with its index where the model has more meshes of that name.
std::string Label(const std::vector<MeshCounts>& meshes, std::size_t index)
{
    const std::string& name = meshes[index].name;
    const auto sameName = [&name](const MeshCounts& mesh) { return mesh.name == name; };
    if (std::count_if(meshes.begin(), meshes.end(), sameName) == 1)
    {
        return name;
    }
    return name + "#" + std::to_string(index);
}

std::string Join(const std::vector<MeshCounts>& meshes, const std::vector<std::size_t>& indices)
{
    if (indices.empty())
    {
        return "none";
    }
    std::string text;
    for (std::size_t index : indices)
    {
        text += (text.empty() ? "" : ", ") + Label(meshes, index);
    }
    return text;
}

// ", skinned by A, B, 2 animations" for a skinned or animated mesh.
std::string SkinAndAnimations(const MeshCounts& mesh)
{
    std::string text;
    for (const std::string& joint : mesh.joints)
    {
        text += (text.empty() ? ", skinned by " : ", ") + joint;
    }
    if (mesh.animations > 0)
    {
        text += ", " + std::to_string(mesh.animations) + (mesh.animations == 1 ? " animation" : " animations");
    }
    return text;
}

void PrintMeshesRead(const std::string& path, const std::vector<MeshCounts>& meshes)
{
    std::size_t vertices = 0;
    std::size_t triangles = 0;
    for (const MeshCounts& mesh : meshes)
    {
        vertices += mesh.vertices;
        triangles += mesh.triangles;
    }
    std::printf("%s: %zu %s, %zu vertices and %zu triangles read\n", path.c_str(), meshes.size(),
                meshes.size() == 1 ? "mesh" : "meshes", vertices, triangles);
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        std::printf("  %s: %zu vertices, %zu triangles%s\n", Label(meshes, i).c_str(), meshes[i].vertices,
                    meshes[i].triangles, SkinAndAnimations(meshes[i]).c_str());
    }
}

// Looks at the centre of the model's box from the front, above and to the
// right, from just far enough for the whole box to be in view.
void FrameModel(Camera& camera, Model& model)
{
    Vec3 boxMin;
    Vec3 boxMax;
    ModelBox(model, boxMin, boxMax);
    const Vec3 centre = (boxMin + boxMax) * 0.5f;
    const float radius = std::max((boxMax - boxMin).Length() * 0.5f, 1e-3f);
    const float distance = 1.1f * radius / std::sin(kFieldOfViewDegrees * 0.5f * MathUtil::deg2rad);
    Vec3 direction(1, 0.6f, 2);
    direction.Normalize();
    const Vec3 eye = centre + direction * distance;

    camera.SetProjection(kFieldOfViewDegrees, kAspect, distance * 0.01f, distance * 10);
    camera.LookAt(eye, centre, Vec3(0, 1, 0));
    std::printf("  camera at (%.2f, %.2f, %.2f) looking at (%.2f, %.2f, %.2f), %.0f degrees field of view\n", eye.x,
                eye.y, eye.z, centre.x, centre.y, centre.z, kFieldOfViewDegrees);
}

std::set<std::size_t> Listed(const CullResult& cull)
{
    std::set<std::size_t> listed(cull.opaque.begin(), cull.opaque.end());
    listed.insert(cull.transparent.begin(), cull.transparent.end());
    return listed;
}

std::vector<std::size_t> Without(const std::set<std::size_t>& all, const std::set<std::size_t>& removed)
{
    std::vector<std::size_t> rest;
    std::set_difference(all.begin(), all.end(), removed.begin(), removed.end(), std::back_inserter(rest));
    return rest;
}

// Turns the camera about the world's y axis and reports each step at which
// meshes leave the view, until none is left or it faces the other way.
void TurnAway(Camera& camera, Scene& scene, const std::vector<MeshCounts>& meshes, std::set<std::size_t> visible)
{
    std::printf("  turning the camera away, %.0f degrees at a time:\n", kTurnStepDegrees);
    for (float turned = kTurnStepDegrees; turned <= 180 && !visible.empty(); turned += kTurnStepDegrees)
    {
        camera.OffsetRotation(Vec3(0, 1, 0), kTurnStepDegrees);
        const std::set<std::size_t> now = Listed(CullScene(scene));
        if (now == visible)
        {
            continue;
        }
        const std::vector<std::size_t> stillVisible(now.begin(), now.end());
        const std::string rest = now.empty() ? "nothing left in view" : "still visible: " + Join(meshes, stillVisible);
        std::printf("    at %.0f degrees: %s culled; %s\n", turned, Join(meshes, Without(visible, now)).c_str(),
                    rest.c_str());
        visible = now;
    }
}

bool ShowModel(const std::string& path, const Options& options, Material& seeThrough)
{
    Error::Enum error = Error::NO_ERRORS;
    std::unique_ptr<Model> model(CreateModel(path, &error));
    if (error != Error::NO_ERRORS)
    {
        std::fprintf(stderr, "scene-viewer: cannot load %s (error %d)\n", path.c_str(), static_cast<int>(error));
        return false;
    }
    for (const std::string& name : options.transparentNames)
    {
        model->SetMaterialForMeshSubstring(&seeThrough, name);
    }
    std::unique_ptr<Camera> camera(CreateCamera());
    std::unique_ptr<Light> light(CreateLight());
    light->SetDirection(Vec3(-0.3f, -1, -0.5f));
    // Declared last so that it goes first: the scene owns none of the others.
    std::unique_ptr<Scene> scene(CreateScene());
    scene->Add(model.get());
    scene->Add(camera.get());
    scene->Add(light.get());
    scene->SetActiveCamera(camera.get());

    const std::vector<MeshCounts> meshes = MeshesRead(*model);
    PrintMeshesRead(path, meshes);
    FrameModel(*camera, *model);
    const CullResult cull = CullScene(*scene);
    std::printf("  visible opaque: %s\n", Join(meshes, cull.opaque).c_str());
    std::printf("  visible transparent: %s\n", Join(meshes, cull.transparent).c_str());
    TurnAway(*camera, *scene, meshes, Listed(cull));
    return true;
}
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "Usage: %s [--transparent TEXT]... FILE.trov...\n", argv[0]);
        return 1;
    }
    std::unique_ptr<Material> seeThrough(CreateMaterial());
    seeThrough->SetOpaque(false);
    for (const std::string& path : options.files)
    {
        if (!ShowModel(path, options, *seeThrough))
        {
            return 1;
        }
    }
    return 0;
}
