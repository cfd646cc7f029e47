// libFuzzer target: every input is read as a text value by value by the
// number reader and by a std::istringstream over it, with destinations of
// every type alone and of the types the first byte picks in turn, and by
// one read of many destinations of each type; and by one read of numbers
// one by one and in pieces on threads. Any difference in a stored value,
// the state or the place aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StreamReads.hpp"

using streamreads::Kind;

namespace
{
void AbortOnDifference(const std::string& difference)
{
    if (difference != "")
    {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int kinds = static_cast<int>(Kind::Count);
    for (int k = 0; k < kinds; ++k)
    {
        const Kind kind = static_cast<Kind>(k);
        AbortOnDifference(streamreads::FirstDifference(text, &kind, 1));
        // As many destinations as the text may hold, and some more.
        AbortOnDifference(streamreads::BulkDifference(text, kind, size / 2 + 2));
    }
    if (size > 0)
    {
        // Four number kinds from the first byte's pairs of bits, then a word.
        Kind mixed[5];
        for (int i = 0; i < 4; ++i)
        {
            mixed[i] = static_cast<Kind>((data[0] >> (2 * i)) & 3);
        }
        mixed[4] = Kind::Word;
        AbortOnDifference(streamreads::FirstDifference(text, mixed, 1 + data[0] % 5));
        // The text read in pieces against one by one, the count and the
        // pieces from the first byte too.
        for (int k = 0; k < static_cast<int>(Kind::Word); ++k)
        {
            AbortOnDifference(streamreads::PiecesDifference(text, static_cast<Kind>(k), data[0] % 3,
                                                            data[0] % 2 == 0 ? size / 2 + 2 : data[0] % 13,
                                                            1 + data[0] % 7, 2 + data[0] % 5));
        }
    }
    return 0;
}
