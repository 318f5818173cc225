#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewPlayerQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace kestrovane::PreviewPlayerQueueTests {

using Item = PreviewPlayerQueue::Item;
using Action = PreviewPlayerQueue::ActionAtItemEnd;

Item sourceItem(const std::string& path)
{
    return std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { path, AffineTransform::identity() });
}

}

using namespace kestrovane;
using namespace kestrovane::PreviewPlayerQueueTests;

TEST(PreviewPlayerQueue, KeepsItsItemsInOrderAndActsAtTheEndOfTheCurrentOne)
{
    PreviewPlayerQueue queue;
    const auto a = sourceItem("/a.mov");
    const auto b = sourceItem("/b.mov");
    const auto c = sourceItem("/c.mov");
    EXPECT_EQ(queue.currentItem(), nullptr);
    EXPECT_FALSE(queue.canInsert(a, b)) << "after an item that is not queued";
    EXPECT_TRUE(queue.insert(a, nullptr));
    EXPECT_TRUE(queue.insert(c, nullptr));
    EXPECT_TRUE(queue.insert(b, a));
    EXPECT_FALSE(queue.insert(b, nullptr)) << "an item goes in once";
    EXPECT_FALSE(queue.insert(nullptr, nullptr));
    EXPECT_EQ(queue.items(), (std::vector { a, b, c }));

    std::vector<Item> ended;
    const auto listener = queue.addEndListener([&](const Item& item) { ended.push_back(item); });
    struct Step {
        Action action;
        Item currentAfter;
    };
    for (const auto& step : { Step { Action::pause, a }, Step { Action::none, a }, Step { Action::advance, b } }) {
        queue.setActionAtItemEnd(step.action);
        EXPECT_EQ(queue.currentItemEnded(), step.action);
        EXPECT_EQ(queue.currentItem(), step.currentAfter);
    }
    EXPECT_EQ(ended, (std::vector { a, a, a }));

    queue.removeEndListener(listener);
    queue.currentItemEnded();
    EXPECT_EQ(ended.size(), 3u);
    EXPECT_EQ(queue.currentItem(), c);
    queue.removeAll();
    EXPECT_EQ(queue.currentItem(), nullptr);
    EXPECT_EQ(queue.currentItemEnded(), Action::none);
}

TEST(PreviewPlayerLooper, QueuesAFreshCopyWheneverOneEndsUntilItIsReleased)
{
    PreviewPlayerQueue queue;
    auto templateItem = sourceItem("/loop.mov");
    templateItem->setStatus(PreviewPlayerItem::Status::readyToPlay);
    std::set<Item> everyCopy;
    {
        PreviewPlayerLooper looper(queue, *templateItem);
        const auto first = looper.loopingPlayerItems();
        ASSERT_EQ(first.size(), static_cast<std::size_t>(PreviewPlayerLooper::queuedCopies));
        EXPECT_EQ(queue.items(), first);
        for (const auto& copy : first) {
            EXPECT_NE(copy, templateItem);
            EXPECT_EQ(copy->status(), PreviewPlayerItem::Status::unknown);
            EXPECT_EQ(std::get<PreviewPlayerItem::SourceFile>(copy->asset()).path, "/loop.mov");
        }
        for (int pass = 0; pass < 5; ++pass) {
            const auto playing = queue.currentItem();
            everyCopy.insert(playing);
            queue.currentItemEnded();
            const auto copies = looper.loopingPlayerItems();
            EXPECT_EQ(copies.size(), first.size());
            EXPECT_EQ(std::set(copies.begin(), copies.end()).size(), copies.size()) << "no repeats";
            EXPECT_EQ(std::ranges::count(copies, playing), 0);
            EXPECT_EQ(queue.currentItem(), copies.front()) << "the next copy plays at once";
        }
        EXPECT_EQ(everyCopy.size(), 5u);
    }
    const auto left = queue.items().size();
    queue.currentItemEnded();
    EXPECT_EQ(queue.items().size(), left - 1) << "a released looper queues nothing";
}
