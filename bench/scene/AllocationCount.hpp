#ifndef TROVANE_BENCH_SCENE_ALLOCATIONCOUNT_HPP
#define TROVANE_BENCH_SCENE_ALLOCATIONCOUNT_HPP

#include <cstddef>

// The number of times this program has called operator new so far.
std::size_t AllocationCount();

#endif
