#ifndef TROVANE_BENCH_OBJFILES_HPP
#define TROVANE_BENCH_OBJFILES_HPP

// The OBJ files of the import benchmarks, generated: a textured height-field
// grid of 256 by 255 positions (65,280 positions, 129,540 triangles) in
// several variants, a file of many small groups, and files of 4 and 16 grids.
// Grids are split into bands of rows, each its own group, so that every mesh
// fits the model file's 16-bit vertex and triangle counts.

#include <string>
#include <vector>

struct BenchFile
{
    std::string name;
    std::string path;
    size_t triangles = 0;
    size_t bytes = 0;
};

// The file of `grids` grids side by side, each its own object ("o") split
// into bands of 64 rows: 4 meshes per grid.
BenchFile ManyGrids(const std::string& dir, const std::string& name, int grids);

// Writes every benchmark file into dir.
std::vector<BenchFile> WriteBenchFiles(const std::string& dir);

#endif
