#ifndef TROVANE_LIGHT_HPP
#define TROVANE_LIGHT_HPP

#include "Export.hpp"
#include "SceneGraphNode.hpp"
#include "Vec3.hpp"

// A scene-graph node with a colour, a direction and a kind. Its direction is
// its own: the node's rotation and parent do not change it.
class Light : public SceneGraphNode
{
public:
    enum class Type
    {
        Directional = 0
    };

    virtual ~Light() {}

    virtual void SetColor(const Vec3& newColor) = 0;
    virtual void SetDirection(const Vec3& newDirection) = 0;
    virtual void SetType(Light::Type type) = 0;
};

// The caller owns the light and deletes it through this interface.
TROV_EXPORT Light* CreateLight();

#endif
