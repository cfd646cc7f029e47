// The pass order: what happens to every mesh that a reader hands over,
// before the writer stores it. Both converters complete their meshes here.

#include "Passes.hpp"

Refusal Complete(Mesh& mesh)
{
    if (Refusal refusal = FaceRefusal(mesh); !refusal.empty())
    {
        return refusal;
    }
    mesh.SolveAABB();
    if (mesh.vnormal.empty())
    {
        mesh.SolveVertexNormals();
    }
    if (Refusal refusal = InterleaveOrRefuse(mesh); !refusal.empty())
    {
        return refusal;
    }
    if (mesh.IsSkinned())
    {
        if (Refusal refusal = BuildVertexInfluencesOrRefuse(mesh); !refusal.empty())
        {
            return refusal;
        }
    }
    mesh.SolveFaceNormals();
    if (Refusal refusal = FaceTangentsRefusal(mesh); !refusal.empty())
    {
        return refusal;
    }
    mesh.SolveFaceTangents();
    mesh.SolveVertexTangents();
    return {};
}
