#ifndef TROVANE_SCENEGRAPHNODE_HPP
#define TROVANE_SCENEGRAPHNODE_HPP

#include <list>

#include "Matrix.hpp"
#include "Quaternion.hpp"
#include "Vec3.hpp"

// Base of everything that can be placed in a scene. Nodes refer to their
// parent and children by plain pointers and own none of them.
class SceneGraphNode
{
public:
    enum class Type
    {
        None = 0,
        Model = 1,
        Camera = 2,
        Light = 3
    };

    SceneGraphNode();

    // Refuses null and any node that would close a loop; true on success.
    virtual bool AddChild(SceneGraphNode* child);
    virtual void SetLayerMask(unsigned mask) { layerMask = mask; }
    virtual void SetPosition(const Vec3& aPosition) { position = aPosition; }
    virtual void SetRotation(const Quaternion& aRotation) { rotation = aRotation; }
    virtual void SetScale(float aScale);
    // Solves the world matrix of this node and of its whole subtree.
    virtual void SolveMatrices();
    virtual SceneGraphNode* Parent() { return parent; }
    virtual Type GetType() const { return type; }
    virtual unsigned GetLayerMask() const { return layerMask; }
    virtual std::list<SceneGraphNode*>& Children() { return children; }
    virtual Vec3 Position() const { return position; }

    // Frees only the node's own list: parent and children keep their pointers.
    virtual ~SceneGraphNode();

protected:
    unsigned layerMask = 1;
    Type type = Type::None;
    float scale = 1;
    Vec3 position;
    SceneGraphNode* parent = nullptr;
    Quaternion rotation;
    // Newest first.
    std::list<SceneGraphNode*> children;
    Matrix44 modelMatrix;

private:
    bool Reaches(const SceneGraphNode* target) const;
};

#endif
