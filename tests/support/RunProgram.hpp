#ifndef TROVANE_TESTS_RUNPROGRAM_HPP
#define TROVANE_TESTS_RUNPROGRAM_HPP

// Runs a program of the project the way a user would and keeps what it printed.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace trovtest
{
struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` with `args` in `workDir`; status is the exit status, or -1
// when the program did not exit normally (a crash). A `fileSizeLimit` above
// zero makes every write beyond that many bytes fail, as on a full disk.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workDir, long fileSizeLimit = 0)
{
    const std::string outPath = workDir + "/.run-stdout";
    const std::string errPath = workDir + "/.run-stderr";
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(workDir.c_str()) != 0)
        {
            _exit(127);
        }
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (fileSizeLimit > 0)
        {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
        {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    RunResult result;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

// A fresh empty directory under the system's temporary directory.
inline std::string MakeTempDir()
{
    char pattern[] = "/tmp/trovtest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The names of the entries of `dir`, sorted.
inline std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
}

#endif
