#include "FileBytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "InParallel.hpp"

namespace
{
// The size of a huge page on x86-64 and arm64's usual setting. The system
// places a mapping at such a boundary, where huge pages can back it, only
// when its length is a multiple of that size.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The `size` bytes of `fd` from `offset` on into `into`; false when the
// file ends before them or fails.
bool ReadAt(int fd, char* into, std::size_t offset, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t got = pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (got <= 0)
        {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The file's first `size` bytes into `into`, a huge page's worth or more
// to each thread: the system clears each page as it is first written, which
// takes longer than the copy, and threads clear their own pages at once.
bool ReadWhole(int fd, char* into, std::size_t size)
{
    const std::size_t pieces = std::min(ParallelThreads(), (size + kHugePage - 1) / kHugePage);
    const std::size_t pieceSize = (size / pieces + kHugePage - 1) / kHugePage * kHugePage;
    std::atomic<bool> whole{true};
    InParallel(pieces, [&](std::size_t k) {
        const std::size_t offset = std::min(size, k * pieceSize);
        if (!ReadAt(fd, into + offset, offset, std::min(pieceSize, size - offset)))
        {
            whole = false;
        }
    });
    return whole;
}
}

FileBytes::FileBytes(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end > 0)
    {
        size = static_cast<std::size_t>(end);
        // A smaller file is left in small pages, whose first touches cost
        // less than clearing a huge page.
        const bool huge = size >= kHugePage;
        mapped = huge ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
        void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
        {
            if (huge)
            {
                // Only a hint: without huge pages the bytes are read all the same.
                madvise(memory, mapped, MADV_HUGEPAGE);
            }
            bytes = static_cast<char*>(memory);
            read = ReadWhole(fd, bytes, size);
        }
    }
    else
    {
        read = end == 0;
    }
    close(fd);
}

FileBytes::~FileBytes()
{
    if (bytes != nullptr)
    {
        munmap(bytes, mapped);
    }
}
