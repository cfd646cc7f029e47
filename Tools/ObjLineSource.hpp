#ifndef TROVANE_TOOLS_OBJ_LINE_SOURCE_HPP
#define TROVANE_TOOLS_OBJ_LINE_SOURCE_HPP

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

// The lines of a file, read through one buffer that holds a chunk of the
// file (and grows only for a line longer than it), so memory does not grow
// with the file. A last line without a line end is a line too. Every line
// ends with a '\n' in the buffer, its own or one placed after the filled
// part, and the padding after that may be read.
class LineSource
{
public:
    explicit LineSource(std::ifstream& aIn)
        : in(aIn), buffer(kChunk + kPadding), next(buffer.data()), wholeEnd(buffer.data())
    {
    }

    // The start of the next line; false after the last one.
    bool Next(const char*& begin)
    {
        if (next == wholeEnd && (ended || !ReadOn()))
        {
            return false;
        }
        begin = next;
        return true;
    }

    // Goes past the end of the line that `at` lies in. A reader that read
    // the line to its end needs no search.
    void Finish(const char* at)
    {
        const char* lineEnd =
            *at == '\n' ? at : static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(wholeEnd - at)));
        next = lineEnd + 1;
    }

    // The end of the buffer: every byte before it may be read.
    const char* End() const { return buffer.data() + buffer.size(); }

    // The place in the file of a byte in the buffer.
    uint64_t Offset(const char* at) const { return bufferOffset + static_cast<uint64_t>(at - buffer.data()); }

    // The place in the file after the last byte read.
    uint64_t BytesRead() const { return bufferOffset + filled; }

    // Goes on at `offset`, the start of a later line or the end of the
    // file, without reading what lies before it.
    void SkipTo(uint64_t offset);

    // True when a read failed, rather than reached the end of the file.
    bool Failed() const { return in.bad(); }

private:
    static const size_t kChunk = 1 << 18;
    // The '\n' after the filled part and seven more bytes, so that eight
    // bytes can be read from any place in a line.
    static const size_t kPadding = 8;

    // Keeps the unfinished line and reads on until the buffer holds whole
    // lines, or the last one; false at the end of the file.
    bool ReadOn();

    std::ifstream& in;
    std::vector<char> buffer;
    // Where in the file the buffer's first byte lies, and how many bytes
    // from there are the file's.
    uint64_t bufferOffset = 0;
    size_t filled = 0;
    // The next line starts at `next`; whole lines end before `wholeEnd`.
    const char* next;
    const char* wholeEnd;
    bool ended = false;
};

#endif
