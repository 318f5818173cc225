#include "app/capture/writer/tests/ScriptedSegment.h"
#include "platform/media/core/MediaError.h"

#include <cerrno>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace kestrovane::sampleBufferWriterVideoTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Kind = SampleBufferWriter::State::Kind;
constexpr double now = 1000.0;

std::shared_ptr<BgraFrame> grey()
{
    return solidFrame(8, 8, 40, 40, 40);
}

std::vector<double> appendedSeconds(const ScriptedSegment& segment)
{
    std::vector<double> seconds;
    for (const auto& time : segment.media->video()->times)
        seconds.push_back(time.seconds());
    return seconds;
}

}

TEST(SampleBufferWriterVideoTests, TimesFramesFromTheFirstQueuedOneAndRefusesBadTimes)
{
    struct Case {
        const char* name;
        std::optional<double> previous;
        CaptureSample offered;
        bool appended;
        std::int64_t fallbacks;
    };
    CaptureSample displayOnly = screenSample(grey(), 0);
    displayOnly.presentationTime = MediaTime::invalid();
    displayOnly.displayTimeNanoseconds = 999'800'000'000;
    CaptureSample callbackOnly = displayOnly;
    callbackOnly.displayTimeNanoseconds.reset();
    CaptureSample infinite = screenSample(grey(), 0);
    infinite.presentationTime = MediaTime::positiveInfinityTime();
    const Case cases[] = {
        { "the first frame", std::nullopt, screenSample(grey(), now - 1), true, 0 },
        { "a time equal to the newest is stale", now - 1, screenSample(grey(), now - 1), false, 0 },
        { "0.5 s ahead of the callback is accepted", std::nullopt, screenSample(grey(), now + 0.5), true, 0 },
        { "just beyond 0.5 s is in the future", std::nullopt, screenSample(grey(), now + 0.500001), false, 0 },
        { "the display time stands in", std::nullopt, displayOnly, true, 1 },
        { "then the callback time", std::nullopt, callbackOnly, true, 1 },
        { "an infinite time with nothing else falls back to the callback", std::nullopt, infinite, true, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedSegment segment;
        if (entry.previous)
            segment.writer->stream(screenSample(grey(), *entry.previous));
        segment.settle();
        std::size_t before = segment.media->video()->times.size();
        segment.writer->stream(entry.offered);
        segment.settle();
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(segment.media->video()->times.size(), before + (entry.appended ? 1 : 0));
        EXPECT_EQ(metrics.timingRejectedFrames, entry.appended ? 0 : 1);
        EXPECT_EQ(metrics.preRenderDroppedFrames, entry.appended ? 0 : 1);
        EXPECT_EQ(metrics.videoTimestampFallbacks, entry.fallbacks);
        if (entry.appended && !entry.previous) {
            EXPECT_EQ(MediaTime::compare(segment.media->video()->times.front(), MediaTime::zero()), 0);
        }
    }

    ScriptedSegment segment;
    segment.writer->stream(screenSample(grey(), now - 2));
    segment.writer->stream(screenSample(grey(), now - 0.5));
    segment.settle();
    ASSERT_EQ(segment.media->video()->times.size(), 2u);
    EXPECT_EQ(segment.media->video()->times[1], MediaTime::make(900, 600));
    EXPECT_EQ(segment.media->sessionStarts, std::vector<MediaTime> { MediaTime::make(0, 600) });
    auto timings = segment.writer->cursorFrameTimings();
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_DOUBLE_EQ(timings[1].displayHostTimeSeconds, now - 0.5);
    EXPECT_DOUBLE_EQ(timings[1].timelineSeconds, 1.5);
}

TEST(SampleBufferWriterVideoTests, CallbacksWithoutANewPictureAreClassified)
{
    struct Case {
        const char* name;
        std::optional<CaptureFrameStatus> status;
        bool withImage;
        bool appended;
        std::int64_t expected, idle, unexpected;
    };
    const Case cases[] = {
        { "blank with an image", CaptureFrameStatus::blank, true, false, 1, 0, 0 },
        { "suspended with an image", CaptureFrameStatus::suspended, true, false, 1, 0, 0 },
        { "stopped without an image", CaptureFrameStatus::stopped, false, false, 1, 0, 0 },
        { "idle without an image", CaptureFrameStatus::idle, false, false, 1, 1, 0 },
        { "idle with an image", CaptureFrameStatus::idle, true, true, 0, 0, 0 },
        { "complete without an image", CaptureFrameStatus::complete, false, false, 0, 0, 1 },
        { "no status without an image", std::nullopt, false, false, 0, 0, 1 },
        { "started with an image", CaptureFrameStatus::started, true, true, 0, 0, 0 },
        { "no status with an image", std::nullopt, true, true, 0, 0, 0 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedSegment segment;
        CaptureSample sample = screenSample(entry.withImage ? grey() : nullptr, now - 1);
        sample.frameStatus = entry.status ? std::optional(static_cast<std::int64_t>(*entry.status)) : std::nullopt;
        segment.writer->stream(sample);
        segment.settle();
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(metrics.receivedFrames, 1);
        EXPECT_EQ(segment.media->video()->times.size(), entry.appended ? 1u : 0u);
        EXPECT_EQ(metrics.expectedNoFrameCallbacks, entry.expected);
        EXPECT_EQ(metrics.idleFrameCallbacks, entry.idle);
        EXPECT_EQ(metrics.unexpectedNoFrameCallbacks, entry.unexpected);
    }

    // A picture whose bytes do not hold its rows is treated as no picture, never read past its end.
    ScriptedSegment segment;
    auto truncated = solidFrame(8, 8, 1, 2, 3);
    truncated->bytes.resize(100);
    segment.writer->stream(screenSample(truncated, now - 1));
    segment.settle();
    EXPECT_EQ(segment.writer->metricsSnapshot().unexpectedNoFrameCallbacks, 1);
}

TEST(SampleBufferWriterVideoTests, TheQueueHoldsFiveFramesAndDefersOnANotReadyInput)
{
    ScriptedSegment segment;
    auto* video = segment.media->video();
    // The drain's first ask says yes, the append's ask no: the first frame is held back.
    video->ready = false;
    video->readyAsksLeft = 1;
    for (int index = 0; index < 6; ++index)
        segment.writer->stream(screenSample(grey(), now - 1 + index * 0.1));
    segment.settle();
    auto metrics = segment.writer->metricsSnapshot();
    EXPECT_EQ(metrics.enqueuedFrames, 5);
    EXPECT_EQ(metrics.droppedFrames, 1);
    EXPECT_EQ(metrics.preRenderDroppedFrames, 1);
    EXPECT_EQ(metrics.peakQueueDepth, 5);
    EXPECT_TRUE(video->times.empty());

    // At capacity, enqueueing drops the held-back frame first, then the oldest queued one.
    segment.writer->writerQueue().sync([&] {
        EXPECT_TRUE(segment.writer->enqueueFrame(grey(), now + 1, false));
        EXPECT_TRUE(segment.writer->enqueueFrame(grey(), now + 1.1, false));
    });
    video->ready = true;
    video->signalReady();
    segment.settle();
    EXPECT_EQ(appendedSeconds(segment), (std::vector<double> { 0.2, 0.3, 0.4, 2.0, 2.1 }));
    segment.writer->writerQueue().sync([&] { EXPECT_FALSE(segment.writer->hasPendingDrainWork()); });
}

TEST(SampleBufferWriterVideoTests, AHeldBackFrameGoesFirstAndFramesOnOneTickAreRefusedAtAppend)
{
    ScriptedSegment segment;
    auto* video = segment.media->video();
    video->ready = false;
    video->readyAsksLeft = 1;
    segment.writer->stream(screenSample(grey(), now - 1));
    segment.writer->stream(screenSample(grey(), now - 1 + 0.0005));
    segment.writer->stream(screenSample(grey(), now - 1 + 0.01));
    segment.settle();
    EXPECT_TRUE(video->times.empty());
    segment.writer->writerQueue().sync([&] { EXPECT_TRUE(segment.writer->hasPendingDrainWork()); });
    video->ready = true;
    video->signalReady();
    segment.settle();
    // The second frame lands on the same 1/600 s step as the first: dropped, and the drain goes on.
    EXPECT_EQ(appendedSeconds(segment), (std::vector<double> { 0, 0.01 }));
    auto metrics = segment.writer->metricsSnapshot();
    EXPECT_EQ(metrics.timingRejectedFrames, 1);
    EXPECT_EQ(metrics.droppedFrames, 1);
    EXPECT_EQ(metrics.appendedFrames, 2);
    EXPECT_EQ(segment.writer->state().kind, Kind::writing);
}

TEST(SampleBufferWriterVideoTests, ARefusedAppendOrAPixelFailureFailsTheWriterOnce)
{
    {
        SCOPED_TRACE("refused by a healthy media writer");
        ScriptedSegment segment;
        segment.media->video()->refuses = true;
        segment.writer->stream(screenSample(grey(), now - 1));
        segment.writer->stream(screenSample(grey(), now - 0.9));
        segment.settle();
        auto state = segment.writer->state();
        ASSERT_EQ(state.kind, Kind::failed);
        EXPECT_EQ(dynamic_cast<const SampleBufferWriterError&>(*state.error).kind(), SampleBufferWriterError::Kind::appendFailed);
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(MediaTime::compare(metrics.firstFailedPTS, MediaTime::zero()), 0);
        EXPECT_EQ(metrics.droppedFrames, 1);
    }
    {
        SCOPED_TRACE("a pixel buffer failure");
        ScriptedSegment segment;
        auto failure = std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::pixelBufferAllocationFailed(-6662));
        segment.writer->latchPixelBufferFailure(failure, hostTime(now - 1));
        segment.writer->latchPixelBufferFailure(std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::Kind::pixelBufferPipelineUnavailable),
            hostTime(now - 0.5));
        segment.writer->stream(screenSample(grey(), now - 0.4));
        segment.settle();
        auto state = segment.writer->state();
        EXPECT_EQ(state, SampleBufferWriter::State::failed(failure));
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(metrics.firstFailedPTS, hostTime(now - 1));
        EXPECT_EQ(metrics.receivedFrames, 1);
        EXPECT_EQ(metrics.enqueuedFrames, 0);
        EXPECT_EQ(metrics.droppedFrames, 2);
        EXPECT_TRUE(segment.media->video()->times.empty());
    }
}

