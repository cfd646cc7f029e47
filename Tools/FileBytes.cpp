#include "FileBytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// The size of a huge page on x86-64 and arm64's usual setting. The system
// places a mapping at such a boundary, where huge pages can back it, only
// when its length is a multiple of that size.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// The bytes of `fd` from its start into `into`, `size` of them, until the
// end of the file or a failure; returns how many were read.
std::size_t ReadUpTo(int fd, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, into + done, size - done);
        if (got <= 0)
        {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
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
    if (end > 0 && lseek(fd, 0, SEEK_SET) == 0)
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
            read = ReadUpTo(fd, bytes, size) == size;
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
