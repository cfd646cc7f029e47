// Uses the engine as an application does: the public headers and the shared
// library only (Screen is set as the application's start-up would).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Camera.hpp"
#include "Light.hpp"
#include "Material.hpp"
#include "Matrix.hpp"
#include "Model.hpp"
#include "Quaternion.hpp"
#include "RecordBuilder.hpp"
#include "Scene.hpp"
#include "Screen.hpp"
#include "Texture.hpp"

namespace
{
TEST(PublicApi, CameraIsSteeredAndProjects)
{
    // Needed before ScreenPoint below, whose pixels depend on this size.
    Screen::SetSize(800, 600);
    std::unique_ptr<Camera> camera(CreateCamera());
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(SceneGraphNode::Type::Camera, camera->GetType());

    camera->SetProjection(90, 800.0f / 600.0f, 1, 100);
    // Starts at (0, 0, 5). The three moves then give x = 1, y = -1 and z = 5 + 2 = 7, so this
    // MoveForward increases z.
    camera->LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    camera->MoveForward(2);
    camera->MoveRight(1);
    camera->MoveUp(-1);
    const Vec3 position = camera->Position();
    EXPECT_NEAR(1, position.x, 1e-6f);
    EXPECT_NEAR(-1, position.y, 1e-6f);
    EXPECT_NEAR(7, position.z, 1e-6f);

    // A pitch of 60 degrees is refused, a yaw never is.
    camera->OffsetRotation(Vec3(1, 0, 0), 60);
    camera->OffsetRotation(Vec3(0, 1, 0), 120);
    EXPECT_TRUE(camera->Children().empty());

    // The orthographic screen mapping with the identity camera of a new one.
    std::unique_ptr<Camera> fresh(CreateCamera());
    // With an 800 by 600 screen, x is (0.5 * 0.5 + 0.5) * 800 = 600. The y axis is flipped, as
    // pixel rows count downwards: (1 - 0.75) * 600 = 150. Depth passes through unchanged.
    const Vec3 pixel = fresh->ScreenPoint(Vec3(0.5f, 0.5f, -3));
    EXPECT_EQ(600, pixel.x);
    EXPECT_EQ(150, pixel.y);
    EXPECT_EQ(-3, pixel.z);
}

TEST(PublicApi, LightsAndCamerasFormAGraph)
{
    std::unique_ptr<Camera> camera(CreateCamera());
    // Declared after the camera and so destroyed before it, while its parent still exists.
    std::unique_ptr<Light> light(CreateLight());
    light->SetColor(Vec3(1, 0.5f, 0));
    light->SetDirection(Vec3(0, -1, 0));
    light->SetType(Light::Type::Directional);
    light->SetLayerMask(2);
    EXPECT_TRUE(camera->AddChild(light.get()));
    EXPECT_EQ(camera.get(), light->Parent());
    EXPECT_EQ(2u, light->GetLayerMask());

    Quaternion turn;
    turn.FromAxisAngle(Vec3(0, 1, 0), 90);
    camera->SetRotation(turn);
    camera->SetPosition(Vec3(1, 2, 3));
    // Called once the rotation and position are set, with the light attached as a child.
    camera->SolveMatrices();
    EXPECT_EQ(SceneGraphNode::Type::Light, light->GetType());
}

// One mesh "hull" with one triangle, no skin and no animations.
std::string SmallModelFile()
{
    RecordBuilder b;
    // File tag, model box and a mesh count of one; the mesh record starts on the next line with
    // its own box.
    b.Text("t9").Floats({0, 0, 0, 1, 1, 0}).U16(1);
    b.Floats({0, 0, 0, 1, 1, 0}).U16(4).Text("hull").U16(3);
    for (int i = 0; i < 3; ++i)
    {
        // The remainder and quotient of i by 2 give the corners (0, 0), (1, 0) and (0, 1), a right
        // triangle in the plane z = 0 that fits the stated box.
        b.Floats({static_cast<float>(i % 2), static_cast<float>(i / 2), 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1});
    }
    // One triangle over the indices 0, 1 and 2, with a normal along +z.
    b.U16(1).U16(0).U16(1).U16(2).Floats({0, 0, 1});
    // No morph target, no target names, no skin and no animations, then the end marker. The
    // animation count takes two bytes, the three values before it one byte each.
    b.U8(0).U8(0).U8(0).I16(0).U8(100);
    return b.Bytes();
}

TEST(PublicApi, ModelsGetMaterialsWithTextures)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("trovane-public-" + std::to_string(getpid()) + ".trov");
    std::ofstream(path, std::ios::binary) << SmallModelFile();

