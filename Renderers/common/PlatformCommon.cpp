/*
 * Returns paths unchanged and reads the system clock, which can jump when the clock is set.
 */
#include "Platform.hpp"

#include <chrono>

const char* GetFullPath(const char* path)
{
    return path;
}

double Time::GetTime()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // The cast drops fractions of a millisecond.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    return static_cast<double>(milliseconds) / 1000.0;
}
