#ifndef TROVANE_CAMERA_HPP
#define TROVANE_CAMERA_HPP

#include "Export.hpp"
#include "SceneGraphNode.hpp"
#include "Vec3.hpp"

class Texture;

// A scene-graph node with a projection, a view and a view frustum. Its view
// follows its own position and rotation only, not its place in the graph.
class Camera : public SceneGraphNode
{
public:
    virtual ~Camera() {}

    virtual void LookAt(const Vec3& eye, const Vec3& center, const Vec3& up) = 0;
    // Along the camera's rotated z axis.
    virtual void MoveForward(float amount) = 0;
    // Along the camera's rotated x axis.
    virtual void MoveRight(float amount) = 0;
    // Along the world y axis, whatever the rotation.
    virtual void MoveUp(float amount) = 0;
    // A pitch about (1, 0, 0) or (-1, 0, 0) is refused beyond about 57 degrees.
    virtual void OffsetRotation(const Vec3& aAxis, float aAngleDeg) = 0;
    // Pixel x from the left, pixel y from the top, and the clip-space z.
    virtual Vec3 ScreenPoint(const Vec3& worldPoint) const = 0;
    virtual void SetProjection(float fieldOfViewDegrees, float aspect, float nearDepth, float farDepth) = 0;
    virtual void SetProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth) = 0;
    // Null renders to the screen. The target is not owned.
    virtual void SetRenderTarget(Texture* target) = 0;
};

// The caller owns the camera and deletes it through this interface.
TROV_EXPORT Camera* CreateCamera();

#endif
