/*
 * Checks the stream, then the path's type by stat.
 */
#include "InputFile.hpp"

#include <sys/stat.h>

bool IsOpenableFile(const char* path, const std::ifstream& stream)
{
    // Needs `struct`: the function stat hides the type's name.
    struct stat info;
    return stream.is_open() && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}
