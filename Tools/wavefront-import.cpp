/*
 * Checks the command line and the input file, then leaves the conversion to ConvertObj, giving it
 * the input path and the output path derived from it.
 */
#include <fstream>
#include <iostream>
#include <string>

#include <sys/stat.h>

#include "ObjReader.hpp"
#include "common.hpp"

namespace
{
// A directory opens as a stream on Linux but cannot be read as a file.
bool IsOpenableFile(const char* path, std::ifstream& stream)
{
    struct stat info;
    return stream.is_open() && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: ./wavefront-import file.obj" << std::endl;
        return 1;
    }
    // Opened only to test that the file can be read; ConvertObj receives the path, not this
    // stream.
    std::ifstream input(argv[1], std::ios::binary);
    if (!IsOpenableFile(argv[1], input))
    {
        std::cerr << "Couldn't open file " << argv[1] << std::endl;
        return 1;
    }
    std::cerr << "Converting... ";
    ReuseFreedMemory();

    const std::string path = argv[1];
    ConvertObj(path, ModelFilePathFor(path));
    return 0;
}
