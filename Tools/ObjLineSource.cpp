/*
 * Refills the line buffer: ReadOn moves the unfinished tail to the front and appends until a line
 * end turns up; SkipTo moves within the buffer or seeks.
 */
#include "ObjLineSource.hpp"

void LineSource::SkipTo(uint64_t offset)
{
    // Tested first: after an unterminated last line this offset holds the placed '\n', which would
    // come out as an extra empty line.
    if (ended && offset >= BytesRead())
    {
        next = wholeEnd;
        return;
    }
    if (offset <= Offset(wholeEnd))
    {
        next = buffer.data() + (offset - bufferOffset);
        return;
    }
    // A short read has set failbit, under which seekg would fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    bufferOffset = offset;
    filled = 0;
    next = buffer.data();
    wholeEnd = next;
    ended = false;
}

bool LineSource::ReadOn()
{
    for (;;)
    {
        const size_t start = static_cast<size_t>(next - buffer.data());
        std::memmove(buffer.data(), next, filled - start);
        bufferOffset += start;
        filled -= start;
        const size_t capacity = buffer.size() - kPadding;
        if (filled == capacity)
        {
            // May move the storage, so `next` and `wholeEnd` are set anew below.
            buffer.resize(2 * capacity + kPadding);
        }
        next = buffer.data();
        const size_t unfinished = filled;
        in.read(buffer.data() + filled, static_cast<std::streamsize>(buffer.size() - kPadding - filled));
        filled += static_cast<size_t>(in.gcount());
        buffer[filled] = '\n';
        if (filled == unfinished)
        {
            ended = true;
            // A tail of 7 bytes puts `wholeEnd` at 8, past the placed '\n'.
            wholeEnd = buffer.data() + (filled == 0 ? 0 : filled + 1);
            return filled != 0;
        }
        // Only what was just read can hold a line end.
        const char* first = buffer.data() + unfinished;
        const char* last = buffer.data() + filled;
        while (last != first && last[-1] != '\n')
        {
            --last;
        }
        wholeEnd = last == first ? next : last;
        if (last != first)
        {
            return true;
        }
    }
}