    // A value no successful load reports, so the check below fails if CreateModel leaves it
    // untouched.
    Error::Enum error = Error::count;
    std::unique_ptr<Model> model(CreateModel(path.string(), &error));
    // Removed straight after the first load, so the second CreateModel below cannot read the file
    // and has to use the cached model.
    std::filesystem::remove(path);
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(Error::NO_ERRORS, error);
    EXPECT_EQ(SceneGraphNode::Type::Model, model->GetType());
    EXPECT_EQ((std::vector<std::string>{"hull"}), model->GetMeshNames());
    EXPECT_TRUE(model->GetMeshJointNames("hull").empty());

    std::unique_ptr<Material> material(CreateMaterial());
    EXPECT_TRUE(material->Opaque());
    EXPECT_EQ(Error::NO_ERRORS, material->SetShaders("lit", "lit", "", ""));
    std::unique_ptr<Texture> image(
        CreateTexture("public-hull.png", true, true, Texture::Tiling::Repeat, Texture::Filter::Anisotropic8));
    std::unique_ptr<Texture> sky(CreateTextureCube("l.png", "r.png", "t.png", "b.png", "f.png", "k.png"));
    std::unique_ptr<Texture> target(CreateRenderTexture(512, 256));
    std::unique_ptr<Texture> cubeTarget(CreateRenderTextureCube(128));
    // Sizes are expected to be 0 at this point, even for the target requested as 512 by 256.
    EXPECT_EQ(0, image->Width());
    EXPECT_EQ(0, target->Height());
    material->SetTexture("diffuse", image.get());
    material->SetTexture("sky", sky.get());
    material->SetFloat("gloss", 0.5f);
    material->SetVector("tint", Vec4(1, 1, 1, 1));
    model->SetMaterialForMesh(material.get(), "hull");
    // "hu" is part of "hull", so both setters reach the same mesh.
    model->SetMaterialForMeshSubstring(material.get(), "hu");
    model->ApplyAnimation(0, 10);

    // Must pass exactly the same path string as before, because the string is the cache key.
    std::unique_ptr<Model> again(CreateModel(path.string(), &error));
    EXPECT_EQ(Error::NO_ERRORS, error) << "the path is cached";
    EXPECT_EQ(model->GetMeshNames(), again->GetMeshNames());
}

TEST(PublicApi, ScenesHoldModelsCamerasAndLightsUnderOneRoot)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("trovane-public-scene-" + std::to_string(getpid()) + ".trov");
    std::ofstream(path, std::ios::binary) << SmallModelFile();
    Error::Enum error = Error::count;
    std::unique_ptr<Model> model(CreateModel(path.string(), &error));
    // The model keeps its meshes in memory, so the scene needs no file from here on.
    std::filesystem::remove(path);
    ASSERT_EQ(Error::NO_ERRORS, error);
    std::unique_ptr<Camera> camera(CreateCamera());
    std::unique_ptr<Light> light(CreateLight());
    std::unique_ptr<Texture> sky(CreateTextureCube("pl.png", "pr.png", "pt.png", "pb.png", "pf.png", "pk.png"));

    std::unique_ptr<Scene> scene(CreateScene());
    ASSERT_NE(nullptr, scene);
    scene->Add(model.get());
    scene->Add(camera.get());
    scene->Add(light.get());
    scene->SetActiveCamera(camera.get());
    scene->SetSkybox(sky.get());
    // The root is reached through a child's parent. It belongs to the graph but is neither model,
    // camera nor light, hence the type None.
    SceneGraphNode* root = model->Parent();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(SceneGraphNode::Type::None, root->GetType());
    EXPECT_EQ(root, camera->Parent());
    EXPECT_EQ(root, light->Parent());
    // The children are listed newest first: added as model, camera, light, they come back in
    // reverse order.
    EXPECT_EQ((std::list<SceneGraphNode*>{light.get(), camera.get(), model.get()}), root->Children());

    // The scene owns none of them: each outlives it.
    scene.reset();
    // Reading the names after the scene is gone shows that the model and its data were not
    // destroyed with it.
    EXPECT_EQ((std::vector<std::string>{"hull"}), model->GetMeshNames());
}
}
