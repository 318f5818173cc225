#include "platform/media/BgraFramePool.h"

#include <gtest/gtest.h>

#include <set>

namespace bgraFramePoolTests {

using namespace kestrovane;

TEST(BgraFramePoolTests, HandsOutFramesOfItsSizeAndTakesThemBack)
{
    auto creation = BgraFramePool::create(6, 4, 7);
    ASSERT_EQ(creation.status, FrameAllocationStatus::success);
    auto& pool = *creation.pool;
    EXPECT_EQ(pool.frameCount(), 7);

    std::set<const BgraFrame*> firstRound;
    {
        std::vector<std::shared_ptr<BgraFrame>> held;
        for (int index = 0; index < 7; ++index) {
            auto allocation = pool.allocateFrame();
            ASSERT_EQ(allocation.status, FrameAllocationStatus::success);
            EXPECT_EQ(allocation.frame->width, 6);
            EXPECT_EQ(allocation.frame->height, 4);
            EXPECT_EQ(allocation.frame->bytesPerRow, 24u);
            EXPECT_EQ(allocation.frame->bytes.size(), 96u);
            firstRound.insert(allocation.frame.get());
            held.push_back(allocation.frame);
        }
    }
    EXPECT_EQ(firstRound.size(), 7u);
    auto again = pool.allocateFrame();
    EXPECT_TRUE(firstRound.count(again.frame.get()));
    EXPECT_EQ(pool.frameCount(), 7);
}

TEST(BgraFramePoolTests, GrowsWhenEveryFrameIsTakenAndOutlivesItsOwner)
{
    auto pool = BgraFramePool::create(2, 2, 1).pool;
    auto first = pool->allocateFrame().frame;
    auto second = pool->allocateFrame().frame;
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(pool->frameCount(), 2);
    pool.reset();
    second->bytes[0] = 7;
    EXPECT_EQ(second->bytes[0], 7);
}

TEST(BgraFramePoolTests, AFreeFrameIsTakenOnlyWhileOneIsLeft)
{
    auto pool = BgraFramePool::create(2, 2, 2).pool;
    auto first = pool->takeFreeFrame();
    auto second = pool->takeFreeFrame();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(pool->takeFreeFrame(), nullptr);
    EXPECT_EQ(pool->frameCount(), 2);
    const BgraFrame* given = second.get();
    second.reset();
    EXPECT_EQ(pool->takeFreeFrame().get(), given);
}

TEST(BgraFramePoolTests, RefusesSizesItCannotHold)
{
    struct Case {
        const char* name;
        int width, height, count;
        FrameAllocationStatus expected;
    };
    const Case cases[] = {
        { "zero width", 0, 10, 7, FrameAllocationStatus::invalidDimension },
        { "negative height", 10, -2, 7, FrameAllocationStatus::invalidDimension },
        { "beyond the largest side", BgraFramePool::maximumSide + 1, 10, 7, FrameAllocationStatus::invalidDimension },
        { "negative count", 10, 10, -1, FrameAllocationStatus::invalidArgument },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto creation = BgraFramePool::create(entry.width, entry.height, entry.count);
        EXPECT_EQ(creation.status, entry.expected);
        EXPECT_EQ(creation.pool, nullptr);
    }
}

}
