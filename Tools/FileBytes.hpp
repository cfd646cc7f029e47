#ifndef TROVANE_TOOLS_FILE_BYTES_HPP
#define TROVANE_TOOLS_FILE_BYTES_HPP

// A file's bytes read whole into memory of their own, for a parser that
// works in place. The file is sized and read as pugixml's load_file sizes
// and reads it (the offset of its end, then that many bytes, or failure),
// so that a document parsed from here parses as load_file would parse it.
// The memory is asked of the system in huge pages where it gives them: a
// document of some megabytes otherwise costs a page fault per 4 KB as it is
// read in, a tenth of a conversion's time. The system clears each page as
// it is first written, which takes longer than the copy, so threads read
// pieces of a document of several huge pages at once.

#include <cstddef>

class FileBytes
{
public:
    explicit FileBytes(const char* path);
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // False when the file could not be sized or read whole.
    bool Read() const { return read; }
    char* Data() { return bytes; }
    std::size_t Size() const { return size; }

private:
    char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t mapped = 0;
    bool read = false;
};

#endif
