// wavefront-import on generated files, next to three references run in the
// same way on the same files: the floor (obj-floor: read the bytes, split
// the lines), tinyobjloader only parsing the file (obj-tinyobj), and the
// assimp command-line tool doing the converter's work. Every program runs as
// a subprocess: wall time from fork to exit, and the peak resident memory
// that wait4 reports. Prints a table of the ratios at the end.
//
// TROV_BENCH_DIR=DIR keeps the generated files (and the outputs) in DIR.
// TROV_BENCH_COMPARE=PROGRAM runs another build of wavefront-import, as
// "compared", right after this one on every file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "ObjFiles.hpp"
#include "ProcessTiming.hpp"

namespace
{
Measures gMeasures;

std::vector<Tool> Tools()
{
    std::vector<Tool> tools = {
        {"floor", {OBJ_FLOOR, "FILE"}, 9},
        {"wavefront-import", {WAVEFRONT_IMPORT, "FILE"}, 9},
    };
    if (const char* compared = std::getenv("TROV_BENCH_COMPARE"))
    {
        tools.push_back({"compared", {compared, "FILE"}, 9});
    }
    if (std::string(TINYOBJ_PARSE) != "")
    {
        tools.push_back({"tinyobjloader", {TINYOBJ_PARSE, "FILE"}, 5});
    }
    if (std::string(ASSIMP) != "")
    {
        tools.push_back({"assimp", {ASSIMP, "export", "FILE", "OUT", "-fplyb", "-jiv", "-cts", "-gsn", "-tri"}, 3});
    }
    return tools;
}

// Per file and program: best wall time, triangles and megabytes of OBJ per
// second, peak memory; then the ratios that the targets name.
void PrintSummary(const std::vector<BenchFile>& files, const std::vector<Tool>& tools)
{
    PrintMeasures(files, tools, gMeasures);
    std::printf("\nwavefront-import against the references (targets: < 5, < 1, < 0.15, < 4; ns/triangle flat)\n");
    std::printf("%-16s %8s %8s %8s %8s %8s %8s\n", "file", "MB", "/floor", "/tinyobj", "/assimp", "peak/MB", "ns/tri");
    for (const BenchFile& file : files)
    {
        std::map<std::string, Measure>& m = gMeasures[file.name];
        const Measure& convert = m["wavefront-import"];
        if (!Measured(convert))
        {
            continue;
        }
        const double mb = static_cast<double>(file.bytes) / 1e6;
        std::printf("%-16s %8.1f %8.2f %8.2f %8.3f %8.2f %8.0f\n", file.name.c_str(), mb, Ratio(convert, m["floor"]),
                    Ratio(convert, m["tinyobjloader"]), Ratio(convert, m["assimp"]), convert.peakMB / mb,
                    convert.seconds * 1e9 / static_cast<double>(file.triangles));
    }
    if (!Measured(gMeasures[files.front().name]["compared"]))
    {
        return;
    }
    std::printf("\nwavefront-import against the compared build (TROV_BENCH_COMPARE)\n");
    std::printf("%-16s %12s %12s %8s\n", "file", "this ms", "compared ms", "ratio");
    for (const BenchFile& file : files)
    {
        const Measure& convert = gMeasures[file.name]["wavefront-import"];
        const Measure& compared = gMeasures[file.name]["compared"];
        std::printf("%-16s %12.1f %12.1f %8.3f\n", file.name.c_str(), convert.seconds * 1e3, compared.seconds * 1e3,
                    Ratio(convert, compared));
    }
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool keep = false;
    const std::string dir = BenchDir(keep);
    const std::vector<BenchFile> files = WriteBenchFiles(dir);
    // The generated files go to the disk before any timing, so the kernel's
    // writing them back does not share the measured runs' time.
    sync();
    const std::vector<Tool> tools = Tools();
    RegisterRuns(files, tools, gMeasures);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(files, tools);
    benchmark::Shutdown();
    if (!keep)
    {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
