// collada-import: converts one COLLADA document into a model file beside it.

#include <fstream>
#include <iostream>
#include <string>

#include "ColladaReader.hpp"
#include "InputFile.hpp"
#include "common.hpp"

// Checks the argument count and that the input opens before any conversion starts; either refusal
// goes through Fail, which prints its line and exits with status 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        Fail("Usage: ./collada-import file.dae");
    }
    const std::string inputPath = argv[1];
    ReuseFreedMemory();
    if (!IsOpenableFile(argv[1], std::ifstream(inputPath, std::ios::binary)))
    {
        Fail("Error: Couldn't open file " + inputPath);
    }
    std::cerr << "Converting... " << std::endl;
    // The output path swaps the input's last three characters for "trov", whatever they are:
    // duck.dae gives duck.trov.
    ConvertDAE(inputPath.c_str(), ModelFilePathFor(inputPath));
    return 0;
}
