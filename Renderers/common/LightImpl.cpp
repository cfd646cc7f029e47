/*
 * Keeps a light's values in a heap-allocated Impl, starting as a near-white directional light
 * pointing along negative z. The getters return references into it, valid while the light lives.
 */
#include "LightImpl.hpp"

struct LightImpl::Impl
{
    Vec3 color = Vec3(0.9f, 0.9f, 0.9f);
    Vec3 direction = Vec3(0, 0, -1);
    Light::Type type = Light::Type::Directional;
};

Light* CreateLight()
{
    return new LightImpl();
}

LightImpl::LightImpl() : m(std::make_unique<Impl>())
{
    // The node's type, separate from the Light::Type kept in Impl.
    SceneGraphNode::type = SceneGraphNode::Type::Light;
}

LightImpl::~LightImpl() = default;

void LightImpl::SetColor(const Vec3& newColor)
{
    m->color = newColor;
}

void LightImpl::SetDirection(const Vec3& newDirection)
{
    m->direction = newDirection;
}

void LightImpl::SetType(Light::Type type)
{
    m->type = type;
}

const Vec3& LightImpl::Color() const
{
    return m->color;
}

const Vec3& LightImpl::Direction() const
{
    return m->direction;
}
