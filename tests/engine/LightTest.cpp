/*
 * Checks that a light keeps its colour and direction exactly as given, which is why the tolerances
 * are 0. The last test creates and deletes one through the public interface.
 */
#include <memory>

#include "LightImpl.hpp"
#include "TestSupport.hpp"

namespace
{
TEST(Light, NewLightDefaults)
{
    LightImpl light;
    EXPECT_EQ(SceneGraphNode::Type::Light, light.GetType());
    EXPECT_EQ(1u, light.GetLayerMask());
    ExpectVec3Near(Vec3(0.9f, 0.9f, 0.9f), light.Color(), 0);
    ExpectVec3Near(Vec3(0, 0, -1), light.Direction(), 0);
    ExpectVec3Near(Vec3(0, 0, 0), light.Position(), 0);
}

TEST(Light, ValuesAreStoredUnchanged)
{
    LightImpl light;
    // Length 5 is kept; a normalized direction would read back as (0, 0, -1).
    light.SetDirection(Vec3(0, 0, -5));
    light.SetColor(Vec3(2, 0, 0));
    light.SetType(Light::Type::Directional);
    ExpectVec3Near(Vec3(0, 0, -5), light.Direction(), 0);
    ExpectVec3Near(Vec3(2, 0, 0), light.Color(), 0);
}

TEST(Light, NodeTransformLeavesDirectionAlone)
{
    LightImpl light;
    light.SetDirection(Vec3(1, 0, 0));
    Quaternion turn;
    turn.FromAxisAngle(Vec3(0, 1, 0), 90);
    light.SetRotation(turn);
    light.SetPosition(Vec3(3, 3, 3));
    // Solving applies the quarter turn to the node, which would swing (1, 0, 0) onto the z axis if
    // the direction followed it.
    light.SolveMatrices();
    ExpectVec3Near(Vec3(1, 0, 0), light.Direction(), 0);
}

TEST(Light, FactoryMakesALightDeletedThroughTheInterface)
{
    std::unique_ptr<Light> light(CreateLight());
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(SceneGraphNode::Type::Light, light->GetType());
}
}
