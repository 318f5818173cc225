#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/PreviewPlayerVideo.h"
#include "app/ui/editor/preview/tests/PreviewTestSupport.h"
#include "platform/exec/SerialQueue.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <cmath>

namespace kestrovane::VideoPreviewFrameSourceTests {

using namespace kestrovane::test;

struct FrameSourceTest : ::testing::Test {
    PreviewApplication application;
    PlayerRig rig;
    std::shared_ptr<VideoPreviewFrameSource> source = VideoPreviewFrameSource::make(rig.surroundings.executor);
    int willChange = 0;
    int flushed = 0;

    FrameSourceTest()
    {
        source->onMediaDataWillChange = [this] { ++willChange; };
        source->onSequenceFlushed = [this] { ++flushed; };
    }
    ~FrameSourceTest() override
    {
        if (source)
            source->detach();
    }

    std::optional<bool> sync(double fallback = 0)
    {
        return source->sync(rig.player.get(), PreviewPlayerVideo::activeItems(*rig.player), fallback);
    }
    int shownIndex() const { return source->lastPixelBuffer() ? frameIndex(*source->lastPixelBuffer()) : -1; }

    // Inserts an item, attaches to it before it is ready (the player hands pictures to the outputs its
    // item has when it gets ready) and waits for its first picture.
    std::shared_ptr<PreviewPlayerItem> attachedReadyItem(AffineTransform orientation = {})
    {
        auto item = rig.item(orientation);
        rig.player->insert(item, nullptr);
        EXPECT_EQ(sync(), false);
        EXPECT_TRUE(rig.waitFor([&] { return source->captureCurrentFrameIfAvailable(std::nullopt, 0); }));
        return item;
    }
};

TEST_F(FrameSourceTest, WithALooperEveryCopyHasAnOutputAndTheCurrentOneIsAttached)
{
    const auto looper = std::make_unique<PreviewPlayerLooper>(rig.player->queue(), *rig.item());
    const auto copies = looper->loopingPlayerItems();
    ASSERT_EQ(copies.size(), static_cast<std::size_t>(PreviewPlayerLooper::queuedCopies));
    EXPECT_EQ(sync(), false);
    ASSERT_TRUE(rig.waitFor([&] { return source->captureCurrentFrameIfAvailable(std::nullopt, 0); }));
    EXPECT_EQ(source->attachedItem(), rig.player->queue().currentItem());
    EXPECT_EQ(source->itemsWithOutputs().size(), copies.size());
    for (const auto& copy : copies)
        EXPECT_NE(source->videoOutput(copy), nullptr);
    EXPECT_EQ(shownIndex(), 0);
    EXPECT_EQ(source->lastItemTime(), 0);
}

TEST_F(FrameSourceTest, WhenPlaybackWrapsTheNextCopysExistingOutputIsAttachedWithItsFirstFrame)
{
    const auto looper = std::make_unique<PreviewPlayerLooper>(rig.player->queue(), *rig.item());
    sync();
    ASSERT_TRUE(rig.waitFor([&] { return source->captureCurrentFrameIfAvailable(std::nullopt, 0); }));
    const auto first = source->attachedItem();
    const auto second = looper->loopingPlayerItems().at(1);
    const auto secondOutput = source->videoOutput(second);
    ASSERT_NE(secondOutput, nullptr);

    rig.player->play();
    std::optional<bool> attachedWithAFrame;
    rig.playOn(2.05, [&](double hostTime) {
        if (const auto attached = source->sync(rig.player.get(), PreviewPlayerVideo::activeItems(*rig.player), 0)) {
            attachedWithAFrame = attached;
            return;
        }
        const double itemTime = source->outputItemTime(hostTime);
        if (source->hasNewPixelBuffer(itemTime))
            source->captureCurrentFrameIfAvailable(itemTime, 0);
    });
    ASSERT_EQ(rig.player->queue().currentItem(), second);
    EXPECT_EQ(source->attachedItem(), second);
    // The copy was loaded ahead: its first picture was there at once.
    EXPECT_EQ(attachedWithAFrame, true);
    EXPECT_EQ(source->videoOutput(second), secondOutput);
    // The new copy's first frames, not the last one of the copy that ended.
    EXPECT_LE(shownIndex(), 1);
    EXPECT_LT(source->lastItemTime(), 0.2);
    EXPECT_EQ(source->videoOutput(first), nullptr);
}

TEST_F(FrameSourceTest, ASyncWithTheCurrentItemAlreadyAttachedTakesNothing)
{
    attachedReadyItem();
    const auto taken = source->lastPixelBuffer();
    const auto output = source->videoOutput(source->attachedItem());
    rig.surroundings.executor.runUntilIdle();
    EXPECT_EQ(sync(), std::nullopt);
    EXPECT_EQ(source->lastPixelBuffer(), taken);
    EXPECT_EQ(source->videoOutput(source->attachedItem()), output);
}

TEST_F(FrameSourceTest, AFlushedSequenceClearsTheLastFrameAndAsksForTheNext)
{
    attachedReadyItem();
    ASSERT_NE(source->lastPixelBuffer(), nullptr);
    flushed = 0;
    rig.player->seek(0.5, 0, 0);
    rig.surroundings.executor.runUntilIdle();
    ASSERT_TRUE(rig.waitFor([&] { return flushed > 0; }));
    EXPECT_EQ(source->lastPixelBuffer(), nullptr);
    EXPECT_EQ(source->lastItemTime(), 0);
    EXPECT_EQ(source->videoOutput(source->attachedItem())->pendingRequestInterval().has_value() || willChange > 0, true);
    ASSERT_TRUE(rig.waitFor([&] { return source->captureCurrentFrameIfAvailable(std::nullopt, 0); }));
    EXPECT_EQ(shownIndex(), 5);
    EXPECT_DOUBLE_EQ(source->lastItemTime(), 0.5);
}

TEST_F(FrameSourceTest, AMissAsksForANoticeAndKeepsTheLastFrame)
{
    attachedReadyItem();
    rig.seek(1.5);
    ASSERT_TRUE(source->captureCurrentFrameIfAvailable(std::nullopt, 0));
    const auto kept = source->lastPixelBuffer();
    const auto output = source->videoOutput(source->attachedItem());
    output->requestNotificationOfMediaDataChange(0.5);
    // Every queued frame lies after 0.2 s.
    EXPECT_FALSE(source->captureCurrentFrameIfAvailable(0.2, 0));
    EXPECT_EQ(source->lastPixelBuffer(), kept);
    EXPECT_DOUBLE_EQ(source->lastItemTime(), 1.5);
    EXPECT_EQ(output->pendingRequestInterval(), VideoPreviewFrameSource::mediaDataAdvanceInterval);
    // A time that is no number finds nothing either.
    EXPECT_FALSE(source->captureCurrentFrameIfAvailable(std::nan(""), 0));
    EXPECT_EQ(source->lastPixelBuffer(), kept);
}

TEST_F(FrameSourceTest, ForcedPullsFollowTheShownFrameAndAreRateLimited)
{
    attachedReadyItem();
    rig.seek(1.0);
    ASSERT_TRUE(source->captureCurrentFrameIfAvailable(1.0, 0));
    ASSERT_DOUBLE_EQ(source->lastItemTime(), 1.0);

    const double host = 5000;
    const struct {
        const char* name;
        double itemTime;
        double hostTime;
        bool expected;
    } cases[] = {
        { "behind by less than 0.05 s", 0.97, host, false },
        { "ahead by less than 1/45 s", 1.02, host, false },
        { "behind by more than 0.05 s", 0.94, host, true },
        { "ahead again, within 1/30 s of host time", 1.03, host + 0.02, false },
        { "ahead by more than 1/45 s, 1/30 s later", 1.03, host + 1.0 / 30, true },
        { "no number", std::nan(""), host + 1, false },
        { "infinite", std::numeric_limits<double>::infinity(), host + 1, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(source->shouldForcePlaybackFramePull(testCase.itemTime, testCase.hostTime), testCase.expected);
    }
}

TEST_F(FrameSourceTest, NoticesOfAnOutputNoLongerAttachedAreDropped)
{
    const auto first = attachedReadyItem();
    const auto firstOutput = source->videoOutput(first);
    // The first item leaves; the second is attached and shows a frame.
    rig.player->queue().remove(first);
    const auto second = attachedReadyItem();
    ASSERT_EQ(source->attachedItem(), second);
    const auto shown = source->lastPixelBuffer();
    // The second output's own notices have arrived.
    VideoPreviewFrameSource::videoOutputQueue().sync([] {});
    rig.surroundings.executor.runUntilIdle();
    flushed = 0;
    willChange = 0;
    firstOutput->requestNotificationOfMediaDataChange(0);
    firstOutput->flush();
    firstOutput->deliver({ shown, 0.3 });
    // What the output queued has reached the main thread.
    VideoPreviewFrameSource::videoOutputQueue().sync([] {});
    rig.surroundings.executor.runUntilIdle();
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(willChange, 0);
    EXPECT_EQ(source->lastPixelBuffer(), shown);
}

TEST_F(FrameSourceTest, AttachingTakesTheItemsOrientationAndDetachingLetsGoOfEverything)
{
    const AffineTransform turned { 0, 1, -1, 0, 8, 0 };
    const auto item = attachedReadyItem(turned);
    EXPECT_EQ(source->preferredTransform(), turned);
    EXPECT_EQ(source->attachedItem(), item);
    source->detach();
    EXPECT_FALSE(source->hasVideoOutput());
    EXPECT_EQ(source->attachedItem(), nullptr);
    EXPECT_EQ(source->lastPixelBuffer(), nullptr);
    EXPECT_TRUE(source->itemsWithOutputs().empty());
    EXPECT_FALSE(source->captureCurrentFrameIfAvailable(std::nullopt, 0));
}

TEST_F(FrameSourceTest, TheLastFrameStaysWhenTheCurrentItemBecomesNoneAndAReleasedItemIsSkipped)
{
    auto item = attachedReadyItem();
    const auto shown = source->lastPixelBuffer();
    // The item leaves the player but is still listed as active.
    rig.player->queue().remove(item);
    rig.player->tick();
    EXPECT_EQ(source->sync(rig.player.get(), { item }, 0), std::nullopt);
    EXPECT_EQ(source->lastPixelBuffer(), shown);
    EXPECT_EQ(source->attachedItem(), nullptr);
    EXPECT_FALSE(source->hasVideoOutput());
    // Released while its output is still listed.
    item.reset();
    source->detach();
    EXPECT_TRUE(source->itemsWithOutputs().empty());
    // Nothing to play: nothing is attached.
    EXPECT_EQ(sync(), std::nullopt);
}

TEST_F(FrameSourceTest, NoticesAfterTheSourceIsGoneDoNothing)
{
    attachedReadyItem();
    const auto output = source->videoOutput(source->attachedItem());
    VideoPreviewFrameSource::videoOutputQueue().sync([] {});
    rig.surroundings.executor.runUntilIdle();
    flushed = 0;
    willChange = 0;
    output->requestNotificationOfMediaDataChange(0);
    source.reset();
    output->flush();
    rig.seek(1.0);
    VideoPreviewFrameSource::videoOutputQueue().sync([] {});
    rig.surroundings.executor.runUntilIdle();
    EXPECT_EQ(flushed, 0);
    EXPECT_EQ(willChange, 0);
}

}
