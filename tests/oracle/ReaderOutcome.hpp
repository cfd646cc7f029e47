#ifndef TROVANE_TESTS_READEROUTCOME_HPP
#define TROVANE_TESTS_READEROUTCOME_HPP

// Runs a reader or a conversion (of an OBJ file or a COLLADA document)
// inside the test process and keeps everything it shows: its exit status,
// what it printed, and the meshes it left in gMeshes. The readers end the
// process on bad input; a program that links this file with -Wl,--wrap=exit
// turns that end into an exception the run catches.

#include <string>

struct ReaderOutcome
{
    // 0 when the reader returned, else the status it ended the process with.
    int status = 0;
    std::string out;
    std::string err;
    // gMeshes after a reader that returned, every list byte for byte (so
    // NaNs compare too); for a conversion, the model file's bytes.
    std::string meshes;

    bool operator==(const ReaderOutcome& o) const
    {
        return status == o.status && out == o.out && err == o.err && meshes == o.meshes;
    }
};

// Reads or converts the file at `path`.
using FileReader = void (*)(const std::string& path);

ReaderOutcome RunReader(FileReader load, const std::string& path);

// Converts the OBJ file at `path` into `outFile` with ConvertObj (while
// reading) or with LoadObj and then WriteTrov; `meshes` holds the bytes of
// the model file it left there, which is then removed.
ReaderOutcome RunConversion(bool whileReading, const std::string& path, const std::string& outFile);

// The same for any conversion of `path` that writes `outFile`.
ReaderOutcome RunConversion(FileReader convert, const std::string& path, const std::string& outFile);

// A readable account of an outcome for a failure message.
std::string Describe(const ReaderOutcome& outcome);

#endif
