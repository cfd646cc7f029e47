/*
 * Drives the engine's camera through its public calls and checks pose, projection, picking of
 * screen points and culling. The view matrix is cached: LookAt and the Move calls mark it for a
 * refresh that View then carries out, while a plain SetPosition does not. Several tests therefore
 * depend on when View is called, and call it early just to use up the refresh a new camera starts
 * with. Expected matrices come from the Matrix44 builders, and rotations are compared as
 * quaternions through a small subclass.
 */
#include <cmath>
#include <memory>

#include "CameraImpl.hpp"
#include "Frustum.hpp"
#include "MathUtil.hpp"
#include "Screen.hpp"
#include "TestSupport.hpp"

namespace
{
// Shows the rotation, which the node keeps to itself.
class InspectableCamera : public CameraImpl
{
public:
    const Quaternion& Rotation() const { return rotation; }
};

class CameraTest : public testing::Test
{
protected:
    // The size is static state that ScreenPoint scales by. The pixel values expected below hold
    // only for 800 by 600.
    void SetUp() override { Screen::SetSize(800, 600); }

    // gtest builds a new fixture for each test, so every test starts with a default camera. Inside
    // a table loop it is one and the same camera, which carries its pose from case to case.
    InspectableCamera camera;
};

TEST_F(CameraTest, NewCameraDefaults)
{
    EXPECT_EQ(SceneGraphNode::Type::Camera, camera.GetType());
    // The field of view stays 0 until a perspective projection is set.
    EXPECT_EQ(0, camera.FOV());
    EXPECT_EQ(nullptr, camera.GetRenderTarget());
    ExpectMatrixNear(Matrix44::identity, camera.Projection(), 0);
    ExpectMatrixNear(Matrix44::identity, camera.View(), 0);
}

// The first refresh hands the frustum the origin and the direction (0, 0, 1):
// the camera looks down -z.
TEST_F(CameraTest, FirstRefreshPlacesFrustumAtOriginLookingDownMinusZ)
{
    camera.SetProjection(60, 1, 1, 100);
    const Frustum& frustum = camera.GetFrustum();
    // The box lies 10 in front of the camera, between the near plane at 1 and the far plane at
    // 100. The next one is its mirror image behind the camera.
    EXPECT_TRUE(frustum.BoxInFrustum(Vec3(-1, -1, -11), Vec3(1, 1, -9)));
    EXPECT_FALSE(frustum.BoxInFrustum(Vec3(-1, -1, 9), Vec3(1, 1, 11)));
}

TEST_F(CameraTest, ViewAfterLookAtEqualsLookAtMatrix)
{
    struct Case
    {
        Vec3 eye;
        Vec3 center;
        Vec3 up;
    };
    const Case cases[] = {
        {Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(3, 4, -2), Vec3(-1, 0.5f, 6), Vec3(0, 1, 0)},
        {Vec3(-7, 2, 1), Vec3(0, 0, 0), Vec3(0.2f, 1, -0.1f)},
        // Looking down -x, then +x: the quaternion takes its other branches.
        {Vec3(5, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(-5, 0, 0), Vec3(0, 0, 0), Vec3(0, 0, 1)},
        {Vec3(0, 0, -5), Vec3(0, 0, 0), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.eye.x << " " << c.eye.y << " " << c.eye.z);
        // The camera still has the pose of the previous case, so LookAt must replace position and
        // rotation completely.
        camera.LookAt(c.eye, c.center, c.up);
        Matrix44 expected;
        expected.MakeLookAt(c.eye, c.center, c.up);
        // LookAt keeps a position and a quaternion, and View builds its matrix from those. The
        // small tolerance covers that round trip, while the position has to come back exactly.
        ExpectMatrixNear(expected, camera.View(), 1e-5f);
        ExpectVec3Near(c.eye, camera.Position(), 0);
    }
}

TEST_F(CameraTest, MovesFollowTheCameraAxes)
{
    struct Case
    {
        // A pointer to member lets one table drive all three moves.
        void (CameraImpl::*move)(float);
        float amount;
        Vec3 expected;
    };
    const Case cases[] = {
        {&CameraImpl::MoveForward, 2, Vec3(0, 0, 7)},  {&CameraImpl::MoveForward, -2, Vec3(0, 0, 3)},
        {&CameraImpl::MoveForward, 0, Vec3(0, 0, 5)},  {&CameraImpl::MoveRight, 2, Vec3(2, 0, 5)},
        {&CameraImpl::MoveRight, -1, Vec3(-1, 0, 5)},  {&CameraImpl::MoveUp, 1.5f, Vec3(0, 1.5f, 5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.amount);
        // Puts the camera back at (0, 0, 5) with the identity rotation, so its axes are the
        // world's. MoveForward runs along the camera's z axis: 2 leads to z = 7, away from the
        // point looked at, and -2 to z = 3.
        camera.LookAt(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
        ExpectQuaternionNear(Quaternion(), camera.Rotation(), 0);
        (camera.*c.move)(c.amount);
        ExpectVec3Near(c.expected, camera.Position(), 1e-6f);
    }
}

TEST_F(CameraTest, MoveUpIsWorldYWhateverTheRotation)
{
    camera.OffsetRotation(Vec3(0, 1, 0), 90);
    camera.SetPosition(Vec3(1, 2, 3));
    camera.MoveUp(1);
    EXPECT_EQ(1.0f, camera.Position().x);
    EXPECT_EQ(3.0f, camera.Position().y);
    EXPECT_EQ(3.0f, camera.Position().z);

    // Forward now follows the turned z axis.
    camera.MoveForward(1);
    // After the yaw of 90 degrees the camera's z axis lies along world x, so a step of 1 from (1,
    // 3, 3) ends at (2, 3, 3).
    ExpectVec3Near(Vec3(2, 3, 3), camera.Position());
}

TEST_F(CameraTest, PitchIsLimitedInBothDirections)
{
    struct Step
    {
        Vec3 axis;
        float angleDeg;
        bool applied;
    };
    // Pitch in degrees after each step, from the identity: 50, (60 refused),
    // 40, 50, (60 refused), -50, (-60 refused). A turn about -x by -10 is
    // one about +x by 10.
    const Step steps[] = {
        {Vec3(1, 0, 0), 50, true},   {Vec3(1, 0, 0), 10, false},  {Vec3(1, 0, 0), -10, true},
        {Vec3(-1, 0, 0), -10, true}, {Vec3(-1, 0, 0), -10, false}, {Vec3(-1, 0, 0), 100, true},
        {Vec3(1, 0, 0), -10, false},
    };
    // Only the pitch a step would lead to counts, not the size of the step: 100 about -x is
    // accepted because it goes from 50 to -50.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.angleDeg);
        const Quaternion before = camera.Rotation();
        camera.OffsetRotation(step.axis, step.angleDeg);
        const Quaternion after = camera.Rotation();
        // Compared exactly, because a refused step must leave the quaternion untouched and not
        // merely close.
        const bool changed = before.x != after.x || before.y != after.y || before.z != after.z || before.w != after.w;
        EXPECT_EQ(step.applied, changed);
    }
}

TEST_F(CameraTest, YawIsAboutTheWorldAxisAndNeverLimited)
{
    camera.OffsetRotation(Vec3(0, 1, 0), 90);
    // A quaternion holds half the angle: for 90 degrees that is 45, whose sine and cosine are both
    // the root of 0.5. The second turn makes 170 degrees, hence the 85 below.
    const float h = std::sqrt(0.5f);
    ExpectQuaternionNear(Quaternion(Vec3(0, h, 0), h), camera.Rotation());

    camera.OffsetRotation(Vec3(0, 1, 0), 80);
    ExpectQuaternionNear(Quaternion(Vec3(0, std::sin(85 * MathUtil::deg2rad), 0), std::cos(85 * MathUtil::deg2rad)),
                         camera.Rotation());
}

TEST_F(CameraTest, ScreenPointMapsClipSpaceToPixels)
{
    // With identity matrices, x is (0.5 + 1) / 2 * 800 = 600. Screen y runs downwards, so it is (1
    // - 0.5) / 2 * 600 = 150. The z value is handed through as given.
    ExpectVec3Near(Vec3(600, 150, -3), camera.ScreenPoint(Vec3(0.5f, 0.5f, -3)), 0);

    camera.SetProjection(90, 800.0f / 600.0f, 1, 100);
    ExpectVec3Near(Vec3(400, 300, -1), camera.ScreenPoint(Vec3(0, 0, -1)), 1e-4f);
}

TEST_F(CameraTest, ScreenPointUsesTheViewAsLastRefreshed)
{
    camera.View();
    camera.MoveUp(1);
    ExpectVec3Near(Vec3(600, 150, -3), camera.ScreenPoint(Vec3(0.5f, 0.5f, -3)), 0);

    camera.View();
    // With the view refreshed for a camera at y = 1, the point sits at y = -0.5, which is (1 +
    // 0.5) / 2 * 600 = 450. Before that, the old view still gave 150.
    ExpectVec3Near(Vec3(600, 450, -3), camera.ScreenPoint(Vec3(0.5f, 0.5f, -3)), 0);
}

TEST_F(CameraTest, InheritedSettersDoNotRefreshTheView)
{
    // Uses up the refresh that a new camera has pending. Otherwise the View call below would pick
    // up the new position.
    camera.View();
    camera.SetPosition(Vec3(0, 0, 10));
    ExpectMatrixNear(Matrix44::identity, camera.View(), 0);

    // The next move arms the refresh, which then sees the new position too.
    camera.MoveRight(1);
    EXPECT_EQ(-10.0f, camera.View().m[14]);
    EXPECT_EQ(-1.0f, camera.View().m[12]);
}

TEST_F(CameraTest, ProjectionsMatchTheMatrixBuilders)
{
    Matrix44 expected;
    camera.SetProjection(45, 1.5f, 0.1f, 200);
    expected.MakeProjection(45, 1.5f, 0.1f, 200);
    ExpectMatrixNear(expected, camera.Projection(), 0);
    EXPECT_EQ(45, camera.FOV());

    camera.SetProjection(-4, 4, -3, 3, 1, 50);
    expected.MakeProjection(-4, 4, -3, 3, 1, 50);
    ExpectMatrixNear(expected, camera.Projection(), 0);
    // The off-centre form has no field of view to store, so the earlier 45 remains.
    EXPECT_EQ(45, camera.FOV());
}

TEST_F(CameraTest, RenderTargetIsStored)
{
    // Any non-null address will do, since it is only stored and compared. The object is no
    // Texture, so the pointer must not be dereferenced.
    Texture* target = reinterpret_cast<Texture*>(&camera);
    camera.SetRenderTarget(target);
    EXPECT_EQ(target, camera.GetRenderTarget());
    camera.SetRenderTarget(nullptr);
    EXPECT_EQ(nullptr, camera.GetRenderTarget());
}

TEST_F(CameraTest, FrustumFollowsLookAt)
{
    camera.SetProjection(60, 800.0f / 600.0f, 0.5f, 50);
    camera.LookAt(Vec3(10, 0, 0), Vec3(0, 0, 0), Vec3(0, 1, 0));
    const Frustum& frustum = camera.GetFrustum();
    EXPECT_TRUE(frustum.BoxInFrustum(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    EXPECT_FALSE(frustum.BoxInFrustum(Vec3(11, -1, -1), Vec3(13, 1, 1)));
    // This box is 20 to the side and at most 11 ahead. At that depth the view reaches less than 9
    // sideways, so it is culled by a side plane and not for lying behind the camera like the box
    // before it.
    EXPECT_FALSE(frustum.BoxInFrustum(Vec3(-1, -1, 20), Vec3(1, 1, 22)));
}
}
