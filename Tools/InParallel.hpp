#ifndef TROVANE_TOOLS_IN_PARALLEL_HPP
#define TROVANE_TOOLS_IN_PARALLEL_HPP

// Independent tasks run at once, for work that a single processor takes
// long over (a document's long number lists). The threads are started
// through pthread_create, which reports a failure to start one instead of
// throwing: where none starts, the calling thread runs every task, so a run
// limited in threads is slower, never wrong.

#include <algorithm>
#include <cstddef>
#include <functional>

// How many tasks run at once at most: the processors this process may run
// on, up to 8 (more threads cost more to wake than they take off the work
// here). At least 1.
std::size_t ParallelThreads();

// Runs task(0) to task(count - 1), each once, on the calling thread and on
// threads that wait for tasks. Returns when all have returned.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& task);

// The fewest items of a simple loop (a triangle's or a vertex's few dozen
// operations) that a thread takes: fewer cost less than waking it.
constexpr std::size_t kLeastItemsInRange = 4096;

// Runs body(begin, end) over ranges that together make [0, count), each of
// at least kLeastItemsInRange items but the last, at once: for a loop whose
// items need nothing of each other. Fewer than twice as many items are one
// range, run here and now.
template <typename Body>
void InRanges(std::size_t count, const Body& body)
{
    const std::size_t ranges = std::min(ParallelThreads(), count / kLeastItemsInRange);
    if (ranges < 2)
    {
        body(std::size_t(0), count);
        return;
    }
    const std::size_t size = (count + ranges - 1) / ranges;
    InParallel(ranges, [&](std::size_t k) { body(std::min(count, k * size), std::min(count, (k + 1) * size)); });
}

#endif
