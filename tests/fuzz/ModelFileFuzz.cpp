// libFuzzer target: every input is written to a model file and loaded as
// CreateModel loads it. Whatever the bytes, the load ends with a result and
// touches nothing outside what it allocated; a crash, a sanitizer report or
// a leak ends the run.
//
// A path that loaded once is copied from the engine's cache from then on,
// without reading the file, and a path of its own for every input would
// grow the cache for as long as the fuzzer runs. So each input is loaded by
// LoadFromFile, the load of CreateModel, on a copy of a model that holds a
// mesh: such a model reads its file on every load and caches nothing, and
// every input starts from the same model.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "InputDir.hpp"
#include "ModelFileBytes.hpp"
#include "ModelImpl.hpp"

namespace
{
// A model of one mesh, loaded by CreateModel from a file of its own.
const ModelImpl& OneMeshModel(const InputDir& dir)
{
    static const ModelImpl model = [&] {
        const std::string bytes = ModelFileBytes({{"mesh", {Vec3(0, 0, 0)}, {}, {}}});
        const std::string path = dir.Written("one-mesh.trov", bytes.data(), bytes.size());
        Error::Enum error = Error::count;
        const std::unique_ptr<Model> created(CreateModel(path, &error));
        unlink(path.c_str());
        if (error != Error::NO_ERRORS)
        {
            std::abort();
        }
        return ModelImpl(static_cast<const ModelImpl&>(*created));
    }();
    return model;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputDir dir;
    const std::string path = dir.Written("input.trov", data, size);
    ModelImpl model(OneMeshModel(dir));
    const Error::Enum error = model.LoadFromFile(path);
    if (error != Error::NO_ERRORS && error != Error::CORRUPTED_DATA)
    {
        std::fprintf(stderr, "a model file that was written loads with result %d\n", static_cast<int>(error));
        std::abort();
    }
    return 0;
}
