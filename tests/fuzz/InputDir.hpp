#ifndef TROVANE_TESTS_FUZZ_INPUTDIR_HPP
#define TROVANE_TESTS_FUZZ_INPUTDIR_HPP

// The directory of its own that a fuzz target writes its inputs (and what
// they are converted to) into, removed with its files when the fuzzer ends.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "RunProgram.hpp"

class InputDir
{
public:
    InputDir() : path(trovtest::MakeTempDir())
    {
        if (path.empty())
        {
            std::abort();
        }
    }
    ~InputDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    InputDir(const InputDir&) = delete;
    InputDir& operator=(const InputDir&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }

    // Writes the bytes to the file `name` and returns its path.
    std::string Written(const std::string& name, const void* data, std::size_t size) const
    {
        const std::string file = File(name);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        {
            std::abort();
        }
        return file;
    }

private:
    std::string path;
};

#endif
