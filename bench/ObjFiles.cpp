#include "ObjFiles.hpp"

#include <algorithm>
#include <cmath>

#include "GeneratedText.hpp"

namespace
{
const int kColumns = 256;
const int kRows = 255;
const int kGridPositions = kColumns * kRows;
// Quad rows per group: with normals per position a band of 64 rows keeps
// under 65,535 vertices; with a normal per triangle no vertex is shared, so
// a band holds at most 21,845 triangles.
const int kBandRows = 64;
// 42 rows give 42 * 255 * 2 = 21,420 triangles and 64,260 vertices; a 43rd row would make 21,930
// triangles, over the limit.
const int kFacetedBandRows = 42;

double Height(int i, int j)
{
    return std::sin(i * 0.05) * std::cos(j * 0.07);
}

// Positions, texture coordinates and, when asked, a unit normal per
// position, of a grid whose first column lies at x = `shift`.
void GridLists(GeneratedText& obj, double shift, bool normals)
{
    for (int j = 0; j < kRows; ++j)
    {
        for (int i = 0; i < kColumns; ++i)
        {
            obj.Line("v %.6f %.6f %.6f\n", shift + i * 0.1, Height(i, j), j * 0.1);
        }
    }
    for (int j = 0; j < kRows; ++j)
    {
        for (int i = 0; i < kColumns; ++i)
        {
            obj.Line("vt %.6f %.6f\n", i / double(kColumns - 1), j / double(kRows - 1));
        }
    }
    if (!normals)
    {
        return;
    }
    for (int j = 0; j < kRows; ++j)
    {
        for (int i = 0; i < kColumns; ++i)
        {
            const double dx = 0.5 * std::cos(i * 0.05) * std::cos(j * 0.07);
            const double dz = -0.7 * std::sin(i * 0.05) * std::sin(j * 0.07);
            const double length = std::sqrt(dx * dx + 1 + dz * dz);
            obj.Line("vn %.6f %.6f %.6f\n", -dx / length, 1 / length, -dz / length);
        }
    }
}

// The grid's quads as bands, each begun by a group statement ("g" or "o");
// `first` is the file index of the grid's first position.
void GridFaces(GeneratedText& obj, const char* statement, const std::string& prefix, int first, bool normals)
{
    for (int band = 0; band * kBandRows < kRows - 1; ++band)
    {
        obj.Line("%s %sband%d\n", statement, prefix.c_str(), band);
        for (int j = band * kBandRows; j < std::min(kRows - 1, (band + 1) * kBandRows); ++j)
        {
            for (int i = 0; i < kColumns - 1; ++i)
            {
                const int a = first + j * kColumns + i;
                const int b = a + 1;
                const int c = b + kColumns;
                const int d = a + kColumns;
                if (normals)
                {
                    obj.Line("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
                }
                else
                {
                    obj.Line("f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
                }
                obj.Triangles(2);
            }
        }
    }
}

BenchFile Grid(const std::string& dir, const std::string& name, bool normals)
{
    GeneratedText obj;
    GridLists(obj, 0, normals);
    GridFaces(obj, "g", "", 1, normals);
    return obj.Write(dir, name, ".obj");
}
}

BenchFile ManyGrids(const std::string& dir, const std::string& name, int grids)
{
    GeneratedText obj;
    for (int g = 0; g < grids; ++g)
    {
        GridLists(obj, 30.0 * g, true);
        GridFaces(obj, "o", "grid" + std::to_string(g) + ".", 1 + g * kGridPositions, true);
    }
    return obj.Write(dir, name, ".obj");
}

namespace
{
// Every triangle has a normal of its own, so no corner shares a vertex with
// another: the most vertices the grid can give.
BenchFile FacetedGrid(const std::string& dir)
{
    GeneratedText obj;
    GridLists(obj, 0, false);
    for (int j = 0; j < kRows - 1; ++j)
    {
        for (int i = 0; i < kColumns - 1; ++i)
        {
            for (int half = 0; half < 2; ++half)
            {
                const double tilt = (half == 0 ? 0.3 : -0.3) + 0.001 * i - 0.002 * j;
                const double length = std::sqrt(1 + tilt * tilt);
                obj.Line("vn %.6f %.6f %.6f\n", tilt / length, 1 / length, 0.0);
            }
        }
    }
    int normal = 1;
    for (int band = 0; band * kFacetedBandRows < kRows - 1; ++band)
    {
        obj.Line("g band%d\n", band);
        for (int j = band * kFacetedBandRows; j < std::min(kRows - 1, (band + 1) * kFacetedBandRows); ++j)
        {
            for (int i = 0; i < kColumns - 1; ++i)
            {
                const int a = 1 + j * kColumns + i;
                const int b = a + 1;
                const int c = b + kColumns;
                const int d = a + kColumns;
                obj.Line("f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, normal, b, b, normal, c, c, normal);
                ++normal;
                obj.Line("f %d/%d/%d %d/%d/%d %d/%d/%d\n", c, c, normal, d, d, normal, a, a, normal);
                ++normal;
                obj.Triangles(2);
            }
        }
    }
    return obj.Write(dir, "faceted", ".obj");
}

// 2,000 groups of 8 by 4 quads, each with its own lists, as exporters write
// scenes of many small parts.
BenchFile ManyGroups(const std::string& dir)
{
    const int groups = 2000;
    const int columns = 9;
    const int rows = 5;
    GeneratedText obj;
    for (int g = 0; g < groups; ++g)
    {
        obj.Line("g part%d\n", g);
        const double x0 = (g % 50) * 1.5;
        const double z0 = (g / 50) * 1.5;
        for (int j = 0; j < rows; ++j)
        {
            for (int i = 0; i < columns; ++i)
            {
                obj.Line("v %.6f %.6f %.6f\n", x0 + i * 0.125, Height(i + g, j), z0 + j * 0.125);
                obj.Line("vt %.6f %.6f\n", i / double(columns - 1), j / double(rows - 1));
                obj.Line("vn %.6f %.6f %.6f\n", 0.0, 1.0, 0.0);
            }
        }
        const int first = 1 + g * columns * rows;
        for (int j = 0; j < rows - 1; ++j)
        {
            for (int i = 0; i < columns - 1; ++i)
            {
                const int a = first + j * columns + i;
                const int b = a + 1;
                const int c = b + columns;
                const int d = a + columns;
                obj.Line("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
                obj.Triangles(2);
            }
        }
    }
    return obj.Write(dir, "groups", ".obj");
}
}

std::vector<BenchFile> WriteBenchFiles(const std::string& dir)
{
    // The braces evaluate their calls from left to right, so the files are written one after
    // another and returned in this order; a failed write throws and abandons the rest.
    return {Grid(dir, "grid", true),     Grid(dir, "grid-no-normals", false), ManyGroups(dir),
            FacetedGrid(dir),            ManyGrids(dir, "grids-4", 4),        ManyGrids(dir, "grids-16", 16)};
}
