// The converters on meshes of 65,535 crowded positions, next to meshes of as
// many ordinary distinct positions of the same shape, in the same run:
//
// - coincident: an OBJ file of 65,535 lines "v 0 0 0" and a face for every
//   three of them, against the same faces over distinct positions;
// - coincident-normals: the same with a normal of its own for every corner,
//   so that no two corners share a vertex;
// - nan: a COLLADA document whose 65,535 positions a node's matrix turns
//   into NaN in x (3e38 times 10 less 3e38 times 10), against the same
//   document with distinct positions and the identity matrix. OBJ text holds
//   no NaN (the reader refuses "nan" and overflows), so NaN positions reach
//   the converters' passes only this way.
//
// Every program runs as a subprocess: wall time from fork to exit, and the
// peak resident memory that wait4 reports. Prints each crowded file's time
// and peak against its ordinary twin at the end, with the bounds: within 3
// times the twin's time, and a peak under 10 times the file plus the twin's.
//
// TROV_BENCH_DIR=DIR keeps the generated files (and the outputs) in DIR.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "GeneratedText.hpp"
#include "ObjFiles.hpp"
#include "ProcessTiming.hpp"

namespace
{
const int kPositions = 65535;
const char* const kObjTool = "wavefront-import";
const char* const kDaeTool = "collada-import";

// A crowded file, the ordinary file of its shape, and the converter of both.
struct Pair
{
    BenchFile crowded;
    BenchFile ordinary;
    const char* tool;
};

// A distinct place for position i: a grid of 256 by 256 a tenth apart.
double GridX(int i)
{
    return (i % 256) * 0.1;
}

double GridY(int i)
{
    return (i / 256) * 0.1;
}

// The positions (all at the origin, or spread on the grid) and a face for
// every three of them, with a normal for every corner when asked.
BenchFile ObjFile(const std::string& dir, const std::string& name, bool coincident, bool normals)
{
    GeneratedText obj;
    for (int i = 0; i < kPositions; ++i)
    {
        if (coincident)
        {
            obj.Line("v 0 0 0\n");
        }
        else
        {
            obj.Line("v %.1f %.1f 0\n", GridX(i), GridY(i));
        }
    }
    for (int i = 0; normals && i < kPositions; ++i)
    {
        const double turn = i * 1e-4;
        obj.Line("vn %.6f %.6f 0.5\n", std::cos(turn), std::sin(turn));
    }
    for (int i = 1; i + 2 <= kPositions; i += 3)
    {
        if (normals)
        {
            obj.Line("f %d//%d %d//%d %d//%d\n", i, i, i + 1, i + 1, i + 2, i + 2);
        }
        else
        {
            obj.Line("f %d %d %d\n", i, i + 1, i + 2);
        }
        obj.Triangles(1);
    }
    return obj.Write(dir, name, ".obj");
}

// One geometry of the positions, a triangle for every three, instanced by
// one node with the matrix (sixteen numbers, rows first).
BenchFile DaeFile(const std::string& dir, const std::string& name, bool nan)
{
    GeneratedText dae;
    dae.Line("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    dae.Line("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n");
    dae.Line("<library_geometries><geometry id=\"g\" name=\"g\"><mesh>\n");
    dae.Line("<source id=\"g-positions\"><float_array id=\"g-positions-array\" count=\"%d\">\n", 3 * kPositions);
    for (int i = 0; i < kPositions; ++i)
    {
        if (nan)
        {
            dae.Line("3e38 3e38 %d\n", i);
        }
        else
        {
            dae.Line("%.1f %.1f %d\n", GridX(i), GridY(i), i);
        }
    }
    dae.Line("</float_array><technique_common><accessor source=\"#g-positions-array\" count=\"%d\" stride=\"3\"/>",
             kPositions);
    dae.Line("</technique_common></source>\n");
    dae.Line("<vertices id=\"g-vertices\"><input semantic=\"POSITION\" source=\"#g-positions\"/></vertices>\n");
    dae.Line("<triangles count=\"%d\"><input semantic=\"VERTEX\" source=\"#g-vertices\" offset=\"0\"/><p>\n",
             kPositions / 3);
    for (int i = 0; i + 2 < kPositions; i += 3)
    {
        dae.Line("%d %d %d\n", i, i + 1, i + 2);
        dae.Triangles(1);
    }
    dae.Line("</p></triangles></mesh></geometry></library_geometries>\n");
    // x' = 10 x - 10 y is infinity less infinity; y' = z, z' = 0.
    const char* matrix = nan ? "10 -10 0 0  0 0 1 0  0 0 0 0  0 0 0 1" : "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1";
    dae.Line("<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><matrix>%s</matrix>", matrix);
    dae.Line("<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>\n</COLLADA>\n");
    return dae.Write(dir, name, ".dae");
}

std::vector<Pair> WritePairs(const std::string& dir)
{
    return {
        {ObjFile(dir, "coincident", true, false), ObjFile(dir, "distinct", false, false), kObjTool},
        {ObjFile(dir, "coincident-normals", true, true), ObjFile(dir, "distinct-normals", false, true), kObjTool},
        {DaeFile(dir, "nan", true), DaeFile(dir, "distinct-dae", false), kDaeTool},
    };
}

void PrintSummary(const std::vector<Pair>& pairs, Measures& measures)
{
    std::printf("\n%-20s %8s %8s %9s %7s %9s %9s %11s %7s\n", "crowded file", "MB", "ms", "twin ms", "ratio",
                "peak MB", "twin MB", "peak bound", "within");
    for (const Pair& pair : pairs)
    {
        const Measure& crowded = measures[pair.crowded.name][pair.tool];
        const Measure& ordinary = measures[pair.ordinary.name][pair.tool];
        const double mb = static_cast<double>(pair.crowded.bytes) / 1e6;
        const double ratio = Ratio(crowded, ordinary);
        const double bound = 10 * mb + ordinary.peakMB;
        const bool within = ratio > 0 && ratio < 3 && crowded.peakMB < bound;
        std::printf("%-20s %8.2f %8.1f %9.1f %7.2f %9.1f %9.1f %11.1f %7s\n", pair.crowded.name.c_str(), mb,
                    crowded.seconds * 1e3, ordinary.seconds * 1e3, ratio, crowded.peakMB, ordinary.peakMB, bound,
                    within ? "yes" : "NO");
    }
}
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool keep = false;
    const std::string dir = BenchDir(keep);
    const std::vector<Pair> pairs = WritePairs(dir);
    // The generated files go to the disk before any timing, so the kernel's
    // writing them back does not share the measured runs' time.
    sync();
    Measures measures;
    for (const Pair& pair : pairs)
    {
        const char* program = pair.tool == kObjTool ? WAVEFRONT_IMPORT : COLLADA_IMPORT;
        RegisterRuns({pair.crowded, pair.ordinary}, {{pair.tool, {program, "FILE"}, 9}}, measures);
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(pairs, measures);
    benchmark::Shutdown();
    if (!keep)
    {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
