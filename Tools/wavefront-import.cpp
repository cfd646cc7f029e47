/*
 * Checks that the one file named on the command line can be opened, then hands its path, not the
 * open stream, to ConvertObj together with the model file's path.
 */
#include <fstream>
#include <iostream>
#include <string>

#include "InputFile.hpp"
#include "ObjReader.hpp"
#include "common.hpp"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: ./wavefront-import file.obj" << std::endl;
        return 1;
    }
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
