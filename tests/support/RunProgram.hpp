#ifndef TROVANE_TESTS_RUNPROGRAM_HPP
#define TROVANE_TESTS_RUNPROGRAM_HPP

// Runs a program of the project the way a user would and keeps what it printed.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace trovtest
{
struct RunResult
{
    int status = -1;
    // The signal that ended the program, 0 when it exited.
    int signal = 0;
    std::string out;
    std::string err;
};

// Who runs a program: the test's own user, or a user without the power over
// file permissions that root has, so that a test run as root meets them as
// users do. A test run by any other user runs the program as itself.
enum class RunAs
{
    TestUser,
    Unprivileged
};

// The user and group "nobody", whom a test run as root becomes for RunAs::Unprivileged.
constexpr uid_t kUnprivilegedId = 65534;

// Becomes the unprivileged user when root; false when that is not possible.
inline bool DropPrivileges()
{
    if (geteuid() != 0)
    {
        return true;
    }
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedId) == 0 && setuid(kUnprivilegedId) == 0;
}

// A fresh empty directory under the system's temporary directory.
inline std::string MakeTempDir()
{
    char pattern[] = "/tmp/trovtest-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

// The path from which the unprivileged user runs `program`. A build may lie
// where that user cannot reach (under root's home on a fresh machine), so a
// test run as root runs a copy of the program in a directory every user may
// enter, made once per program and removed when the test program ends.
inline std::string ReachableByEveryone(const std::string& program)
{
    if (geteuid() != 0)
    {
        return program;
    }
    namespace fs = std::filesystem;
    // Program -> its copy; each copy alone in its directory.
    struct Copies : std::map<std::string, std::string>
    {
        ~Copies()
        {
            for (const auto& entry : *this)
            {
                std::error_code ignored;
                fs::remove_all(fs::path(entry.second).parent_path(), ignored);
            }
        }
    };
    static Copies copies;
    std::string& copy = copies[program];
    if (copy.empty())
    {
        const std::string dir = MakeTempDir();
        copy = dir + "/" + fs::path(program).filename().string();
        fs::copy_file(program, copy);
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(copy, fs::perms(0755));
    }
    return copy;
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// The statuses of a program that StartProgram could not start: as a shell
// reports them, the user could not be changed, or the program not run.
constexpr int kCouldNotBecomeUser = 126;
constexpr int kCouldNotStart = 127;

// A program started by StartProgram, whose output goes to files of its own.
struct StartedProgram
{
    pid_t pid = -1;
    std::string outPath;
    std::string errPath;
};

// Starts `program` with `args` in `workDir`. A `fileSizeLimit` above zero
// makes every write beyond that many bytes fail, as on a full disk. What the
// program prints is kept outside `workDir`, which it may not write.
inline StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& workDir, long fileSizeLimit = 0, RunAs user = RunAs::TestUser)
{
    const std::string path = user == RunAs::Unprivileged ? ReachableByEveryone(program) : program;
    char outPath[] = "/tmp/trovtest-stdout-XXXXXX";
    char errPath[] = "/tmp/trovtest-stderr-XXXXXX";
    const int out = mkstemp(outPath);
    const int err = mkstemp(errPath);
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(workDir.c_str()) != 0)
        {
            _exit(kCouldNotStart);
        }
        dup2(out, 1);
        dup2(err, 2);
        // As from a user's shell, whatever this process was started with.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        if (user == RunAs::Unprivileged && !DropPrivileges())
        {
            _exit(kCouldNotBecomeUser);
        }
        if (fileSizeLimit > 0)
        {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args)
        {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(kCouldNotStart);
    }
    for (int fd : {out, err})
    {
        close(fd);
    }
    return {pid, outPath, errPath};
}

// Waits for a started program to end and takes what it printed; status is
// the exit status, or -1 when the program did not exit normally (a crash, or
// a signal).
inline RunResult FinishProgram(const StartedProgram& started)
{
    RunResult result;
    int wstatus = 0;
    waitpid(started.pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    result.out = Slurp(started.outPath);
    result.err = Slurp(started.errPath);
    unlink(started.outPath.c_str());
    unlink(started.errPath.c_str());
    return result;
}

// Runs `program` with `args` in `workDir` to its end (see StartProgram).
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workDir, long fileSizeLimit = 0, RunAs user = RunAs::TestUser)
{
    return FinishProgram(StartProgram(program, args, workDir, fileSizeLimit, user));
}

// Whether RunAs::Unprivileged can run `program` (without arguments) here: a
// container may deny root the change of user, or deny that user the
// system's own files.
inline bool UnprivilegedRunsPossible(const std::string& program)
{
    const int status = RunProgram(program, {}, "/", 0, RunAs::Unprivileged).status;
    return status != kCouldNotBecomeUser && status != kCouldNotStart;
}

// Runs `program` with `args` in `workDir` and sends it `signal` while it is
// busy: as soon as an entry whose name contains `busyMarker` is in `workDir`
// (looked for every millisecond), or after ten seconds without one; not at
// all when the program ends first.
inline RunResult RunProgramStopped(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& workDir, int signal, const std::string& busyMarker)
{
    const StartedProgram started = StartProgram(program, args, workDir);
    for (int waited = 0;; ++waited)
    {
        siginfo_t ended = {};
        if (waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0)
        {
            break;
        }
        const std::vector<std::string> names = ListDir(workDir);
        if (waited == 10000 || std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return name.find(busyMarker) != std::string::npos;
            }))
        {
            kill(started.pid, signal);
            break;
        }
        usleep(1000);
    }
    return FinishProgram(started);
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
}

#endif
