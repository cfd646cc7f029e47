// Culls a scene of 10,000 models of four meshes each against a camera that
// sees about half of them: time per tested box and per visible mesh, and
// heap allocations per cull.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocationCount.hpp"
#include "CameraImpl.hpp"
#include "Frustum.hpp"
#include "LightImpl.hpp"
#include "Mesh.hpp"
#include "ModelFileBytes.hpp"
#include "ModelImpl.hpp"
#include "SceneImpl.hpp"

namespace
{
const int kGridSide = 100;
const float kSpacing = 3;
const Vec3 kModelMin(0, 0, 0);
const Vec3 kModelMax(2, 1, 2);

// Four meshes, one per quarter of the model's box.
std::string FourMeshModel()
{
    std::vector<MeshSpec> meshes;
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        MeshSpec mesh;
        mesh.name = "quarter" + std::to_string(quarter);
        mesh.boxMin = Vec3(static_cast<float>(quarter % 2), 0, static_cast<float>(quarter / 2));
        mesh.boxMax = mesh.boxMin + Vec3(1, 1, 1);
        meshes.push_back(mesh);
    }
    return ModelFileBytes(kModelMin, kModelMax, meshes);
}

// A 100 by 100 grid of models on the ground, and a camera at the middle of
// its front edge looking across it, whose far plane leaves the back rows
// and whose sides leave the near corners out.
class CullScene
{
public:
    CullScene()
    {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("trovane-cull-bench-" + std::to_string(getpid()) + ".trov"))
                .string();
        std::ofstream(path, std::ios::binary) << FourMeshModel();
        for (int i = 0; i < kGridSide * kGridSide; ++i)
        {
            Error::Enum error = Error::count;
            models.emplace_back(static_cast<ModelImpl*>(CreateModel(path, &error)));
            const float column = static_cast<float>(i % kGridSide) - kGridSide / 2;
            const float row = static_cast<float>(i / kGridSide);
            models.back()->SetPosition(Vec3(column * kSpacing, 0, -row * kSpacing));
            scene.Add(models.back().get());
        }
        std::filesystem::remove(path);

        camera.SetProjection(90, 1, 0.1f, 200);
        camera.LookAt(Vec3(0, 1, 1), Vec3(0, 1, 0), Vec3(0, 1, 0));
        scene.Add(&camera);
        scene.Add(&light);
        scene.SetActiveCamera(&camera);
        CountWhatTheCameraSees();
    }

    SceneImpl scene;
    std::size_t modelsSeen = 0;
    std::size_t testedBoxes = 0;
    std::size_t visibleMeshes = 0;

private:
    // A first cull also gives every visible mesh room for its light, which
    // later culls reuse.
    void CountWhatTheCameraSees()
    {
        std::list<Mesh*> opaque;
        std::list<Mesh*> transparent;
        scene.Cull(opaque, transparent);
        visibleMeshes = opaque.size() + transparent.size();
        const Frustum& frustum = camera.GetFrustum();
        for (const auto& model : models)
        {
            const Vec3 position = model->Position();
            modelsSeen += frustum.BoxInFrustum(position + kModelMin, position + kModelMax) ? 1 : 0;
        }
        testedBoxes = models.size() + 4 * modelsSeen;
    }

    std::vector<std::unique_ptr<ModelImpl>> models;
    CameraImpl camera;
    LightImpl light;
};

void BM_CullTenThousandModels(benchmark::State& state)
{
    static CullScene world;
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        std::list<Mesh*> opaque;
        std::list<Mesh*> transparent;
        const std::size_t before = AllocationCount();
        world.scene.Cull(opaque, transparent);
        allocations += AllocationCount() - before;
        benchmark::DoNotOptimize(opaque.size());
    }
    const double culls = static_cast<double>(state.iterations());
    const auto perIteration = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["time_per_tested_box"] = benchmark::Counter(static_cast<double>(world.testedBoxes), perIteration);
    state.counters["time_per_visible_mesh"] =
        benchmark::Counter(static_cast<double>(world.visibleMeshes), perIteration);
    state.counters["allocations_per_cull"] = static_cast<double>(allocations) / culls;
    state.counters["visible_meshes"] = static_cast<double>(world.visibleMeshes);
    state.counters["tested_boxes"] = static_cast<double>(world.testedBoxes);
    state.counters["models_seen_percent"] = 100.0 * static_cast<double>(world.modelsSeen) / (kGridSide * kGridSide);
}
BENCHMARK(BM_CullTenThousandModels)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
