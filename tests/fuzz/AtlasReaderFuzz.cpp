// libFuzzer target: every input is read as an atlas entry's name (its first
// line) and the atlas metadata (the rest), by ReadAtlasEntry for an entry of
// a 256 by 128 atlas, as CreateTextureFromAtlas reads a metadata file.
// Whatever the bytes, the reader finds the entry or not and returns; a
// crash, a sanitizer report or a leak ends the run.

#include <cstdint>
#include <sstream>
#include <string>

#include "TextureImpl.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = bytes.find('\n');
    const std::string name = bytes.substr(0, lineEnd);
    std::istringstream metadata(lineEnd == std::string::npos ? std::string() : bytes.substr(lineEnd + 1));
    AtlasEntry entry = {256, 128, Vec4(1, 1, 0, 0)};
    ReadAtlasEntry(metadata, name, entry);
    return 0;
}
