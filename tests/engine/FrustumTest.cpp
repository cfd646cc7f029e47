/*
 * Checks which boxes a view volume lets through, by running tables of boxes with expected answers
 * against one Frustum at a time. SetProjection gives the shape, either as angle, aspect, near and
 * far or as six box limits, and Update gives the camera's position and direction. That direction
 * points backwards, out of the view: (0, 0, 1) means looking down -z. Boxes that only touch the
 * volume partly are expected to pass.
 */
#include "Frustum.hpp"
#include "TestSupport.hpp"

namespace
{
// One box and the answer expected for it. The corners are given with min below max on each axis,
// and the text names the case when it fails.
struct BoxCase
{
    const char* what;
    Vec3 min;
    Vec3 max;
    bool visible;
};

// Uses EXPECT, so a wrong answer does not stop the remaining boxes of the table from being
// checked.
void ExpectBoxes(const Frustum& frustum, std::initializer_list<BoxCase> cases)
{
    for (const BoxCase& c : cases)
    {
        EXPECT_EQ(c.visible, frustum.BoxInFrustum(c.min, c.max)) << c.what;
    }
}

// Until a projection is set there are no limits to test against, so even a box behind the camera
// passes.
TEST(Frustum, WithoutProjectionEveryBoxPasses)
{
    Frustum frustum;
    frustum.Update(Vec3(0, 0, 0), Vec3(0, 0, 1));
    ExpectBoxes(frustum, {{"behind", Vec3(-1, -1, 5), Vec3(1, 1, 6), true},
                          {"far away", Vec3(1e6f, 1e6f, 1e6f), Vec3(2e6f, 2e6f, 2e6f), true}});
}

// 90 degrees wide and high: at depth d the volume reaches d to each side.
TEST(Frustum, PerspectiveCameraAtOriginLookingDownMinusZ)
{
    Frustum frustum;
    frustum.SetProjection(90, 1, 1, 100);
    frustum.Update(Vec3(0, 0, 0), Vec3(0, 0, 1));
    // The side boxes span depths 9 to 11, where the volume reaches 9 to 11 sideways. A box from 30
    // to 40 is clearly out, while one from 5 to 12 crosses the edge. The enclosing box has none of
    // its corners inside the volume and must still pass, so testing corners alone would not do.
    ExpectBoxes(frustum, {
                             {"inside", Vec3(-1, -1, -10), Vec3(1, 1, -5), true},
                             {"around the camera", Vec3(-2, -2, -2), Vec3(2, 2, 2), true},
                             {"behind", Vec3(-1, -1, 2), Vec3(1, 1, 10), false},
                             {"between camera and near plane", Vec3(-0.1f, -0.1f, -0.9f), Vec3(0.1f, 0.1f, -0.1f), false},
                             {"straddling near", Vec3(-0.1f, -0.1f, -2), Vec3(0.1f, 0.1f, 0.5f), true},
                             {"beyond far", Vec3(-1, -1, -200), Vec3(1, 1, -150), false},
                             {"straddling far", Vec3(-1, -1, -150), Vec3(1, 1, -50), true},
                             {"left", Vec3(-40, -1, -11), Vec3(-30, 1, -9), false},
                             {"straddling left", Vec3(-12, -1, -11), Vec3(-5, 1, -9), true},
                             {"right", Vec3(30, -1, -11), Vec3(40, 1, -9), false},
                             {"straddling right", Vec3(5, -1, -11), Vec3(12, 1, -9), true},
                             {"above", Vec3(-1, 30, -11), Vec3(1, 40, -9), false},
                             {"straddling top", Vec3(-1, 5, -11), Vec3(1, 12, -9), true},
                             {"below", Vec3(-1, -40, -11), Vec3(1, -30, -9), false},
                             {"straddling bottom", Vec3(-1, -12, -11), Vec3(1, -5, -9), true},
                             {"enclosing the volume", Vec3(-500, -500, -500), Vec3(500, 500, 500), true},
                         });
}

// A wide volume: 60 degrees high, aspect 2. The camera's roll is unknown to
// the frustum, so a box inside the wide corner must pass whatever the roll.
TEST(Frustum, WideVolumeNeverRejectsWhatIsInside)
{
    Frustum frustum;
    frustum.SetProjection(60, 2, 0.5f, 100);
    // At depth 10 the corner lies 12.91 from the axis, the root of 11.547 squared plus 5.774
    // squared. Within that distance some roll could bring a box into view, which is why one at y =
    // 11.2 passes although an unrolled volume ends at 5.774. The box starting at (15, 10) is 18.03
    // away and can be rejected for every roll.
    frustum.Update(Vec3(0, 0, 0), Vec3(0, 0, 1));
    // At depth 10 the volume reaches 11.547 sideways and 5.774 up and down.
    ExpectBoxes(frustum, {
                             {"inside the right edge", Vec3(11.2f, -0.1f, -10.1f), Vec3(11.4f, 0.1f, -9.9f), true},
                             {"inside the top right corner", Vec3(11.2f, 5.5f, -10.1f), Vec3(11.4f, 5.7f, -9.9f), true},
                             {"inside the wide edge, rolled a quarter turn", Vec3(-0.1f, 11.2f, -10.1f),
                              Vec3(0.1f, 11.4f, -9.9f), true},
                             {"well beyond the diagonal", Vec3(15, 10, -10.1f), Vec3(16, 11, -9.9f), false},
                         });
}

TEST(Frustum, InfiniteFarPlaneKeepsDistantBoxes)
{
    Frustum frustum;
    // A far distance of -1 stands for no far plane. The near plane still applies, so the box
    // behind the camera is refused.
    frustum.SetProjection(90, 1, 1, -1);
    frustum.Update(Vec3(0, 0, 0), Vec3(0, 0, 1));
    ExpectBoxes(frustum, {{"very far", Vec3(-1, -1, -1e6f), Vec3(1, 1, -1e6f + 2), true},
                          {"behind", Vec3(-1, -1, 2), Vec3(1, 1, 10), false}});
}

TEST(Frustum, OrthographicIsABox)
{
    Frustum frustum;
    frustum.SetProjection(-10, 10, -5, 5, 1, 50);
    frustum.Update(Vec3(0, 0, 0), Vec3(0, 0, 1));
    // The limits are 10 sideways, 5 up and down, and depths 1 to 50. The corner is 11.18 from the
    // axis, so the boxes starting at 13 and 20 are out whatever the roll.
    ExpectBoxes(frustum, {
                             {"inside", Vec3(-9, -4, -40), Vec3(9, 4, -2), true},
                             {"behind", Vec3(-1, -1, 1), Vec3(1, 1, 3), false},
                             {"straddling near", Vec3(-1, -1, -2), Vec3(1, 1, 3), true},
                             {"beyond far", Vec3(-1, -1, -70), Vec3(1, 1, -60), false},
                             {"straddling far", Vec3(-1, -1, -70), Vec3(1, 1, -45), true},
                             {"far to the side", Vec3(20, -1, -20), Vec3(30, 1, -10), false},
                             {"straddling a side", Vec3(9, -1, -20), Vec3(30, 1, -10), true},
                             // No widening with depth, unlike a perspective volume.
                             {"beside, deep", Vec3(-1, 13, -49), Vec3(1, 14, -48), false},
                         });
}

TEST(Frustum, FollowsCameraPositionAndDirection)
{
    Frustum frustum;
    frustum.SetProjection(60, 1, 0.1f, 100);
    // At (0, 5, 0), looking down -y: the direction handed over points up.
    frustum.Update(Vec3(0, 5, 0), Vec3(0, 1, 0));
    // The volume begins at y = 4.9, which is 0.1 below the camera. The level box reaches down only
    // to 4.95, so it lies wholly before the near plane. The box around the origin is at depths 4
    // to 6 and on the axis, so it passes.
    ExpectBoxes(frustum, {{"below the camera", Vec3(-1, -1, -1), Vec3(1, 1, 1), true},
                          {"above the camera", Vec3(-1, 6, -1), Vec3(1, 8, 1), false},
                          {"level with the camera", Vec3(10, 4.95f, -1), Vec3(12, 5.5f, 1), false}});

    // A later projection keeps the last position and direction.
    frustum.SetProjection(-1, 1, -1, 1, 0.1f, 3);
    // Update is not called again. With far at 3 the volume now runs from y = 4.9 down to y = 2,
    // which takes in the box from 3 to 4 and leaves out the one from -1 to 1.
    ExpectBoxes(frustum, {{"within three below", Vec3(-0.5f, 3, -0.5f), Vec3(0.5f, 4, 0.5f), true},
                          {"beyond three below", Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f), false}});
}
}
