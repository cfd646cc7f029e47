// tinyobjloader only parsing a file (the reference of the import
// benchmarks). Prints what it found.

#include <cstdio>

#include <tiny_obj_loader.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: obj-tinyobj FILE\n");
        return 1;
    }
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(argv[1]))
    {
        std::fprintf(stderr, "%s\n", reader.Error().c_str());
        return 1;
    }
    std::printf("%zu positions, %zu shapes\n", reader.GetAttrib().vertices.size() / 3, reader.GetShapes().size());
    return 0;
}
