// libFuzzer target: every input is converted as collada-import converts a
// document, LoadDAE and then WriteTrov into a temporary directory. Whatever
// the bytes, the conversion ends with a model file or with its one line and
// status 1; a crash, a sanitizer report, a leak or a run over the time
// limit ends the fuzzing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ColladaReader.hpp"
#include "InputDir.hpp"
#include "ReaderOutcome.hpp"

namespace
{
std::string gModelFile;

void Convert(const std::string& path)
{
    LoadDAE(path.c_str(), gMeshes);
    WriteTrov(gModelFile);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputDir dir;
    static const std::string path = dir.File("input.dae");
    gModelFile = dir.File("input.trov");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    {
        std::abort();
    }
    // A fresh process for every document: the up axis starts as Y.
    gZup = false;
    const ReaderOutcome outcome = RunReader(Convert, path);
    if (outcome.status != 0 && outcome.status != 1)
    {
        std::fprintf(stderr, "a conversion ended with status %d\n", outcome.status);
        std::abort();
    }
    std::remove(gModelFile.c_str());
    return 0;
}
