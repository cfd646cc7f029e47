/*
 * Runs programs as subprocesses under Google Benchmark and keeps the best time and highest peak
 * memory per file and program. RegisterRuns only queues the runs; RunTool does them once the
 * caller starts the benchmarks, building each command, passing it to RunProcess and folding the
 * result into the shared Measures. PrintMeasures and Ratio read that map, so they come after the
 * runs.
 */
#include "ProcessTiming.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Fills in the placeholders: for /tmp/x/grid.obj, FILE becomes that path and OUT becomes grid.ply,
// a bare name that lands beside the input because RunProcess changes into its directory.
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

// The library calls this once per repetition, so the minimum and maximum build up in the map entry
// across calls. A failed run ends its repetition without touching the entry.
void RunTool(benchmark::State& state, const Tool& tool, const BenchFile& file, Measures& measures)
{
    const std::vector<std::string> command = CommandFor(tool, file);
    const std::string dir = std::filesystem::path(file.path).parent_path().string();
    Measure& best = measures[file.name][tool.name];
    double peakMB = 0;
    for (auto _ : state)
    {
        const ProcessRun run = RunProcess(command, dir);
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
}

ProcessRun RunProcess(const std::vector<std::string>& command, const std::string& dir)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        if (chdir(dir.c_str()) != 0 || null < 0)
        {
            // _exit skips the stdio buffers copied from the parent, which exit would flush a
            // second time; 127 makes the run count as not ok.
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
        // execv does not search PATH, and a relative program path resolves against dir after the
        // chdir.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ProcessRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Linux gives ru_maxrss in KiB: 100,000 becomes 102.4 MB.
    run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    return run;
}

void RegisterRuns(const std::vector<BenchFile>& files, const std::vector<Tool>& tools, Measures& measures)
{
    for (const BenchFile& file : files)
    {
        for (const Tool& tool : tools)
        {
            // Tool and file are copied into the registration, but measures is held by reference
            // and must outlive the runs.
            benchmark::RegisterBenchmark((tool.name + "/" + file.name).c_str(), RunTool, tool, file,
                                         std::ref(measures))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(tool.repetitions)
                ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
                ->DisplayAggregatesOnly(true);
        }
    }
}

void PrintMeasures(const std::vector<BenchFile>& files, const std::vector<Tool>& tools, Measures& measures)
{
    std::printf("\n%-24s %-17s %9s %9s %8s %8s\n", "file", "program", "best ms", "Mtri/s", "MB/s", "peak MB");
    for (const BenchFile& file : files)
    {
        for (const Tool& tool : tools)
        {
            const Measure& m = measures[file.name][tool.name];
            if (Measured(m))
            {
                std::printf("%-24s %-17s %9.1f %9.2f %8.1f %8.1f\n", file.name.c_str(), tool.name.c_str(),
                            m.seconds * 1e3, static_cast<double>(file.triangles) / m.seconds / 1e6,
                            static_cast<double>(file.bytes) / m.seconds / 1e6, m.peakMB);
            }
        }
    }
}

bool Measured(const Measure& m)
{
    return m.seconds < 1e300;
}

// Returns 0 when either side has no time, so 0 means no ratio, not a fast run.
double Ratio(const Measure& a, const Measure& b)
{
    return Measured(a) && Measured(b) ? a.seconds / b.seconds : 0;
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
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/trov-bench-XXXXXX";
    return mkdtemp(pattern);
}
