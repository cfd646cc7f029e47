// Loads one model file with CreateModel, as a game does at start, and prints
// its mesh count; status 1 when the load fails.

#include <cstdio>
#include <memory>

#include "Model.hpp"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: model-load FILE.trov\n");
        return 1;
    }
    Error::Enum error = Error::count;
    const std::unique_ptr<Model> model(CreateModel(argv[1], &error));
    if (error != Error::NO_ERRORS)
    {
        std::fprintf(stderr, "%s: error %d\n", argv[1], static_cast<int>(error));
        return 1;
    }
    std::printf("%zu meshes\n", model->GetMeshNames().size());
    return 0;
}
