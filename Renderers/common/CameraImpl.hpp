/*
 * Declares a scene graph camera with two ways to set a projection, by field of view or by six
 * planes. View, projection and frustum are read through getters that refresh a dirty view, so
 * ScreenPoint reflects recent changes only after one of them has run. SceneImpl culls with
 * GetFrustum and sorts cameras by GetRenderTarget.
 */
#ifndef TROVANE_CAMERAIMPL_HPP
#define TROVANE_CAMERAIMPL_HPP

#include <memory>

#include "Camera.hpp"
#include "Matrix.hpp"

class Frustum;

class CameraImpl : public Camera
{
public:
    CameraImpl();
    ~CameraImpl() override;

    void LookAt(const Vec3& eye, const Vec3& center, const Vec3& up) override;
    void MoveForward(float amount) override;
    void MoveRight(float amount) override;
    void MoveUp(float amount) override;
    void OffsetRotation(const Vec3& aAxis, float aAngleDeg) override;
    // Uses the view as last refreshed; it does not refresh a dirty one.
    Vec3 ScreenPoint(const Vec3& worldPoint) const override;
    void SetProjection(float fieldOfViewDegrees, float aspect, float nearDepth, float farDepth) override;
    void SetProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth) override;
    void SetRenderTarget(Texture* target) override;

    float FOV() const;
    Texture* GetRenderTarget() const;
    // The next three refresh a dirty view first.
    const Frustum& GetFrustum() const;
    const Matrix44& Projection() const;
    const Matrix44& View() const;

private:
    void MoveAlong(const Vec3& localAxis, float amount);
    void RefreshView() const;

    // Incomplete here, so the destructor has to be defined where Impl is complete.
    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