// A disk that fills mid-recording fails the media writer while frames wait for room that will never
// come; its wake fails the segment, whether or not another frame comes, and from then on the capture
// queues nothing: the waiting frames are let go and new ones are not taken.
TEST(SampleBufferWriterVideoTests, AMediaWriterThatFailsWhileFramesWaitFailsTheSegmentAndLetsThemGo)
{
    struct Case {
        const char* name;
        int waitingFrames;
    };
    const Case cases[] = { { "frames waiting", 3 }, { "a still screen, no frame waiting", 0 } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedSegment segment;
        auto* video = segment.media->video();
        video->ready = false;
        std::vector<std::shared_ptr<BgraFrame>> offered;
        for (int index = 0; index < entry.waitingFrames; ++index) {
            offered.push_back(grey());
            segment.writer->stream(screenSample(offered.back(), now - 1 + index * 0.1));
        }
        segment.settle();
        EXPECT_EQ(segment.writer->state().kind, Kind::writing);

        auto failure = std::make_shared<MediaError>(MediaError::Code::writeFailed, "movie not written: No space left on device");
        segment.media->fail(failure);
        video->signalReady();
        segment.settle();
        EXPECT_EQ(segment.writer->state(), SampleBufferWriter::State::failed(failure));
        for (const auto& frame : offered)
            EXPECT_EQ(frame.use_count(), 1) << "a waiting frame is still held";
        segment.writer->writerQueue().sync([&] { EXPECT_FALSE(segment.writer->hasPendingDrainWork()); });

        const auto before = segment.writer->metricsSnapshot();
        for (int index = 0; index < 10; ++index)
            segment.writer->stream(screenSample(grey(), now + index * 0.1));
        segment.settle();
        EXPECT_EQ(segment.writer->metricsSnapshot().enqueuedFrames, before.enqueuedFrames);
        EXPECT_TRUE(video->times.empty());
    }
}

