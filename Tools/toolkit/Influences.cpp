// Skin influences in the model file's fixed form: the four strongest of a
// position's influences (for the COLLADA reader), and four joint indices
// and four weights for every output vertex.

#include <algorithm>

#include "Passes.hpp"

void Take4mostSignificantWeights(const std::vector<float>& weights, Influence& outInfluence)
{
    TROV_ASSERT(!weights.empty());
    const size_t count = outInfluence.weightIndices.size();
    std::vector<float> iWeights;
    iWeights.reserve(count);
    for (int w : outInfluence.weightIndices)
    {
        iWeights.push_back(weights[w]);
    }
    // A stable sort stays inside the list even when a NaN weight breaks the ordering.
    std::stable_sort(iWeights.begin(), iWeights.end());
    std::reverse(iWeights.begin(), iWeights.end());

    std::vector<int> newWeightIndices;
    std::vector<int> newJointIndices;
    std::vector<bool> taken(count, false);
    for (size_t w = 0; w < 4 && w < count; ++w)
    {
        for (size_t e = 0; e < count; ++e)
        {
            if (!taken[e] && weights[outInfluence.weightIndices[e]] == iWeights[w])
            {
                newWeightIndices.push_back(outInfluence.weightIndices[e]);
                newJointIndices.push_back(outInfluence.jointIndices[e]);
                taken[e] = true;
                break;
            }
        }
    }
    outInfluence.weightIndices = newWeightIndices;
    outInfluence.jointIndices = newJointIndices;
}

namespace
{
// One influence per output vertex, at most four entries each, every weight index in the weights.
bool InfluencesFitWeights(const Mesh& mesh)
{
    if (mesh.interleavedInfluences.size() != mesh.interleavedVertices.size())
    {
        return false;
    }
    for (const Influence& influence : mesh.interleavedInfluences)
    {
        if (influence.weightIndices.size() != influence.jointIndices.size() || influence.weightIndices.size() > 4)
        {
            return false;
        }
        for (int w : influence.weightIndices)
        {
            if (w < 0 || static_cast<size_t>(w) >= mesh.weights.size())
            {
                return false;
            }
        }
    }
    return true;
}

Refusal InfluencesRefusal(const Mesh& mesh)
{
    if (mesh.interleavedVertices.empty())
    {
        return "Error: skinned mesh " + mesh.name + " has no triangles";
    }
    if (!InfluencesFitWeights(mesh))
    {
        return "Error: skinned mesh " + mesh.name + " has vertex influences that do not match its weights";
    }
    return {};
}
}

Refusal BuildVertexInfluencesOrRefuse(Mesh& mesh)
{
    if (Refusal refusal = InfluencesRefusal(mesh); !refusal.empty())
    {
        return refusal;
    }
    mesh.processedInfluences.resize(mesh.interleavedVertices.size());
    for (size_t i = 0; i < mesh.interleavedVertices.size(); ++i)
    {
        const Influence& influence = mesh.interleavedInfluences[i];
        for (size_t j = 0; j < influence.jointIndices.size(); ++j)
        {
            mesh.processedInfluences[i].jointIndices[j] = static_cast<float>(influence.jointIndices[j]);
            mesh.processedInfluences[i].weights[j] = mesh.weights[influence.weightIndices[j]];
        }
    }
    return {};
}

void Mesh::BuildVertexInfluences()
{
    TROV_ASSERT(!interleavedVertices.empty());
    FailOn(BuildVertexInfluencesOrRefuse(*this));
}
