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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ObjFiles.hpp"

namespace
{
struct Tool
{
    std::string name;
    // The command line; "FILE" stands for the input path, "OUT" for an output
    // file beside it.
    std::vector<std::string> command;
    int repetitions;
};

struct Measure
{
    double seconds = 1e300;
    double peakMB = 0;
};

// The best time and the largest peak of each tool on each file.
std::map<std::string, std::map<std::string, Measure>> gMeasures;

struct ProcessRun
{
    bool ok = false;
    double seconds = 0;
    double peakMB = 0;
};

ProcessRun Run(const std::vector<std::string>& command, const std::string& dir)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        if (chdir(dir.c_str()) != 0 || null < 0)
        {
            _exit(127);
        }
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : command)
        {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    return run;
}

std::vector<std::string> CommandFor(const Tool& tool, const BenchFile& file)
{
    const std::string stem = std::filesystem::path(file.path).stem().string();
    std::vector<std::string> command;
    for (const std::string& part : tool.command)
    {
        command.push_back(part == "FILE" ? file.path : (part == "OUT" ? stem + ".ply" : part));
    }
    return command;
}

void RunTool(benchmark::State& state, const Tool& tool, const BenchFile& file)
{
    const std::vector<std::string> command = CommandFor(tool, file);
    const std::string dir = std::filesystem::path(file.path).parent_path().string();
    Measure& best = gMeasures[file.name][tool.name];
    double peakMB = 0;
    for (auto _ : state)
    {
        const ProcessRun run = Run(command, dir);
        if (!run.ok)
        {
            state.SkipWithError((tool.name + " failed on " + file.path).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        best.seconds = std::min(best.seconds, run.seconds);
        peakMB = std::max(peakMB, run.peakMB);
    }
    best.peakMB = std::max(best.peakMB, peakMB);
    state.counters["peak_MB"] = peakMB;
}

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

bool Measured(const Measure& m)
{
    return m.seconds < 1e300;
}

double Ratio(const Measure& a, const Measure& b)
{
    return Measured(a) && Measured(b) ? a.seconds / b.seconds : 0;
}

// Per file and program: best wall time, triangles and megabytes of OBJ per
// second, peak memory; then the ratios that the targets name.
void PrintSummary(const std::vector<BenchFile>& files, const std::vector<Tool>& tools)
{
    std::printf("\n%-16s %-17s %9s %9s %8s %8s\n", "file", "program", "best ms", "Mtri/s", "MB/s", "peak MB");
    for (const BenchFile& file : files)
    {
        for (const Tool& tool : tools)
        {
            const Measure& m = gMeasures[file.name][tool.name];
            if (Measured(m))
            {
                std::printf("%-16s %-17s %9.1f %9.2f %8.1f %8.1f\n", file.name.c_str(), tool.name.c_str(),
                            m.seconds * 1e3, static_cast<double>(file.triangles) / m.seconds / 1e6,
                            static_cast<double>(file.bytes) / m.seconds / 1e6, m.peakMB);
            }
        }
    }
    std::printf("\nwavefront-import against the references (targets: < 5, < 1, < 0.1, < 4; ns/triangle flat)\n");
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

std::string BenchDir(bool& keep)
{
    const char* chosen = std::getenv("TROV_BENCH_DIR");
    keep = chosen != nullptr;
    if (keep)
    {
        std::filesystem::create_directories(chosen);
        return chosen;
    }
    char pattern[] = "/tmp/trov-bench-XXXXXX";
    return mkdtemp(pattern);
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
    for (const BenchFile& file : files)
    {
        for (const Tool& tool : tools)
        {
            benchmark::RegisterBenchmark((tool.name + "/" + file.name).c_str(), RunTool, tool, file)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(tool.repetitions)
                ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
                ->DisplayAggregatesOnly(true);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary(files, tools);
    benchmark::Shutdown();
    if (!keep)
    {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
