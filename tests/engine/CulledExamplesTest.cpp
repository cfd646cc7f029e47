// The shipped example files, converted by the real programs, placed in one
// scene and culled against cameras looking in many directions.
#include <cmath>
#include <filesystem>
#include <list>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CameraImpl.hpp"
#include "LightImpl.hpp"
#include "Mesh.hpp"
#include "ModelImpl.hpp"
#include "RunProgram.hpp"
#include "SceneImpl.hpp"
#include "TestSupport.hpp"

namespace
{
namespace fs = std::filesystem;

// The transform given to one model. The test table fills it in field order, and its axes all have
// length one, for example (0.6, 0, 0.8), since 0.36 + 0.64 = 1.
struct Placement
{
    Vec3 axis;
    float degrees;
    float scale;
    Vec3 position;
};

// Tests a point against the clip volume without dividing by w: it is inside when x, y and z all
// lie between -w and w. Clip (3, -1, 2, 4) counts as on screen, (5, 0, 2, 4) does not because 5 is
// more than 4. A point behind a perspective camera has a negative w and fails.
bool OnScreen(const Vec3& world, const Matrix44& viewProjection)
{
    Vec4 clip;
    Matrix44::TransformPoint(Vec4(world.x, world.y, world.z, 1), viewProjection, &clip);
    return clip.w > 0 && std::fabs(clip.x) <= clip.w && std::fabs(clip.y) <= clip.w && std::fabs(clip.z) <= clip.w;
}

// Three normally distributed coordinates, once normalized, spread evenly over the sphere. Uniform
// ones would crowd towards the corners of a cube.
Vec3 RandomDirection(std::mt19937& random)
{
    std::normal_distribution<float> normal;
    Vec3 direction(normal(random), normal(random), normal(random));
    direction.Normalize();
    return direction;
}

// Holds one scene with both converted models, a light and the active camera. A test places the
// models, solves the matrices, aims the camera and then compares what Listed returns with what it
// expects to be in view.
class CulledExamples : public testing::Test
{
protected:
    void SetUp() override
    {
        directory = trovtest::MakeTempDir();
        ship = Convert(WAVEFRONT_IMPORT, "ship.obj");
        crate = Convert(COLLADA_IMPORT, "crate.dae");
        for (ModelImpl* model : Models())
        {
            // A model without meshes would leave nothing to cull, and the tests take a random
            // number modulo the mesh count. A failure here also keeps the test body from running.
            ASSERT_FALSE(model->Meshes().empty());
            scene->Add(model);
        }
        scene->Add(&light);
        // Cull takes no camera argument, so the scene has to be told which one to use.
        scene->SetActiveCamera(&camera);
    }

    void TearDown() override { fs::remove_all(directory); }

    // Copies the example into the temporary directory first, so that the program can be given a
    // bare file name there and the result is looked for beside the copy.
    std::unique_ptr<ModelImpl> Convert(const char* program, const std::string& name)
    {
        fs::copy_file(fs::path(EXAMPLES_DIR) / name, fs::path(directory) / name);
        const trovtest::RunResult run = trovtest::RunProgram(program, {name}, directory);
        EXPECT_EQ(0, run.status) << run.err;
        Error::Enum error = Error::count;
        // Drops a three-letter extension but keeps the dot: "ship.obj" has 8 characters, the first
        // 5 are "ship.", and the path ends in "ship.trov". An extension of another length would
        // give a wrong path.
        const std::string path = directory + "/" + name.substr(0, name.size() - 3) + "trov";
        std::unique_ptr<ModelImpl> model(static_cast<ModelImpl*>(CreateModel(path, &error)));
        EXPECT_EQ(Error::NO_ERRORS, error) << path;
        return model;
    }

    std::vector<ModelImpl*> Models() const { return {ship.get(), crate.get()}; }

    // Sets only the model's own rotation, scale and position. The matrices have to be solved from
    // the root before ModelMatrix or Cull is relied on.
    void Place(ModelImpl& model, const Placement& placement)
    {
        Quaternion rotation;
        rotation.FromAxisAngle(placement.axis, placement.degrees);
        model.SetRotation(rotation);
        model.SetScale(placement.scale);
        model.SetPosition(placement.position);
    }

    std::set<const Mesh*> Listed()
    {
        std::list<Mesh*> opaque;
        std::list<Mesh*> transparent;
        scene->Cull(opaque, transparent);
        std::set<const Mesh*> listed(opaque.begin(), opaque.end());
        listed.insert(transparent.begin(), transparent.end());
        // A set drops duplicates, so the sizes agree only when no mesh is repeated within a list
        // or across the two. Three opaque and two transparent entries with one mesh in both would
        // give 5 against 4.
        EXPECT_EQ(opaque.size() + transparent.size(), listed.size()) << "a mesh listed twice";
        return listed;
    }