// The movie writer's failure as FFmpeg reports a write the disk refused (AVERROR(e) is -e): a full disk
// is known as such beneath it, and nothing else is.
TEST(SampleBufferWriterVideoTests, AWriterThatMetAFullDiskSaysSo)
{
    struct Case {
        const char* name;
        std::optional<int> ffmpegResult;
        bool fullDisk;
    };
    const Case cases[] = {
        { "no space left", -ENOSPC, true },
        { "an input/output error", -EIO, false },
        { "a failure of FFmpeg's own", AVERROR_INVALIDDATA, false },
        { "still writing", std::nullopt, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ScriptedSegment segment;
        segment.writer->stream(screenSample(grey(), now - 1));
        segment.settle();
        if (entry.ffmpegResult) {
            segment.media->fail(std::make_shared<MediaError>(MediaError::fromFFmpeg(MediaError::Code::writeFailed, "write fragment", *entry.ffmpegResult)));
            segment.writer->stream(screenSample(grey(), now));
            segment.settle();
            EXPECT_EQ(segment.writer->state().kind, Kind::failed);
        }
        EXPECT_EQ(segment.writer->state().failedForFullDisk(), entry.fullDisk);
    }
}

TEST(SampleBufferWriterVideoTests, LargeCapturesAreScaledOnEachAxisIntoTheEncodedSize)
{
    ScriptedSegment segment(4000, 100, false, false);
    ASSERT_EQ(segment.writer->encodeWidth(), 3840);
    ASSERT_EQ(segment.writer->encodeHeight(), 96);
    // Left half red, right half blue; then a window that shrank to a quarter of the width.
    auto halves = solidFrame(4000, 100, 0, 0, 255);
    for (int y = 0; y < 100; ++y)
        for (int x = 2000; x < 4000; ++x) {
            auto* pixel = halves->row(y) + x * 4;
            pixel[0] = 255;
            pixel[2] = 0;
        }
    segment.writer->stream(screenSample(halves, now - 1));
    segment.writer->stream(screenSample(solidFrame(1000, 100, 0, 255, 0), now - 0.9));
    segment.settle();
    const auto& frames = segment.media->video()->frames;
    ASSERT_EQ(frames.size(), 2u);
    for (const auto& frame : frames) {
        EXPECT_EQ(frame->width, 3840);
        EXPECT_EQ(frame->height, 96);
        EXPECT_EQ(frame->colorTags.colorPrimaries, std::optional<std::string>(itur709ColorTag));
    }
    EXPECT_EQ(frames[0]->row(48)[100 * 4 + 2], 255);
    EXPECT_EQ(frames[0]->row(48)[3700 * 4 + 0], 255);
    EXPECT_EQ(frames[0]->row(48)[3700 * 4 + 2], 0);
    EXPECT_EQ(frames[1]->row(90)[3800 * 4 + 1], 255);
}

TEST(SampleBufferWriterVideoTests, MemoryIsSampledEveryThreeHundredReceivedFrames)
{
    ScriptedSegment segment;
    for (int index = 0; index < 299; ++index)
        segment.writer->stream(screenSample(grey(), now - 10 + index * 0.01));
    segment.settle();
    EXPECT_EQ(segment.writer->metricsSnapshot().peakRSSMB, 0);
    segment.writer->stream(screenSample(grey(), now - 1));
    segment.settle();
    EXPECT_GT(segment.writer->metricsSnapshot().peakRSSMB, 0);
}

TEST(SampleBufferWriterVideoTests, ASleepMarkEndsCaptureAndTheFirstMarkWins)
{
    ScriptedSegment segment;
    segment.writer->stream(screenSample(grey(), now - 1));
    segment.writer->markSystemSleepCaptureEnd(std::numeric_limits<double>::quiet_NaN());
    segment.writer->stream(screenSample(grey(), now - 0.9));
    segment.writer->markSystemSleepCaptureEnd(now - 0.8);
    segment.writer->markSystemSleepCaptureEnd(now - 0.85);
    segment.writer->stream(screenSample(grey(), now - 0.7));
    segment.settle();
    auto metrics = segment.writer->metricsSnapshot();
    EXPECT_EQ(metrics.appendedFrames, 2);
    EXPECT_EQ(metrics.rejectedAfterCaptureEnd, 1);
    segment.writer->notifyCaptureEnded();
    // The finish caps the capture end at the first mark: the last frame is held until then.
    auto outcome = segment.finish(120, now);
    ASSERT_TRUE(std::holds_alternative<SampleBufferWriterFinishResult>(outcome));
    ASSERT_EQ(segment.media->sessionEnds.size(), 1u);
    EXPECT_EQ(MediaTime::compare(segment.media->sessionEnds[0], MediaTime::make(120, 600)), 0);
}

}

