#ifndef TROVANE_TOOLS_INPUT_FILE_HPP
#define TROVANE_TOOLS_INPUT_FILE_HPP

// The input test both converters make before they read: the file must open
// and be no directory, which opens as a stream on Linux but cannot be read
// as a file.

#include <fstream>

// True when `stream`, opened on `path`, is open on something that is no directory.
bool IsOpenableFile(const char* path, const std::ifstream& stream);

#endif
