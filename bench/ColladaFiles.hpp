#ifndef TROVANE_BENCH_COLLADAFILES_HPP
#define TROVANE_BENCH_COLLADAFILES_HPP

// The COLLADA documents of the import benchmark, generated as exporters
// write them: a Z-up scene of 8 height-field grids of 128 by 128 quads as
// triangles (positions, normals and texture coordinates at offsets 0, 1
// and 2), each instanced by a top-level node with a matrix; documents of
// many one-triangle geometries, each instanced by its own node; many
// instances of one geometry in one node against as many nodes; and a grid
// whose positions the reader reads as 0 (their array begins with a token
// that is no number) against the same grid read as written.

#include <string>
#include <vector>

#include "ObjFiles.hpp"

// The scene of 8 grids, about 19 MB.
BenchFile GridScene(const std::string& dir);

// `count` one-triangle geometries, each instanced by a node of its own.
BenchFile ManyGeometries(const std::string& dir, int count);

// `count` instances of one triangle: all in one node, or each in a node of
// its own; the nodes have no transform elements.
BenchFile ManyInstances(const std::string& dir, int count, bool oneNode);

// One grid of 64 by 64 quads; with `unreadPositions` its position array
// begins with "nan", so that every position is read as 0.
BenchFile SingleGrid(const std::string& dir, bool unreadPositions);

#endif
