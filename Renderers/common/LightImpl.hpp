/*
 * Declares the light that SceneImpl hands to meshes; its values sit behind a pointer, so changing
 * their layout leaves this header alone.
 */
#ifndef TROVANE_LIGHTIMPL_HPP
#define TROVANE_LIGHTIMPL_HPP

#include <memory>

#include "Light.hpp"

class LightImpl : public Light
{
public:
    LightImpl();
    ~LightImpl() override;

    // Stored as given: no clamping, no normalising.
    void SetColor(const Vec3& newColor) override;
    void SetDirection(const Vec3& newDirection) override;
    void SetType(Light::Type type) override;

    const Vec3& Color() const;
    const Vec3& Direction() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

#endif
