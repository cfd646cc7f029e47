#include "RenderQueueNull.hpp"

#include "TextureImpl.hpp"

// The batching is complete; the drawing step does nothing. Each Add scans
// every slot, so a primitive joins its batch whatever order primitives
// arrive in; the slots double so that opening a batch costs amortised
// constant time.

namespace
{
const std::size_t kFirstSlotCount = 20;

bool SameTexture(const TextureImpl* a, const TextureImpl* b)
{
    return a != nullptr && b != nullptr && a->Id() == b->Id();
}
}

RenderQueueEntry::RenderQueueEntry(int aSortingValue, const TextureImpl* aTexture,
                                   const std::vector<RenderQueue::Vec3uv>& aVertices, float aRed, float aGreen,
                                   float aBlue, float aOpacity, RenderQueue::PrimitiveType aPrimitive)
    : sortingValue(aSortingValue), texture(aTexture), vertices(aVertices), red(aRed), green(aGreen), blue(aBlue),
      alpha(aOpacity), primitiveType(aPrimitive)
{
}

void RenderQueue::Impl::Draw() {}

RenderQueue::RenderQueue(Shader&) : m(std::make_unique<Impl>()) {}

RenderQueue::~RenderQueue() = default;

void RenderQueue::Add(PrimitiveType aPrimitive, const std::vector<Vec3uv>& aVertices, const TextureImpl* aTexture,
                      int aSortingValue, float aRed, float aGreen, float aBlue, float aOpacity)
{
    for (RenderQueueEntry& entry : m->entries)
    {
        if (entry.sortingValue == aSortingValue && SameTexture(entry.texture, aTexture) && entry.red == aRed &&
            entry.green == aGreen && entry.blue == aBlue && entry.alpha == aOpacity)
        {
            entry.vertices.insert(entry.vertices.end(), aVertices.begin(), aVertices.end());
            return;
        }
    }

    ++m->lastEntry;
    const std::size_t slot = static_cast<std::size_t>(m->lastEntry);
    if (slot == m->entries.size())
    {
        const std::size_t slotCount = m->entries.empty() ? kFirstSlotCount : 2 * m->entries.size();
        m->entries.resize(slotCount);
        m->VBOids.resize(slotCount);
    }
    m->entries[slot] = RenderQueueEntry(aSortingValue, aTexture, aVertices, aRed, aGreen, aBlue, aOpacity, aPrimitive);
}

// The ids keep their count until the next growth sizes them again.
void RenderQueue::Flush()
{
    m->Draw();
    m->entries.clear();
    m->lastEntry = -1;
}

void RenderQueue::Deinit() const {}
