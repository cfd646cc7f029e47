// Writes the seed corpus of the model loader's fuzz target into DIR: the
// shipped examples converted by wavefront-import and collada-import, and a
// file that no converter writes yet, with a skinned, animated morph base
// mesh (the mesh tests' sample record) and its two targets.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ModelFileBytes.hpp"
#include "RunProgram.hpp"
#include "SampleMeshRecord.hpp"

namespace
{
namespace fs = std::filesystem;

// Converts a copy of the example in dir; only the model file stays.
bool Convert(const char* program, const std::string& example, const std::string& dir)
{
    const fs::path input = fs::path(dir) / example;
    fs::copy_file(fs::path(EXAMPLES_DIR) / example, input, fs::copy_options::overwrite_existing);
    const trovtest::RunResult run = trovtest::RunProgram(program, {example}, dir);
    fs::remove(input);
    fs::remove(fs::path(dir) / ".run-stdout");
    fs::remove(fs::path(dir) / ".run-stderr");
    if (run.status != 0)
    {
        std::fprintf(stderr, "%s %s: %s", program, example.c_str(), run.err.c_str());
    }
    return run.status == 0;
}

std::string SkinnedMorphFile()
{
    SampleOffsets offsets;
    const std::string sample = SampleRecord(offsets);
    RecordBuilder b;
    b.Text("t9").Floats({-1, -2, -3, 1, 2, 3}).U16(3).Text(sample.substr(0, offsets.endMarker));
    for (const char* target : {"smile", "blink"})
    {
        MeshSpec spec;
        spec.name = target;
        spec.positions = {Vec3(0, 0.5f, 0), Vec3(1, 1.5f, -1), Vec3(2, 2.5f, -2)};
        spec.morphTarget = true;
        AppendMeshRecord(b, spec);
    }
    b.U8(100);
    return b.Bytes();
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: model_fuzz_seeds DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    fs::create_directories(dir);
    std::ofstream(dir + "/skinned-morph.trov", std::ios::binary) << SkinnedMorphFile();
    return Convert(WAVEFRONT_IMPORT, "ship.obj", dir) && Convert(COLLADA_IMPORT, "crate.dae", dir) ? 0 : 1;
}
