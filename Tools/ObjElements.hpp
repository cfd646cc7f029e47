#ifndef TROVANE_TOOLS_OBJ_ELEMENTS_HPP
#define TROVANE_TOOLS_OBJ_ELEMENTS_HPP

// The OBJ file's elements of the three kinds that face corners name, and
// each group's copies of them: a mesh gets its own copy of every element
// its faces use, in the order of first use, and a table from file index to
// the copy's index serves the group's later uses.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common.hpp"

// For the current group: 0-based file index -> index in the mesh's own list.
// A group statement forgets every entry by moving to a new generation.
class LocalIndices
{
public:
    // Room for the index of every element of a file list; false when there is no memory for it.
    bool Size(size_t fileListSize);

    size_t FileListSize() const { return count; }

    // -1 when the group has not used the file element yet: less the current
    // generation, an entry of an earlier one wraps around above 0xFFFF.
    int Find(size_t fileIndex) const
    {
        const uint32_t local = entries[fileIndex] - generation;
        return local <= 0xFFFF ? static_cast<int>(local) : -1;
    }

    void Set(size_t fileIndex, int local) { entries[fileIndex] = generation | static_cast<uint32_t>(local); }

    void Forget();

private:
    static const uint32_t kNextGeneration = 0x10000;

    // For memory from calloc.
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };

    // generation | local index: local indices fit the low 16 bits, and the
    // generation counts in the high 16 from 1; 0 is no generation.
    std::unique_ptr<uint32_t[], FreeDeleter> entries;
    size_t count = 0;
    uint32_t generation = kNextGeneration;
};

// A file element as its coordinates: plain floats, which a growing file-wide
// list moves at once, where the element types' own assignment moves them one
// by one.
template <typename T>
using Coordinates = std::array<float, sizeof(T) / sizeof(float)>;

// One kind of element that face corners name: positions, texture
// coordinates or normals.
template <typename T>
struct ElementKind
{
    explicit ElementKind(const char* aName) : name(aName) {}

    // The group's copy of the file element `fileIndex`, made when the
    // group has none yet: its index in the mesh's list; -1 when that list
    // is full.
    int Local(size_t fileIndex, std::vector<T>& meshList)
    {
        const int found = local.Find(fileIndex);
        return found >= 0 ? found : CopyToMesh(fileIndex, meshList);
    }

    // As the messages name one element.
    const char* name;
    // Every element of the file, in file order (pass 1).
    std::vector<Coordinates<T>> file;
    // Statements of the kind passed so far in pass 2, for relative indices.
    int passed = 0;
    LocalIndices local;

private:
    int CopyToMesh(size_t fileIndex, std::vector<T>& meshList);
};

// The elements of the whole file that face corners name.
struct FileElements
{
    ElementKind<Vec3> positions{"position"};
    ElementKind<TexCoord> texCoords{"texture coordinate"};
    ElementKind<Vec3> normals{"normal"};
};

#endif
