#ifndef TROVANE_BENCH_PROCESSTIMING_HPP
#define TROVANE_BENCH_PROCESSTIMING_HPP

// Programs timed as subprocesses on generated files, as a user runs them:
// wall time from fork to exit and the peak resident memory that wait4
// reports, one Google Benchmark per program and file.

#include <map>
#include <string>
#include <vector>

#include "ObjFiles.hpp"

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

// The best time and the largest peak of each tool (inner key) on each file.
using Measures = std::map<std::string, std::map<std::string, Measure>>;

struct ProcessRun
{
    bool ok = false;
    double seconds = 0;
    double peakMB = 0;
};

// Runs the command in dir with its output thrown away; ok when it exits with
// status 0.
ProcessRun RunProcess(const std::vector<std::string>& command, const std::string& dir);

// One benchmark per tool and file, each run its tool's repetitions of one
// iteration; their figures go to `measures`, which must outlive the run.
void RegisterRuns(const std::vector<BenchFile>& files, const std::vector<Tool>& tools, Measures& measures);

bool Measured(const Measure& m);

// A table of every measured file and tool: best wall time, triangles and
// megabytes of input per second, peak memory.
void PrintMeasures(const std::vector<BenchFile>& files, const std::vector<Tool>& tools, Measures& measures);
// a's time over b's, 0 when either is missing.
double Ratio(const Measure& a, const Measure& b);

// TROV_BENCH_DIR when set (keep is then true), else a new temporary directory.
std::string BenchDir(bool& keep);

#endif
