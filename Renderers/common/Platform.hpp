#ifndef TROVANE_PLATFORM_HPP
#define TROVANE_PLATFORM_HPP

// Maps a path given by the application to the path opened on disk. Here
// that is the very pointer it was given, so the result lives as long as the
// argument.
const char* GetFullPath(const char* path);

namespace Time
{
// Seconds since the epoch of the system clock, in whole milliseconds.
double GetTime();
}

#endif
