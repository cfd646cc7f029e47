#include "SceneGraphNode.hpp"

#include <iostream>
#include <set>
#include <vector>

SceneGraphNode::SceneGraphNode() = default;

SceneGraphNode::~SceneGraphNode() = default;

// A node listed under two parents makes the parent chain an incomplete
// picture of the graph, so loops are looked for through the children lists:
// a loop there would make SolveMatrices recurse without end.
bool SceneGraphNode::AddChild(SceneGraphNode* child)
{
    if (child == nullptr)
    {
        return false;
    }
    if (child->Reaches(this))
    {
        std::cerr << "Tried to add a scene graph node that already exists higher up in the hierarchy." << std::endl;
        return false;
    }
    child->parent = this;
    children.push_front(child);
    return true;
}

// True when target is this node or lies anywhere below it.
bool SceneGraphNode::Reaches(const SceneGraphNode* target) const
{
    std::set<const SceneGraphNode*> visited;
    std::vector<const SceneGraphNode*> pending{this};
    while (!pending.empty())
    {
        const SceneGraphNode* node = pending.back();
        pending.pop_back();
        if (node == target)
        {
            return true;
        }
        if (!visited.insert(node).second)
        {
            continue;
        }
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
    return false;
}

void SceneGraphNode::SetScale(float aScale)
{
    scale = aScale;
}

void SceneGraphNode::SolveMatrices()
{
    rotation.GetMatrix(modelMatrix);
    modelMatrix.Scale(scale, scale, scale);
    modelMatrix.Translate(position);
    if (parent != nullptr)
    {
        Matrix44::Multiply(modelMatrix, parent->modelMatrix, modelMatrix);
    }
    for (SceneGraphNode* child : children)
    {
        child->SolveMatrices();
    }
}
