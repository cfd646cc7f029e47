// libFuzzer target: every input is read by LoadObj and by the plain stream
// reader, and converted while read and after reading; any difference in
// meshes, model file, printed lines or exit status aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "InputDir.hpp"
#include "LiteralObjReader.hpp"
#include "ObjReader.hpp"
#include "ReaderOutcome.hpp"

namespace
{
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
    static const InputDir dir;
    static const std::string path = dir.File("input.obj");
    static const std::string outFile = dir.File("input.trov");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    AbortOnDifference(RunReader(LoadObj, path), "fast reader", RunReader(LiteralLoadObj, path), "stream reader");
    AbortOnDifference(RunConversion(true, path, outFile), "converted while read",
                      RunConversion(false, path, outFile), "converted after reading");
    return 0;
}
