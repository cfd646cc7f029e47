#ifndef TROVANE_TOOLS_TOOLKIT_PASSES_HPP
#define TROVANE_TOOLS_TOOLKIT_PASSES_HPP

// What the toolkit's files share beyond common.hpp: the limits that meshes
// are held to, and the pass order with the checks it makes. A pass that
// meets a mesh it cannot complete ends the run when called alone; run by
// Complete it reports the mesh instead, so that the streaming of meshes can
// keep the refusal until the input is read.

#include <cstddef>
#include <string>

#include "common.hpp"

// The model file counts a mesh's vertices and triangles, and the meshes, in 16 bits.
const size_t kMaxU16 = 65535;
// Positions beyond plus or minus this bound are reported; boxes start from it.
const float kMaxValue = 1e8f;

// The line that refuses a mesh the passes cannot complete; empty when they can.
using Refusal = std::string;

// Ends the run with the refusal, if there is one.
void FailOn(const Refusal& refusal);

// Completes a mesh with every pass in its order (PassOrder.cpp). A mesh that
// cannot be completed is refused where its pass would end the run, after
// the passes before it have run and printed what they print.
Refusal Complete(Mesh& mesh);

// The checks and the passes that Complete runs in place of those that end the run:
// a face index outside its list, or more triangles than a mesh holds (FaceChecks.cpp);
Refusal FaceRefusal(const Mesh& mesh);
// Interleave, which refuses a mesh at its first vertex beyond the limit (Interleave.cpp);
Refusal InterleaveOrRefuse(Mesh& mesh);
// BuildVertexInfluences, which refuses a skinned mesh without triangles, or
// with influences that miss its weights, before it builds them (Influences.cpp);
Refusal BuildVertexInfluencesOrRefuse(Mesh& mesh);
// a mesh without triangles, which gets no tangents (Tangents.cpp).
Refusal FaceTangentsRefusal(const Mesh& mesh);

#endif
