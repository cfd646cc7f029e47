/*
 * Checks how a render queue gathers primitives into batches, by reading the queue's internal state
 * after each step. The fixture's Add puts in a one-vertex list whose x is a mark, and Batches
 * reads the marks back slot by slot, which shows what ended up together and in which order. Slots
 * 0 to lastEntry are the open batches, and the entries behind them are spare. A flush closes the
 * open batches, so tests that run several cases on the one queue flush between them.
 */
#include <cmath>
#include <string>
#include <vector>

#include "RenderQueueNull.hpp"
#include "Shader.hpp"
#include "TestSupport.hpp"
#include "TextureImpl.hpp"

namespace
{
using Vertices = std::vector<RenderQueue::Vec3uv>;
using Type = RenderQueue::PrimitiveType;

// A vertex list told apart by its first position.
Vertices Strip(float mark, std::size_t count = 1)
{
    // The 0.5 and 1 become u and v, which the line list test reads back from the merged vertices.
    return Vertices(count, RenderQueue::Vec3uv(mark, 0, 0, 0.5f, 1));
}

std::vector<float> Marks(const Vertices& vertices)
{
    std::vector<float> marks;
    for (const RenderQueue::Vec3uv& vertex : vertices)
    {
        marks.push_back(vertex.x);
    }
    return marks;
}

class RenderQueueTest : public testing::Test
{
protected:
    void Add(float mark, const TextureImpl* texture, int sortingValue = 0, float alpha = 1,
             Type type = Type::Triangles)
    {
        // The three numbers before alpha are the same in each call, so two primitives added here
        // can differ only in mark, texture, sorting value, alpha and type.
        queue.Add(type, Strip(mark), texture, sortingValue, 1, 0.5f, 0.25f, alpha);
    }

    const RenderQueue::Impl& State() const { return queue.State(); }

    // The marks of each open batch, in slot order.
    std::vector<std::vector<float>> Batches() const
    {
        std::vector<std::vector<float>> batches;
        // lastEntry is an index and is -1 with no open batch, so the result is then empty.
        for (int slot = 0; slot <= State().lastEntry; ++slot)
        {
            batches.push_back(Marks(State().entries[slot].vertices));
        }
        return batches;
    }

    void ExpectSlots(std::size_t slots, int lastEntry, std::size_t ids) const
    {
        EXPECT_EQ(slots, State().entries.size());
        EXPECT_EQ(lastEntry, State().lastEntry);
        EXPECT_EQ(ids, State().VBOids.size());
    }

    Shader shader;
    RenderQueue queue{shader};
    TextureImpl hull;
    TextureImpl sail;
};

TEST_F(RenderQueueTest, VertexDefaultsAndANewQueue)
{
    const RenderQueue::Vec3uv vertex;
    EXPECT_EQ(0, vertex.u);
    EXPECT_EQ(0, vertex.v);
    const RenderQueue::Vec3uv full(1, 2, 3, 4, 5);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5}), (std::vector<float>{full.x, full.y, full.z, full.u, full.v}));

    ExpectSlots(0, -1, 0);
    const RenderQueueEntry slot;
    EXPECT_EQ(0, slot.sortingValue);
    EXPECT_EQ(nullptr, slot.texture);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), (std::vector<float>{slot.red, slot.green, slot.blue, slot.alpha}));
}

TEST_F(RenderQueueTest, SlotsGrowFrom20ByDoublingAndStartAgainAfterAFlush)
{
    Add(0, &hull);
    ExpectSlots(20, 0, 20);
    // A new sorting value each time opens a new batch, so after i = 19 the 20 slots are full
    // without having grown.
    for (int i = 1; i < 20; ++i)
    {
        Add(static_cast<float>(i), &hull, i);
    }
    ExpectSlots(20, 19, 20);
    // The 21st batch needs index 20, one past the end, so entries and buffer ids both double to
    // 40.
    Add(20, &hull, 20);
    ExpectSlots(40, 20, 40);
    for (int i = 21; i < 41; ++i)
    {
        Add(static_cast<float>(i), &hull, i);
    }
    ExpectSlots(80, 40, 80);
    // The slots after the last in use are default entries, never matched.
    EXPECT_TRUE(State().entries[41].vertices.empty());
    EXPECT_EQ(nullptr, State().entries[79].texture);

    // A flush drops the entries but leaves the 80 buffer ids; it is the next Add that brings both
    // back to 20.
    queue.Flush();
    ExpectSlots(0, -1, 80);

    // The keys of the first batch before the flush open slot 0 again.
    Add(100, &hull, 0);
    ExpectSlots(20, 0, 20);
    EXPECT_EQ((std::vector<std::vector<float>>{{100}}), Batches());
    queue.Deinit();
}

