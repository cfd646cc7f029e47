// Loads the model file it is given into a scene with a camera, through the
// engine's factories and public headers only, and names the model's meshes.
#include <cstdio>
#include <memory>
#include <string>

#include "Camera.hpp"
#include "Errors.hpp"
#include "Model.hpp"
#include "Scene.hpp"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "Usage: %s model.trov\n", argv[0]);
        return 1;
    }
    Error::Enum error = Error::count;
    std::unique_ptr<Model> model(CreateModel(argv[1], &error));
    if (error != Error::NO_ERRORS)
    {
        std::fprintf(stderr, "%s: error %d\n", argv[1], static_cast<int>(error));
        return 1;
    }
    std::unique_ptr<Camera> camera(CreateCamera());
    camera->LookAt(Vec3(4, 5, 8), Vec3(0, 2.6f, 0), Vec3(0, 1, 0));
    // Deleted before what it holds.
    std::unique_ptr<Scene> scene(CreateScene());
    scene->Add(model.get());
    scene->Add(camera.get());
    scene->SetActiveCamera(camera.get());

    if (model->Parent() == nullptr || camera->Parent() != model->Parent())
    {
        std::fprintf(stderr, "The scene did not take the model and the camera.\n");
        return 1;
    }

    std::string names;
    for (const std::string& name : model->GetMeshNames())
    {
        names += " " + name;
    }
    std::printf("%zu meshes:%s\n", model->GetMeshNames().size(), names.c_str());
    return 0;
}
