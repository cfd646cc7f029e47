#ifndef TROVANE_TOOLS_OBJREADER_HPP
#define TROVANE_TOOLS_OBJREADER_HPP

#include <string>

// Reads the Wavefront OBJ file at `path` into gMeshes, one mesh per object or
// group. Ends the process with status 1 on input it cannot handle.
void LoadObj(const std::string& path);

// Converts the Wavefront OBJ file at `path` into the model file `outFile`,
// each mesh completed and written as soon as it is read; the same file,
// messages and status as LoadObj followed by WriteTrov.
void ConvertObj(const std::string& path, const std::string& outFile);

#endif
