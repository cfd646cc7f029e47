// CreateModel on model files that wavefront-import writes for generated
// grids (1, 4 and 16 grids of 256 by 255 positions, 4, 16 and 64 meshes),
// next to the floor (model-read-floor: the file read whole into memory) on
// the same files in the same run. Both run as subprocesses: wall time from
// fork to exit, and the peak resident memory that wait4 reports. Prints a
// table of the ratios at the end.
//
// TROV_BENCH_DIR=DIR keeps the generated model files in DIR.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "ObjFiles.hpp"
#include "ProcessTiming.hpp"

namespace
{
namespace fs = std::filesystem;

const char* const kRead = "read";
const char* const kLoad = "CreateModel";

// The model file of `grids` grids, converted by wavefront-import; the OBJ
// file goes once it is converted.
BenchFile ModelFile(const std::string& dir, int grids)
{
    BenchFile obj = ManyGrids(dir, "grids-" + std::to_string(grids), grids);
    if (!RunProcess({WAVEFRONT_IMPORT, obj.path}, dir).ok)
    {
        throw std::runtime_error("wavefront-import failed on " + obj.path);
    }
    fs::remove(obj.path);
    BenchFile model = obj;
    model.path = fs::path(obj.path).replace_extension(".trov").string();
    model.bytes = fs::file_size(model.path);
    return model;
}

void PrintSummary(const std::vector<BenchFile>& files, Measures& measures)
{
    std::printf("\n%-10s %8s %9s %9s %9s %9s %10s %10s\n", "file", "MB", "read ms", "load ms", "load/read",
                "read peak", "load peak", "peak/file");
    std::printf("%-10s %8s %9s %9s %9s %9s %10s %10s\n", "", "", "", "", "(<= 2)", "MB", "MB", "(< 2.5)");
    for (const BenchFile& file : files)
    {
        const Measure& read = measures[file.name][kRead];
        const Measure& load = measures[file.name][kLoad];
        const double mb = static_cast<double>(file.bytes) / 1e6;
        std::printf("%-10s %8.1f %9.1f %9.1f %9.2f %9.1f %10.1f %10.2f\n", file.name.c_str(), mb,
                    read.seconds * 1e3, load.seconds * 1e3, Ratio(load, read), read.peakMB, load.peakMB,
                    load.peakMB / mb);
    }
}
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bool keep = false;
    const std::string dir = BenchDir(keep);
    const std::vector<BenchFile> files = {ModelFile(dir, 1), ModelFile(dir, 4), ModelFile(dir, 16)};
    // On the disk before any timing, so the kernel's writing them back does
    // not share the measured runs' time.
    sync();
    const std::vector<Tool> tools = {{kRead, {MODEL_READ_FLOOR, "FILE"}, 9}, {kLoad, {MODEL_LOAD, "FILE"}, 9}};
    Measures measures;
    RegisterRuns(files, tools, measures);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(files, measures);
    benchmark::Shutdown();
    if (!keep)
    {
        fs::remove_all(dir);
    }
    return 0;
}
