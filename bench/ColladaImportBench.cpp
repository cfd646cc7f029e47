// collada-import on generated documents. The scene of 8 grids next to two
// references run the same way in the same run: the floor (collada-floor:
// pugixml parsing the document and touching every text) and the assimp
// command-line tool doing the converter's work. Then pairs of documents
// whose times are held to each other: 4 times the geometries, many
// instances in one node against as many nodes, a position array read as
// zeros against the same grid read as written. Every program runs as a
// subprocess: wall time from fork to exit, and the peak resident memory
// that wait4 reports. Prints a table of the ratios at the end.
//
// TROV_BENCH_DIR=DIR keeps the generated documents (and the outputs) in DIR.
// TROV_BENCH_COMPARE=PROGRAM runs another build of collada-import, as
// "compared", right after this one on every document.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ColladaFiles.hpp"
#include "ProcessTiming.hpp"

namespace
{
const char* const kConverter = "collada-import";

Measures gMeasures;

std::vector<Tool> Converters()
{
    std::vector<Tool> tools = {{kConverter, {COLLADA_IMPORT, "FILE"}, 9}};
    if (const char* compared = std::getenv("TROV_BENCH_COMPARE"))
    {
        tools.push_back({"compared", {compared, "FILE"}, 9});
    }
    return tools;
}

std::vector<Tool> References()
{
    std::vector<Tool> tools = {{"floor", {COLLADA_FLOOR, "FILE"}, 9}};
    if (std::string(ASSIMP) != "")
    {
        tools.push_back({"assimp", {ASSIMP, "export", "FILE", "OUT", "-fplyb", "-jiv", "-cts", "-gsn", "-tri"}, 3});
    }
    return tools;
}

const Measure& Of(const BenchFile& file, const char* tool)
{
    return gMeasures[file.name][tool];
}

// A document's time against another's, with the bound it is held to.
struct Bound
{
    const char* what;
    BenchFile file;
    BenchFile reference;
    double limit;
};

void PrintSummary(const std::vector<BenchFile>& files, const std::vector<Tool>& tools, const BenchFile& scene,
                  const std::vector<Bound>& bounds)
{
    PrintMeasures(files, tools, gMeasures);
    const Measure& convert = Of(scene, kConverter);
    const double mb = static_cast<double>(scene.bytes) / 1e6;
    if (Measured(convert))
    {
        std::printf("\n%s (%.1f MB): / floor %.2f (target < 5), / assimp %.3f (< 0.1), peak / document %.2f (< 3)\n",
                    scene.name.c_str(), mb, Ratio(convert, Of(scene, "floor")), Ratio(convert, Of(scene, "assimp")),
                    convert.peakMB / mb);
    }
    std::printf("\n%-44s %-24s %-24s %7s %7s\n", "bound", "document", "against", "ratio", "target");
    for (const Bound& bound : bounds)
    {
        const double ratio = Ratio(Of(bound.file, kConverter), Of(bound.reference, kConverter));
        if (ratio > 0)
        {
            std::printf("%-44s %-24s %-24s %7.2f %7s\n", bound.what, bound.file.name.c_str(),
                        bound.reference.name.c_str(), ratio,
                        ("<= " + std::to_string(static_cast<int>(bound.limit))).c_str());
        }
    }
    if (std::getenv("TROV_BENCH_COMPARE") == nullptr)
    {
        return;
    }
    std::printf("\ncollada-import against the compared build (TROV_BENCH_COMPARE)\n");
    std::printf("%-24s %12s %12s %8s\n", "document", "this ms", "compared ms", "ratio");
    for (const BenchFile& file : files)
    {
        const double ratio = Ratio(Of(file, kConverter), Of(file, "compared"));
        if (ratio > 0)
        {
            std::printf("%-24s %12.1f %12.1f %8.3f\n", file.name.c_str(), Of(file, kConverter).seconds * 1e3,
                        Of(file, "compared").seconds * 1e3, ratio);
        }
    }
}
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool keep = false;
    const std::string dir = BenchDir(keep);
    const BenchFile scene = GridScene(dir);
    const std::vector<Bound> bounds = {
        {"4 times the geometries: 5 times the time", ManyGeometries(dir, 20000), ManyGeometries(dir, 5000), 5},
        {"instances in one node: 3 times as many nodes", ManyInstances(dir, 40000, true),
         ManyInstances(dir, 40000, false), 3},
        {"positions read as 0: 3 times as read", SingleGrid(dir, true), SingleGrid(dir, false), 3},
    };
    std::vector<BenchFile> files = {scene};
    for (const Bound& bound : bounds)
    {
        files.push_back(bound.reference);
        files.push_back(bound.file);
    }
    // On the disk before any timing, so the kernel's writing them back does
    // not share the measured runs' time.
    sync();
    const std::vector<Tool> converters = Converters();
    std::vector<Tool> tools = References();
    tools.insert(tools.begin() + 1, converters.begin(), converters.end());
    RegisterRuns({scene}, References(), gMeasures);
    RegisterRuns(files, converters, gMeasures);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(files, tools, scene, bounds);
    benchmark::Shutdown();
    if (!keep)
    {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
