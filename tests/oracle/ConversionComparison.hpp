#ifndef TROVANE_TESTS_CONVERSIONCOMPARISON_HPP
#define TROVANE_TESTS_CONVERSIONCOMPARISON_HPP

// A converter's conversion while reading (each mesh completed and written as
// soon as it is read) against reading every mesh first and then writing:
// the same model file, the same lines on both streams in the same order, the
// same status, and the same files left in the input's directory.

#include <string>
#include <vector>

#include "ReaderOutcome.hpp"
#include "RunProgram.hpp"

struct Conversion
{
    ReaderOutcome outcome;
    std::vector<std::string> filesLeft;

    bool operator==(const Conversion& o) const { return outcome == o.outcome && filesLeft == o.filesLeft; }
};

// A conversion's outcome and what it left in `dir`.
inline Conversion Converted(const ReaderOutcome& outcome, const std::string& dir)
{
    return Conversion{outcome, trovtest::ListDir(dir)};
}

// "" when both ways give the same conversion, else an account of both.
inline std::string ConversionDifference(const Conversion& whileReading, const Conversion& afterReading)
{
    if (whileReading == afterReading)
    {
        return "";
    }
    return "while reading: " + Describe(whileReading.outcome) + ", " + std::to_string(whileReading.filesLeft.size()) +
           " files left\nread, then written: " + Describe(afterReading.outcome) + ", " +
           std::to_string(afterReading.filesLeft.size()) + " files left";
}

#endif
