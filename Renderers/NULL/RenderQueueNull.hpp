#ifndef TROVANE_RENDERQUEUENULL_HPP
#define TROVANE_RENDERQUEUENULL_HPP

#include <vector>

#include "RenderQueue.hpp"

// One batch of the null backend's render queue.
struct RenderQueueEntry
{
    RenderQueueEntry() = default;
    RenderQueueEntry(int aSortingValue, const TextureImpl* aTexture, const std::vector<RenderQueue::Vec3uv>& aVertices,
                     float aRed, float aGreen, float aBlue, float aOpacity, RenderQueue::PrimitiveType aPrimitive);

    int sortingValue = 0;
    // Not owned: the caller keeps the texture alive.
    const TextureImpl* texture = nullptr;
    std::vector<RenderQueue::Vec3uv> vertices;
    float red = 1;
    float green = 1;
    float blue = 1;
    float alpha = 1;
    // The type the batch was opened with.
    RenderQueue::PrimitiveType primitiveType = RenderQueue::PrimitiveType::Triangles;
};

// Slots 0 to lastEntry hold the open batches, in the order they were opened;
// the slots after them are default entries. The slots grow from 20 by
// doubling.
struct RenderQueue::Impl
{
    // Draws nothing in this backend.
    void Draw();

    std::vector<RenderQueueEntry> entries;
    // One per slot, for a drawing backend's vertex buffers; sized at every
    // growth and never read here.
    std::vector<unsigned int> VBOids;
    int lastEntry = -1;
};

#endif
