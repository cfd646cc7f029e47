/*
 * Implements a camera whose view matrix and frustum are computed on demand. Calls that move or
 * turn it change position or rotation and set dirtyView; Projection, View and GetFrustum call
 * RefreshView, which rebuilds both if the flag is set. Several moves between two reads thus cost
 * one rebuild. Projection values go straight to the matrix and the frustum.
 */
#include "CameraImpl.hpp"

#include "Frustum.hpp"
#include "MathUtil.hpp"
#include "Screen.hpp"

struct CameraImpl::Impl
{
    // Rebuilds the view from the camera's own position and rotation.
    void UpdateViewMatrix(const Vec3& aPosition, const Quaternion& aRotation);

    Matrix44 projection;
    Matrix44 view;
    Frustum frustum;
    float nearDepth = 0;
    float farDepth = 0;
    float fovDegrees = 0;
    Texture* target = nullptr;
    // Starts true so that the first read builds the view even if the camera never moved.
    bool dirtyView = true;
};

void CameraImpl::Impl::UpdateViewMatrix(const Vec3& aPosition, const Quaternion& aRotation)
{
    aRotation.GetMatrix(view);
    Matrix44 translation;
    translation.Translate(-aPosition);
    // The translation comes first: a world point is made relative to the camera, then rotated into
    // its axes.
    Matrix44::Multiply(translation, view, view);

    // The third column points from the looked-at point back to the eye.
    Vec3 viewDir(view.m[2], view.m[6], view.m[10]);
    viewDir.Normalize();
    frustum.Update(aPosition, viewDir);
    dirtyView = false;
}

Camera* CreateCamera()
{
    // The caller receives a raw pointer from new; nothing here deletes it.
    return new CameraImpl();
}

CameraImpl::CameraImpl() : m(std::make_unique<Impl>())
{
    type = SceneGraphNode::Type::Camera;
}

CameraImpl::~CameraImpl() = default;

void CameraImpl::LookAt(const Vec3& eye, const Vec3& center, const Vec3& up)
{
    Matrix44 lookAt;
    lookAt.MakeLookAt(eye, center, up);
    // Only the rotation is taken from the matrix; the eye is kept as position, from which
    // UpdateViewMatrix derives the translation again.
    rotation.FromMatrix(lookAt);
    position = eye;
    m->dirtyView = true;
}

void CameraImpl::MoveForward(float amount)
{
    MoveAlong(Vec3(0, 0, 1), amount);
}

void CameraImpl::MoveRight(float amount)
{
    MoveAlong(Vec3(1, 0, 0), amount);
}

void CameraImpl::MoveAlong(const Vec3& localAxis, float amount)
{
    position += rotation * localAxis * amount;
    m->dirtyView = true;
}

void CameraImpl::MoveUp(float amount)
{
    // Unlike the other moves, this one follows the world's y axis whatever the rotation.
    position.y += amount;
    m->dirtyView = true;
}

void CameraImpl::OffsetRotation(const Vec3& aAxis, float aAngleDeg)
{
    Quaternion rot;
    rot.FromAxisAngle(aAxis, aAngleDeg);

    // Without a y component the turn is about an axis of the camera's own
    // frame (a pitch); otherwise about a world axis (a yaw).
    Quaternion q = MathUtil::AlmostEquals(aAxis.y, 0) ? rotation * rot : rot * rotation;
    q.Normalize();

    const bool isPitch = (aAxis.x == 1 || aAxis.x == -1) && aAxis.y == 0 && aAxis.z == 0;
    // A pitch beyond the limit is dropped whole, not cut to fit, so rotation and the view stay
    // unchanged.
    if (isPitch && q.FindTwist(Vec3(1, 0, 0)) > 0.9999f)
    {
        return;
    }
    rotation = q;
    m->dirtyView = true;
}

Vec3 CameraImpl::ScreenPoint(const Vec3& worldPoint) const
{
    Matrix44 viewProjection;
    Matrix44::Multiply(m->view, m->projection, viewProjection);
    Vec4 p;
    Matrix44::TransformPoint(Vec4(worldPoint.x, worldPoint.y, worldPoint.z, 1), viewProjection, &p);
    p.x /= p.w;
    p.y /= p.w;

    const float halfWidth = Screen::Width() * 0.5f;
    const float halfHeight = Screen::Height() * 0.5f;
    // Maps -1 to 1 onto pixels, with y flipped because screen rows count downwards. On 800 by 600,
    // 0.5 and 0.5 become 600 and 150.
    return Vec3(p.x * halfWidth + halfWidth, -p.y * halfHeight + halfHeight, p.z);
}

void CameraImpl::SetProjection(float fieldOfViewDegrees, float aspect, float nearDepth, float farDepth)
{
    m->nearDepth = nearDepth;
    m->farDepth = farDepth;
    m->fovDegrees = fieldOfViewDegrees;
    m->projection.MakeProjection(fieldOfViewDegrees, aspect, nearDepth, farDepth);
    // The frustum needs the same values as the matrix, or culling would not match what is drawn.
    // It rebuilds itself with its last pose, so dirtyView need not be set.
    m->frustum.SetProjection(fieldOfViewDegrees, aspect, nearDepth, farDepth);
}

void CameraImpl::SetProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth)
{
    m->nearDepth = nearDepth;
    m->farDepth = farDepth;
    m->projection.MakeProjection(left, right, bottom, top, nearDepth, farDepth);
    m->frustum.SetProjection(left, right, bottom, top, nearDepth, farDepth);
}

void CameraImpl::SetRenderTarget(Texture* target)
{
    // Only the pointer is kept, and the camera does not delete the texture.
    m->target = target;
}

float CameraImpl::FOV() const
{
    return m->fovDegrees;
}

Texture* CameraImpl::GetRenderTarget() const
{
    return m->target;
}

const Frustum& CameraImpl::GetFrustum() const
{
    RefreshView();
    return m->frustum;
}

const Matrix44& CameraImpl::Projection() const
{
    RefreshView();
    return m->projection;
}

const Matrix44& CameraImpl::View() const
{
    RefreshView();
    return m->view;
}

void CameraImpl::RefreshView() const
{
    if (m->dirtyView)
    {
        m->UpdateViewMatrix(position, rotation);
    }
}
