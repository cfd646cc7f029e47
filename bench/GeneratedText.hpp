#ifndef TROVANE_BENCH_GENERATEDTEXT_HPP
#define TROVANE_BENCH_GENERATEDTEXT_HPP

// A benchmark input file built in memory, piece by formatted piece, and
// written once complete.

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ObjFiles.hpp"

class GeneratedText
{
public:
    // One printf-style piece of at most 255 characters.
    template <typename... Args>
    void Line(const char* format, Args... args)
    {
        char line[256];
        const int n = std::snprintf(line, sizeof line, format, args...);
        text.append(line, static_cast<size_t>(n));
    }

    void Append(const std::string& piece) { text += piece; }

    void Triangles(size_t n) { triangles += n; }

    // Writes dir/NAME.EXTENSION (the extension with its point).
    BenchFile Write(const std::string& dir, const std::string& name, const char* extension) const
    {
        BenchFile file;
        file.name = name;
        file.path = dir + "/" + name + extension;
        file.triangles = triangles;
        file.bytes = text.size();
        std::ofstream out(file.path, std::ios::binary);
        out << text;
        if (!out)
        {
            throw std::runtime_error("cannot write " + file.path);
        }
        return file;
    }

private:
    std::string text;
    size_t triangles = 0;
};

#endif
