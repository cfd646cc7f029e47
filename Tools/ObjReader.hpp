#ifndef TROVANE_TOOLS_OBJREADER_HPP
#define TROVANE_TOOLS_OBJREADER_HPP

#include <string>

// Reads the Wavefront OBJ file at `path` into gMeshes, one mesh per object or
// group. Ends the process with status 1 on input it cannot handle.
void LoadObj(const std::string& path);

#endif