    // The meshes that have at least one vertex inside the camera's view.
    std::set<const Mesh*> MeshesOnScreen()
    {
        Matrix44 viewProjection;
        Matrix44::Multiply(camera.View(), camera.Projection(), viewProjection);
        std::set<const Mesh*> onScreen;
        for (ModelImpl* model : Models())
        {
            for (const Mesh& mesh : model->Meshes())
            {
                for (const Vertex& vertex : mesh.Vertices())
                {
                    Vec3 world;
                    Matrix44::TransformPoint(vertex.position, model->ModelMatrix(), &world);
                    // One vertex in view is enough. A mesh whose triangles cross the view while
                    // all its vertices lie outside is not counted, so the result may be compared
                    // in one direction only: on screen must mean listed, but listed need not mean
                    // on screen.
                    if (OnScreen(world, viewProjection))
                    {
                        onScreen.insert(&mesh);
                        break;
                    }
                }
            }
        }
        return onScreen;
    }

    std::string directory;
    // Members are destroyed in reverse order of declaration, so the scene goes while the models
    // added to it still exist. Keep the models declared before it.
    std::unique_ptr<ModelImpl> ship;
    std::unique_ptr<ModelImpl> crate;
    std::unique_ptr<SceneImpl> scene{static_cast<SceneImpl*>(CreateScene())};
    CameraImpl camera;
    LightImpl light;
};

// Each camera looks straight at a vertex of some mesh from a random side, so
// something is always on screen, often only the corner of a turned model.
TEST_F(CulledExamples, NoMeshWithAVertexOnScreenIsCulled)
{
    // Each row places the ship first and the crate second. The rows go from unturned models to
    // tilted axes, uneven sizes and a ship scaled by -1, which mirrors it and swaps the low and
    // high ends of its extent.
    const Placement placements[][2] = {
        {{Vec3(0, 1, 0), 0, 1, Vec3(0, 0, 0)}, {Vec3(0, 1, 0), 0, 1, Vec3(5, 0, 0)}},
        {{Vec3(0, 1, 0), 45, 1, Vec3(0, 0, 0)}, {Vec3(0, 1, 0), 45, 1.5f, Vec3(5, 0, -3)}},
        {{Vec3(1, 0, 0), 30, 2, Vec3(-4, 1, 0)}, {Vec3(0.6f, 0, 0.8f), 60, 1, Vec3(3, -2, 1)}},
        {{Vec3(0, 0, 1), 135, -1, Vec3(0, 0, 2)}, {Vec3(0, 1, 0), 20, 0.5f, Vec3(0, 4, 0)}},
    };
    const float fieldsOfView[] = {5, 30, 60, 100};
    // A fixed seed repeats the same run, so the placement and trial in a failure message are
    // enough to find the case again.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> distance(2, 40);
    std::size_t culled = 0;
    for (const auto& placement : placements)
    {
        Place(*ship, placement[0]);
        Place(*crate, placement[1]);
        scene->Root()->SolveMatrices();
        for (int trial = 0; trial < 200; ++trial)
        {
            // Even trials aim at the ship and odd ones at the crate. As the field of view goes by
            // trial % 4, the ship is seen at 5 and 60 degrees and the crate at 30 and 100.
            ModelImpl* model = Models()[trial % 2];
            const Mesh& mesh = model->Meshes()[random() % model->Meshes().size()];
            Vec3 target;
            Matrix44::TransformPoint(mesh.Vertices()[random() % mesh.Vertices().size()].position,
                                     model->ModelMatrix(), &target);
            const Vec3 back = RandomDirection(random);
            // The up vector must not be parallel to the viewing direction, or the camera has no
            // defined sideways axis. A nearly vertical view therefore takes the x axis instead.
            const Vec3 up = std::fabs(back.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
            camera.SetProjection(fieldsOfView[trial % 4], 4.0f / 3.0f, 0.1f, 200);
            // The eye stands 2 to 40 units from the vertex, well between the near plane at 0.1 and
            // the far plane at 200, so the vertex falls in the middle of the view.
            camera.LookAt(target + back * distance(random), target, up);

            const std::set<const Mesh*> listed = Listed();
            const std::set<const Mesh*> onScreen = MeshesOnScreen();
            // Guards the test itself: if the chosen vertex were not found on screen, the loop
            // below could pass without having compared that mesh.
            ASSERT_EQ(1u, onScreen.count(&mesh)) << "the looked-at vertex is on screen";
            for (const Mesh* shown : onScreen)
            {
                EXPECT_EQ(1u, listed.count(shown)) << shown->Name() << " is on screen but culled, placement "
                                                   << (&placement - placements) << ", trial " << trial;
            }
            culled += ship->Meshes().size() + crate->Meshes().size() - listed.size();
        }
    }
    // The cameras really do cull: narrow views leave meshes out.
    EXPECT_GT(culled, 0u);
}

TEST_F(CulledExamples, NothingIsListedBehindTheCamera)
{
    scene->Root()->SolveMatrices();
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial)
    {
        const Vec3 away = RandomDirection(random);
        const Vec3 up = std::fabs(away.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // The eye is 50 units from the origin and looks further outwards, so everything within 50
        // units of the origin lies behind it. The models keep their default placement near there.
        const Vec3 eye = away * 50;
        camera.SetProjection(90, 4.0f / 3.0f, 0.1f, 200);
        camera.LookAt(eye, eye + away, up);
        EXPECT_TRUE(Listed().empty()) << "trial " << trial;
    }
}
}
