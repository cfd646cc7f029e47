// The floor of the model loading benchmark: reads a file whole into memory
// with one read of its size, the least any loader does. Prints the number of
// bytes read.

#include <cstdio>
#include <memory>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    struct stat info;
    std::FILE* file = argc == 2 ? std::fopen(argv[1], "rb") : nullptr;
    if (file == nullptr || stat(argv[1], &info) != 0)
    {
        std::fprintf(stderr, "usage: model-read-floor FILE\n");
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    const std::unique_ptr<char[]> bytes(new char[size]);
    const std::size_t got = std::fread(bytes.get(), 1, size, file);
    std::fclose(file);
    std::printf("%zu bytes\n", got);
    return got == size ? 0 : 1;
}
