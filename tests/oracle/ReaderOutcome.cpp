/*
 * Runs a reader inside the process and turns its printing, exit status and results into strings
 * that can be compared. While a run is on, a call of exit lands in __wrap_exit, which throws back
 * to RunReader. A conversion goes through the same run, after which the bytes of its output file
 * replace those of the meshes. The state is global, so runs must not nest or overlap.
 */
#include "ReaderOutcome.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "ObjReader.hpp"
#include "common.hpp"

namespace
{
struct ProcessEnded
{
    int status;
};

bool gInterceptExit = false;

// Where the conversions of RunConversion write.
std::string gOutFile;

void ConvertWhileReading(const std::string& path)
{
    ConvertObj(path, gOutFile);
}

void ReadThenWrite(const std::string& path)
{
    LoadObj(path);
    WriteTrov(gOutFile);
    gMeshes.clear();
}

// The length goes first so that elements moved from one list to the next cannot give equal bytes.
// Raw memory is copied, so T must be trivially copyable, and any padding would be compared too.
template <typename T>
void AppendBytes(std::string& out, const std::vector<T>& list)
{
    const size_t n = list.size();
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(reinterpret_cast<const char*>(list.data()), n * sizeof(T));
}

std::string MeshBytes()
{
    std::string bytes;
    for (const Mesh& m : gMeshes)
    {
        bytes += m.name;
        bytes += '\0';
        AppendBytes(bytes, m.vertex);
        AppendBytes(bytes, m.tcoord);
        AppendBytes(bytes, m.vnormal);
        AppendBytes(bytes, m.colors);
        AppendBytes(bytes, m.face);
    }
    return bytes;
}

// Sends std::cout and std::cerr into strings while it lives.
class CapturedOutput
{
public:
    CapturedOutput() : oldOut(std::cout.rdbuf(out.rdbuf())), oldErr(std::cerr.rdbuf(err.rdbuf())) {}
    ~CapturedOutput()
    {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }

    // Declared before oldOut and oldErr because members are initialized in this order: the buffers
    // must exist when the constructor redirects the streams to them.
    std::stringstream out;
    std::stringstream err;

private:
    std::streambuf* oldOut;
    std::streambuf* oldErr;
};
}

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status)
{
    if (gInterceptExit)
    {
        // Reset before the throw, so an exit called while the stack unwinds is a real one.
        gInterceptExit = false;
        throw ProcessEnded{status};
    }
    __real_exit(status);
}

ReaderOutcome RunReader(FileReader load, const std::string& path)
{
    ReaderOutcome outcome;
    gMeshes.clear();
    {
        CapturedOutput captured;
        gInterceptExit = true;
        try
        {
            load(path);
        }
        catch (const ProcessEnded& ended)
        {
            outcome.status = ended.status;
        }
        gInterceptExit = false;
        // The text must be taken inside this block, as the strings die with captured.
        outcome.out = captured.out.str();
        outcome.err = captured.err.str();
    }
    // A run that ended leaves nothing anyone sees.
    if (outcome.status == 0)
    {
        outcome.meshes = MeshBytes();
    }
    gMeshes.clear();
    return outcome;
}

ReaderOutcome RunConversion(bool whileReading, const std::string& path, const std::string& outFile)
{
    // A FileReader receives just the input path, so the output path travels in this global.
    gOutFile = outFile;
    // Picks the overload below: a function matches FileReader better than bool, so this does not
    // call itself.
    return RunConversion(whileReading ? ConvertWhileReading : ReadThenWrite, path, outFile);
}

ReaderOutcome RunConversion(FileReader convert, const std::string& path, const std::string& outFile)
{
    ReaderOutcome outcome = RunReader(convert, path);
    std::ifstream written(outFile, std::ios::binary);
    // If there is no file, this leaves meshes empty.
    outcome.meshes.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
    std::remove(outFile.c_str());
    return outcome;
}

std::string Describe(const ReaderOutcome& outcome)
{
    std::ostringstream s;
    s << "status " << outcome.status << "\nstdout: " << outcome.out << "\nstderr: " << outcome.err << "\n"
      << outcome.meshes.size() << " bytes of meshes";
    return s.str();
}
