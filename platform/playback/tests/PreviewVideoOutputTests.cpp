#include "platform/playback/PreviewVideoOutput.h"

#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kestrovane::PreviewVideoOutputTests {

// An output whose notices run on a serial queue of its own, counted as they arrive there.
struct Watching {
    WorkerPool workers { 1, "output-test" };
    SerialQueue notices { "output-notices", workers };
    std::mutex lock;
    std::vector<std::string> told;
    std::atomic<bool> allOnTheQueue { true };
    PreviewVideoOutput output { notices, { [this] { note("media data will change"); }, [this] { note("sequence flushed"); } } };

    void note(const char* notice)
    {
        allOnTheQueue = allOnTheQueue && notices.isCurrent();
        std::scoped_lock guard(lock);
        told.emplace_back(notice);
    }
    std::vector<std::string> noticesSoFar()
    {
        notices.sync([] { });
        std::scoped_lock guard(lock);
        return std::exchange(told, {});
    }
};

PreviewVideoOutput::Frame frameAt(double time)
{
    auto image = std::make_shared<QImage>(4, 2, QImage::Format_RGB32);
    image->fill(QColor::fromRgb(static_cast<int>(time * 10), 0, 0));
    return { std::move(image), time };
}

}

using namespace kestrovane;
using namespace kestrovane::PreviewVideoOutputTests;

TEST(PreviewVideoOutput, CopiesTheLatestFrameAtOrBeforeTheTimeOnce)
{
    Watching watching;
    auto& output = watching.output;
    EXPECT_FALSE(output.hasNewFrame(1));
    EXPECT_FALSE(output.copyFrame(1));
    for (double time : { 0.0, 0.1, 0.2, 0.3 })
        output.deliver(frameAt(time));

    struct Step {
        double itemTime;
        bool hasNew;
        std::optional<double> copied;
    };
    const std::vector<Step> steps {
        { -0.05, false, std::nullopt },
        { 0.15, true, 0.1 },
        { 0.17, false, 0.1 },
        { 0.2, true, 0.2 },
        { 5, true, 0.3 },
        { 6, false, 0.3 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.itemTime);
        EXPECT_EQ(output.hasNewFrame(step.itemTime), step.hasNew);
        const auto frame = output.copyFrame(step.itemTime);
        ASSERT_EQ(frame.has_value(), step.copied.has_value());
        if (!frame)
            continue;
        EXPECT_DOUBLE_EQ(frame->itemTime, *step.copied);
        EXPECT_EQ(QColor(frame->image->pixel(0, 0)).red(), static_cast<int>(*step.copied * 10));
        EXPECT_EQ(frame->image->format(), QImage::Format_RGB32);
    }
    EXPECT_EQ(output.queuedFrameCount(), 1u) << "what lies before the frame shown is let go";
    EXPECT_TRUE(watching.noticesSoFar().empty());
}

TEST(PreviewVideoOutput, NoticesOfFlushesAndRequestsArriveOnTheNamedQueue)
{
    Watching watching;
    auto& output = watching.output;
    output.requestNotificationOfMediaDataChange(0.5);
    EXPECT_EQ(output.pendingRequestInterval(), 0.5);
    output.deliver(frameAt(1));
    output.deliver(frameAt(1.1));
    EXPECT_EQ(watching.noticesSoFar(), std::vector<std::string> { "media data will change" }) << "once per request";
    EXPECT_FALSE(output.pendingRequestInterval());

    output.flush();
    EXPECT_EQ(output.queuedFrameCount(), 0u);
    EXPECT_EQ(watching.noticesSoFar(), std::vector<std::string> { "sequence flushed" });
    // Frames from before the last one start a new sequence: a seek back.
    output.deliver(frameAt(2));
    output.deliver(frameAt(0.5));
    EXPECT_EQ(output.queuedFrameCount(), 1u);
    EXPECT_EQ(watching.noticesSoFar(), std::vector<std::string> { "sequence flushed" });
    for (int index = 0; index < 10; ++index)
        output.deliver(frameAt(1 + index * 0.1));
    EXPECT_EQ(output.queuedFrameCount(), PreviewVideoOutput::capacity);
    EXPECT_TRUE(watching.allOnTheQueue);
}

TEST(PreviewVideoOutput, ARequestIsToldAtOnceOfFramesThatCameSinceTheLastLook)
{
    Watching watching;
    auto& output = watching.output;
    // Frames before any look, as a player fills an output it was just given.
    output.deliver(frameAt(0));
    output.requestNotificationOfMediaDataChange(0.5);
    EXPECT_EQ(watching.noticesSoFar(), std::vector<std::string> { "media data will change" });
    EXPECT_FALSE(output.pendingRequestInterval());

    // A frame that comes between a copy that misses and the request that follows it.
    EXPECT_FALSE(output.copyFrame(-1));
    output.deliver(frameAt(0.1));
    output.requestNotificationOfMediaDataChange(0.5);
    EXPECT_EQ(watching.noticesSoFar(), std::vector<std::string> { "media data will change" });

    // Nothing new since the copy, or since a flush: the request waits for the next frame.
    EXPECT_TRUE(output.copyFrame(1));
    output.requestNotificationOfMediaDataChange(0.5);
    EXPECT_TRUE(watching.noticesSoFar().empty());
    EXPECT_EQ(output.pendingRequestInterval(), 0.5);
    output.deliver(frameAt(0.2));
    output.flush();
    EXPECT_EQ(watching.noticesSoFar(), (std::vector<std::string> { "media data will change", "sequence flushed" }));
    output.requestNotificationOfMediaDataChange(0.5);
    EXPECT_TRUE(watching.noticesSoFar().empty());
    EXPECT_EQ(output.pendingRequestInterval(), 0.5);
}
