// The floor of the import benchmarks: reads a file's bytes and splits them
// into lines, the least any OBJ reader does. Prints the number of lines.

#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: obj-floor FILE\n");
        return 1;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0)
    {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<char> bytes(static_cast<size_t>(info.st_size));
    size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0)
        {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    size_t lines = 0;
    const char* at = bytes.data();
    const char* const end = at + got;
    while (at < end)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        ++lines;
        at = lineEnd == nullptr ? end : lineEnd + 1;
    }
    std::printf("%zu lines\n", lines);
    return 0;
}
