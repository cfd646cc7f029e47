// The failure path: every error of a converter ends the run here, with one
// line on standard error, the temporary model file removed and status 1.

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Passes.hpp"
#include "PendingOutput.hpp"

void Fail(const std::string& line)
{
    std::cerr << line << std::endl;
    PendingOutput::Remove();
    std::exit(1);
}

void FailOn(const Refusal& refusal)
{
    if (!refusal.empty())
    {
        Fail(refusal);
    }
}

void FailAssertion(const char* condition, const char* file, int line, const char* function)
{
    const char* slash = std::strrchr(file, '/');
    Fail(std::string(slash != nullptr ? slash + 1 : file) + ":" + std::to_string(line) + ": " + function +
         ": Assertion `" + condition + "' failed.");
}
