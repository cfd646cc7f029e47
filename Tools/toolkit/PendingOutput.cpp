#include "PendingOutput.hpp"

#include <cstring>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace
{
char gPending[PATH_MAX];
volatile sig_atomic_t gSet = 0;

void OnStop(int stop)
{
    PendingOutput::Remove();
    // The default action is back in place: the signal ends the run, at
    // once or as the handler returns.
    raise(stop);
}

void InstallHandlers()
{
    for (int stop : {SIGINT, SIGTERM})
    {
        struct sigaction action;
        // A signal that the run was started to ignore stays ignored.
        if (sigaction(stop, nullptr, &action) == 0 && action.sa_handler != SIG_IGN)
        {
            action = {};
            action.sa_handler = OnStop;
            // The handler runs once; then the signal's default action holds.
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            sigaction(stop, &action, nullptr);
        }
    }
}
}

bool PendingOutput::Made(const std::string& path, const std::function<bool()>& make)
{
    InstallHandlers();
    sigset_t stops, old;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, &old);
    const bool made = make();
    // A path too long for the buffer cannot have been made.
    if (made && path.size() < sizeof gPending)
    {
        std::memcpy(gPending, path.c_str(), path.size() + 1);
        gSet = 1;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return made;
}

void PendingOutput::Clear()
{
    gSet = 0;
}

void PendingOutput::Remove()
{
    if (gSet != 0)
    {
        unlink(gPending);
    }
}
