#ifndef TROVANE_TESTS_LITERALPASSES_HPP
#define TROVANE_TESTS_LITERALPASSES_HPP

// The mesh passes in their plain quadratic form: every position against every
// face, every corner against every earlier triangle, every vertex against
// every triangle. The converters use faster forms that must give the same
// bits; these are what the tests hold them to.

#include "common.hpp"

void LiteralSolveVertexNormals(Mesh& mesh);
void LiteralInterleave(Mesh& mesh);
void LiteralSolveVertexTangents(Mesh& mesh);

#endif
