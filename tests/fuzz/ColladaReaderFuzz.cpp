// libFuzzer target: every input is converted as collada-import converts a
// document (each mesh written as soon as it is read) and by LoadDAE and then
// WriteTrov, into a temporary directory. Whatever the bytes, both end with
// the same model file, lines and status (0, or 1 after one line); a
// difference, a crash, a sanitizer report, a leak or a run over the time
// limit ends the fuzzing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ColladaConversions.hpp"
#include "InputDir.hpp"
#include "ReaderOutcome.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputDir dir;
    static const std::string path = dir.File("input.dae");
    ColladaModelFile() = dir.File("input.trov");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    {
        std::abort();
    }
    const ReaderOutcome streamed = RunConversion(ConvertDAEWhileReading, path, ColladaModelFile());
    const ReaderOutcome loaded = RunConversion(LoadDAEThenWrite, path, ColladaModelFile());
    if (!(streamed == loaded) || (streamed.status != 0 && streamed.status != 1))
    {
        std::fprintf(stderr, "converted while read: %s\nconverted after reading: %s\n", Describe(streamed).c_str(),
                     Describe(loaded).c_str());
        std::abort();
    }
    return 0;
}
