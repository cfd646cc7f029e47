// libFuzzer target: every input is read by LoadObj and by the plain stream
// reader, and converted while read and after reading; any difference in
// meshes, model file, printed lines or exit status aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "LiteralObjReader.hpp"
#include "ObjReader.hpp"
#include "ReaderOutcome.hpp"

namespace
{
// The file every input is written to, in a directory of its own that goes
// when the fuzzer ends.
struct InputFile
{
    InputFile()
    {
        char pattern[] = "/tmp/trov-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
            std::abort();
        }
        dir = pattern;
        path = dir + "/input.obj";
        outFile = dir + "/input.trov";
    }
    ~InputFile()
    {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }

    std::string dir;
    std::string path;
    std::string outFile;
};

void AbortOnDifference(const ReaderOutcome& a, const char* aName, const ReaderOutcome& b, const char* bName)
{
    if (!(a == b))
    {
        std::fprintf(stderr, "%s: %s\n%s: %s\n", aName, Describe(a).c_str(), bName, Describe(b).c_str());
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputFile input;
    const std::string& path = input.path;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    AbortOnDifference(RunReader(LoadObj, path), "fast reader", RunReader(LiteralLoadObj, path), "stream reader");
    AbortOnDifference(RunConversion(true, path, input.outFile), "converted while read",
                      RunConversion(false, path, input.outFile), "converted after reading");
    return 0;
}
