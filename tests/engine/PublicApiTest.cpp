// Uses the engine as an application does: the public headers and the shared
// library only (Screen is set as the application's start-up would).
#include <gtest/gtest.h>

#include <memory>

#include "Camera.hpp"
#include "Light.hpp"
#include "Matrix.hpp"
#include "Quaternion.hpp"
#include "Screen.hpp"

namespace
{
TEST(PublicApi, CameraIsSteeredAndProjects)
{
    Screen::SetSize(800, 600);
    std::unique_ptr<Camera> camera(CreateCamera());
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(SceneGraphNode::Type::Camera, camera->GetType());

    camera->SetProjection(90, 800.0f / 600.0f, 1, 100);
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
    const Vec3 pixel = fresh->ScreenPoint(Vec3(0.5f, 0.5f, -3));
    EXPECT_EQ(600, pixel.x);
    EXPECT_EQ(150, pixel.y);
    EXPECT_EQ(-3, pixel.z);
}

TEST(PublicApi, LightsAndCamerasFormAGraph)
{
    std::unique_ptr<Camera> camera(CreateCamera());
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
    camera->SolveMatrices();
    EXPECT_EQ(SceneGraphNode::Type::Light, light->GetType());
}
}
