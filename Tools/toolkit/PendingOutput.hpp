#ifndef TROVANE_TOOLS_TOOLKIT_PENDING_OUTPUT_HPP
#define TROVANE_TOOLS_TOOLKIT_PENDING_OUTPUT_HPP

// The temporary model file of the running conversion, removed by Fail and
// when SIGINT or SIGTERM stops the run. A signal handler may call only
// async-signal-safe functions, so the path waits in a buffer of its own and
// the handler unlinks it, then lets the signal take its default course: the
// run ends as the signal ends it, with the signal's status.

#include <functional>
#include <string>

namespace PendingOutput
{
// Calls `make`, which makes the temporary file at `path` and returns whether
// it did, with the two signals held back, so that none comes between the
// file and the note of its path.
bool Made(const std::string& path, const std::function<bool()>& make);

// The temporary file has taken the model file's place.
void Clear();

// Removes the temporary file, if there is one.
void Remove();
}

#endif