TEST_F(RenderQueueTest, PrimitivesJoinTheFirstBatchWithTheirKeys)
{
    Add(1, &hull, 0);
    Add(2, &hull, 1);
    Add(3, &hull, 2);
    Add(4, &sail, 1);
    // Nothing sorts the batches: they keep the order they were opened in.
    EXPECT_EQ((std::vector<std::vector<float>>{{1}, {2, 4}, {3}}), Batches());
    EXPECT_EQ(2, State().lastEntry);
    // The batch keeps the texture of the primitive that opened it, although one with sail has
    // joined since.
    EXPECT_EQ(&hull, State().entries[1].texture);
}

TEST_F(RenderQueueTest, BatchKeysCases)
{
    struct Case
    {
        const char* what;
        const TextureImpl* secondTexture;
        int secondSortingValue;
        float secondAlpha;
        std::size_t batches;
    };
    // With the null backend every texture's id is 0.
    const Case cases[] = {
        {"the same texture", &hull, 0, 1, 1},
        {"another texture with the same id", &sail, 0, 1, 1},
        {"no texture", nullptr, 0, 1, 2},
        {"another sorting value", &hull, -1, 1, 2},
        {"an alpha one step away", &hull, 0, std::nextafter(1.0f, 0.0f), 2},
    };
    // Each case opens a batch with hull, sorting value 0 and alpha 1, then adds a primitive that
    // differs in at most one key. One batch means that it joined, two that it did not. The alpha
    // case shows that colours are compared exactly, without a tolerance.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Add(1, &hull);
        Add(2, c.secondTexture, c.secondSortingValue, c.secondAlpha);
        EXPECT_EQ(c.batches, static_cast<std::size_t>(State().lastEntry + 1));
        queue.Flush();
    }

    // A primitive without texture never joins a batch.
    Add(1, nullptr);
    Add(2, nullptr);
    EXPECT_EQ((std::vector<std::vector<float>>{{1}, {2}}), Batches());
    queue.Flush();

    // A colour that is not a number equals nothing, itself included.
    const float nan = std::nanf("");
    Add(1, &hull, 0, nan);
    Add(2, &hull, 0, nan);
    EXPECT_EQ(1, State().lastEntry);
}

TEST_F(RenderQueueTest, ALineListJoinsATriangleBatchAndEmptyListsCountAsPrimitives)
{
    // The first three calls share their keys and end up in one batch of 3 + 2 + 0 vertices, typed
    // by the call that opened it. The last one has a new sorting value and opens a batch although
    // it brings no vertices.
    queue.Add(Type::Triangles, Strip(1, 3), &hull, 0, 1, 1, 1, 1);
    queue.Add(Type::Lines, Strip(2, 2), &hull, 0, 1, 1, 1, 1);
    queue.Add(Type::Lines, {}, &hull, 0, 1, 1, 1, 1);
    queue.Add(Type::Lines, {}, &hull, 5, 1, 1, 1, 1);
    EXPECT_EQ((std::vector<std::vector<float>>{{1, 1, 1, 2, 2}, {}}), Batches());
    EXPECT_EQ(Type::Triangles, State().entries[0].primitiveType);
    EXPECT_EQ(Type::Lines, State().entries[1].primitiveType);
    EXPECT_EQ(5, State().entries[1].sortingValue);
    const RenderQueueEntry& batch = State().entries[0];
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), (std::vector<float>{batch.red, batch.green, batch.blue, batch.alpha}));
    EXPECT_EQ(0.5f, batch.vertices[0].u);
    EXPECT_EQ(1, batch.vertices[4].v);
}
}
