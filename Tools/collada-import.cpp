// collada-import: converts one COLLADA document into a model file beside it.

#include <fstream>
#include <iostream>
#include <string>

#include "ColladaReader.hpp"
#include "common.hpp"

namespace
{

// The input path with its last three characters replaced by "trov"; the
// extension itself is not examined.
std::string OutputPath(const std::string& inputPath)
{
    const std::size_t keep = inputPath.size() < 3 ? inputPath.size() : inputPath.size() - 3;
    return inputPath.substr(0, keep) + "trov";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        Fail("Usage: ./collada-import file.dae");
    }
    const std::string inputPath = argv[1];
    if (!std::ifstream(inputPath, std::ios::binary))
    {
        Fail("Error: Couldn't open file " + inputPath);
    }
    std::cerr << "Converting... " << std::endl;
    LoadDAE(inputPath.c_str(), gMeshes);
    WriteTrov(OutputPath(inputPath));
    return 0;
}
