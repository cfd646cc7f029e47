#ifndef TROVANE_TESTS_LITERALPASSES_HPP
#define TROVANE_TESTS_LITERALPASSES_HPP

// The mesh passes in their plain quadratic form: every position against every
// face, every corner against every earlier triangle, every vertex against
// every triangle. The converters use faster forms that must give the same
// bits; these are what the tests hold them to.
//
// A NaN that a pass computes is stored as the default NaN: of two NaN
// operands of different signs an operation passes on either, as the
// compiler orders them, so only one NaN makes the bits the formula's own.

#include "common.hpp"

// The NaN that the processor's arithmetic makes (0 * inf, inf - inf).
float DefaultNaN();

// v with each NaN component made the default NaN.
Vec3 WithDefaultNaN(const Vec3& v);

void LiteralSolveVertexNormals(Mesh& mesh);
void LiteralInterleave(Mesh& mesh);
void LiteralSolveVertexTangents(Mesh& mesh);

#endif
