#include "ObjElements.hpp"

#include <algorithm>

namespace
{
// Mesh-local indices are 16 bits wide.
const int kMaxMeshListSize = 65536;

Vec3 Element(const Coordinates<Vec3>& c)
{
    return Vec3(c[0], c[1], c[2]);
}

TexCoord Element(const Coordinates<TexCoord>& c)
{
    return TexCoord(c[0], c[1]);
}
}

// By calloc: a big block comes from the system already zeroed, where new
// would write every entry, and a page no face reaches is never touched.
bool LocalIndices::Size(size_t fileListSize)
{
    entries.reset(static_cast<uint32_t*>(std::calloc(fileListSize, sizeof(uint32_t))));
    count = fileListSize;
    return entries != nullptr || fileListSize == 0;
}

void LocalIndices::Forget()
{
    generation += kNextGeneration;
    if (generation == 0)
    {
        std::fill_n(entries.get(), count, 0);
        generation = kNextGeneration;
    }
}

// Out of line, apart from the lookups of the elements a group uses again.
// An empty mesh list starts with room for a small group's elements: grown
// from nothing one by one, it cost more than the copies themselves in files
// of many small groups. From there push_back doubles it to the powers of two
// it reaches from nothing, so big meshes take no more memory.
template <typename T>
int ElementKind<T>::CopyToMesh(size_t fileIndex, std::vector<T>& meshList)
{
    const size_t kFirstRoom = 64;
    const int copy = static_cast<int>(meshList.size());
    // One test for the empty list and the full one.
    static_assert((kMaxMeshListSize & (kMaxMeshListSize - 1)) == 0, "the list's limit is a power of two");
    if ((copy & (kMaxMeshListSize - 1)) == 0)
    {
        if (copy != 0)
        {
            return -1;
        }
        meshList.reserve(kFirstRoom);
    }
    meshList.push_back(Element(file[fileIndex]));
    local.Set(fileIndex, copy);
    return copy;
}

template int ElementKind<Vec3>::CopyToMesh(size_t, std::vector<Vec3>&);
template int ElementKind<TexCoord>::CopyToMesh(size_t, std::vector<TexCoord>&);
