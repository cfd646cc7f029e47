#ifndef TROVANE_TOOLS_TOOLKIT_MODEL_FILE_WRITER_HPP
#define TROVANE_TOOLS_TOOLKIT_MODEL_FILE_WRITER_HPP

// The model file writer, which both WriteTrov and the streaming of meshes
// while a file is read write through.

#include <memory>
#include <string>

#include "Passes.hpp"

// A model file written mesh by mesh, which replaces the file at its path
// only when complete.
class ModelFileWriter
{
public:
    explicit ModelFileWriter(const std::string& aOutFile);
    ~ModelFileWriter();
    ModelFileWriter(const ModelFileWriter&) = delete;
    ModelFileWriter& operator=(const ModelFileWriter&) = delete;

    // The refusal of a model file that cannot be opened for writing, when
    // nothing else may be done; empty when it is open.
    Refusal OpenRefusal() const;

    // Completes the mesh and writes it, leaving it empty. A mesh that cannot
    // be completed is refused, and nothing more may then be written.
    Refusal Write(Mesh& mesh);

    // Ends the file and puts it in place of what was at the path, then prints
    // "Wrote PATH"; ends the run when a count or length of the file was
    // beyond its field, or when the file could not be written.
    void Finish();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
    const std::string outFile;
};

// The refusal of a count or length `n` that its field, which holds at most `limit`, cannot hold.
std::string BeyondFieldLine(const std::string& what, size_t n, size_t limit);

// Names a faceless mesh that the model file leaves out.
void WarnLeftOut(const std::string& meshName);

#endif