namespace kestrovane::sampleBufferWriterVideoTests {

TEST(SampleBufferWriterVideoTests, APictureOfTheEncodedSizeIsEncodedAsItIsAndOthersAreDrawnIntoTheWritersFrames)
{
    ScriptedSegment segment(8, 8, false, false);
    const auto fitting = grey();
    const auto smaller = solidFrame(4, 4, 0, 0, 255);
    segment.writer->stream(screenSample(fitting, now - 1));
    segment.writer->stream(screenSample(smaller, now - 0.9));
    segment.settle();
    const auto& frames = segment.media->video()->frames;
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], fitting);
    EXPECT_NE(frames[1], smaller);
    EXPECT_EQ(frames[1]->width, 8);
    EXPECT_EQ(frames[1]->row(7)[7 * 4 + 2], 255);
}

TEST(SampleBufferWriterVideoTests, LossesTheCaptureStreamReportsAreCountedWhateverTheSampleCarries)
{
    ScriptedSegment segment(8, 8, true, false);
    struct Case {
        const char* name;
        CaptureSample sample;
        std::int64_t droppedFrames, captureDropped, captureSkipped, droppedAudio;
    };
    auto picture = screenSample(grey(), now - 1);
    picture.droppedBefore = 2;
    picture.skippedBefore = 3;
    auto stopped = screenSample(nullptr, now - 0.9);
    stopped.frameStatus = static_cast<std::int64_t>(CaptureFrameStatus::stopped);
    stopped.droppedBefore = 1;
    stopped.skippedBefore = 4;
    auto sound = audioSample(CaptureOutputType::audio, silentAudio(now - 0.8));
    sound.droppedBefore = 5;
    const Case cases[] = {
        { "a picture after losses", picture, 2, 2, 3, 0 },
        { "the stop callback, without a picture", stopped, 3, 3, 7, 0 },
        { "sound after lost sound", sound, 3, 3, 7, 5 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        segment.writer->stream(entry.sample);
        segment.settle();
        const auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(metrics.droppedFrames, entry.droppedFrames);
        EXPECT_EQ(metrics.captureQueueDroppedFrames, entry.captureDropped);
        EXPECT_EQ(metrics.captureSkippedFrames, entry.captureSkipped);
        EXPECT_EQ(metrics.droppedAudioBuffers, entry.droppedAudio);
    }
    EXPECT_EQ(segment.media->video()->frames.size(), 1u);
}

}
