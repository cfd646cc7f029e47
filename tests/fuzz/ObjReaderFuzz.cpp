// libFuzzer target: every input is read by LoadObj and by the plain stream
// reader; any difference in meshes, printed lines or exit status aborts.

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
    }
    ~InputFile()
    {
        unlink(path.c_str());
        rmdir(dir.c_str());
    }

    std::string dir;
    std::string path;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputFile input;
    const std::string& path = input.path;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    const ReaderOutcome fast = RunReader(LoadObj, path);
    const ReaderOutcome literal = RunReader(LiteralLoadObj, path);
    if (!(fast == literal))
    {
        std::fprintf(stderr, "fast reader: %s\nstream reader: %s\n", Describe(fast).c_str(), Describe(literal).c_str());
        std::abort();
    }
    return 0;
}
