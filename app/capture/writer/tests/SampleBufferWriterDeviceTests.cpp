#include "app/capture/writer/tests/ScriptedSegment.h"

#include <gtest/gtest.h>

namespace kestrovane::sampleBufferWriterDeviceTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Kind = SampleBufferWriter::State::Kind;

CaptureSample deviceFrame(std::shared_ptr<const BgraFrame> frame, double deviceSeconds)
{
    CaptureSample sample = screenSample(std::move(frame), deviceSeconds);
    sample.frameStatus.reset();
    return sample;
}

// Blue, green, red, alpha of one pixel.
std::array<int, 4> pixel(const BgraFrame& frame, int x, int y)
{
    const auto* bytes = frame.row(y) + x * 4;
    return { bytes[0], bytes[1], bytes[2], bytes[3] };
}

}

TEST(SampleBufferWriterDeviceTests, ATallPictureIsLetterboxedBetweenBlackBars)
{
    ScriptedSegment segment(1920, 1080, false, false);
    segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(1170, 2532, 0, 0, 200), 5.0));
    segment.settle();
    ASSERT_EQ(segment.media->video()->frames.size(), 1u);
    const BgraFrame& written = *segment.media->video()->frames[0];
    ASSERT_EQ(written.width, 1920);
    ASSERT_EQ(written.height, 1080);
    // Scaled by 1080 / 2532: about 499 pixels wide, centred, with bars of about 710 on each side.
    const std::array<int, 4> black { 0, 0, 0, 255 }, red { 0, 0, 200, 255 };
    struct Probe {
        int x, y;
        std::array<int, 4> expected;
    };
    const Probe probes[] = {
        { 0, 540, black }, { 705, 0, black }, { 705, 1079, black }, { 715, 540, red }, { 960, 0, red }, { 960, 1079, red },
        { 1205, 540, red }, { 1215, 540, black }, { 1919, 1079, black },
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
        EXPECT_EQ(pixel(written, probe.x, probe.y), probe.expected);
    }
}

TEST(SampleBufferWriterDeviceTests, APictureOfTheEncodedSizeIsCopiedUnscaled)
{
    ScriptedSegment segment(16, 8, false, false);
    auto source = solidFrame(16, 8, 0, 0, 0);
    for (std::size_t index = 0; index < source->bytes.size(); ++index)
        source->bytes[index] = static_cast<std::uint8_t>(index * 7);
    segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(source, 5.0));
    segment.settle();
    ASSERT_EQ(segment.media->video()->frames.size(), 1u);
    EXPECT_EQ(segment.media->video()->frames[0]->bytes, source->bytes);
}

TEST(SampleBufferWriterDeviceTests, FramesWithoutATimeAreNotCountedAndFramesAreNotTimed)
{
    ScriptedSegment segment;
    CaptureSample untimed = deviceFrame(solidFrame(8, 8, 1, 1, 1), 0);
    untimed.presentationTime = MediaTime::invalid();
    segment.writer->ingestDeviceVideoSampleBuffer(untimed);
    untimed.presentationTime = MediaTime::positiveInfinityTime();
    segment.writer->ingestDeviceVideoSampleBuffer(untimed);
    EXPECT_EQ(segment.writer->metricsSnapshot().receivedFrames, 0);

    // The device clock is the timeline: a time far from the host clock is taken as it is.
    segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.0));
    segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.5));
    segment.settle();
    auto metrics = segment.writer->metricsSnapshot();
    EXPECT_EQ(metrics.receivedFrames, 2);
    EXPECT_EQ(metrics.appendedFrames, 2);
    EXPECT_EQ(segment.media->video()->times.back(), MediaTime::make(300, 600));
}

TEST(SampleBufferWriterDeviceTests, HeldAudioReachesTheTrackOnceTheFirstFrameStartsTheTimeline)
{
    ScriptedSegment segment(8, 8, true, false);
    // 300 buffers of 10 ms from device time 4 s; the first frame comes at 5 s.
    for (int index = 0; index < 300; ++index)
        segment.writer->ingestDeviceAudioSampleBuffer(silentAudioAt(MediaTime::make(192'000 + index * 480, 48000)));
    EXPECT_EQ(segment.writer->metricsSnapshot().droppedAudioBuffers, 60);
    segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.0));
    segment.writer->ingestDeviceAudioSampleBuffer(silentAudioAt(MediaTime::make(192'000 + 300 * 480, 48000)));
    segment.settle();
    auto metrics = segment.writer->metricsSnapshot();
    // The 40 kept buffers before 5 s have no place on the timeline; the 200 from 5 s on and the one
    // after the frame are written in capture order.
    EXPECT_EQ(metrics.audioBuffersBeforeVideoStart, 40);
    EXPECT_EQ(metrics.appendedAudioBuffers, 201);
    EXPECT_EQ(metrics.droppedAudioBuffers, 60);
    const auto& audio = segment.media->audioInput(0)->audio;
    ASSERT_EQ(audio.size(), 201u);
    EXPECT_EQ(MediaTime::compare(audio.front().presentationTimeStamp(), MediaTime::zero()), 0);
    EXPECT_EQ(MediaTime::compare(audio.back().presentationTimeStamp(), MediaTime::make(201 * 480 - 480, 48000)), 0);
}

TEST(SampleBufferWriterDeviceTests, WhatEachWriterConditionDoesWithDeviceSamples)
{
    {
        SCOPED_TRACE("failed: audio is ignored, not held");
        ScriptedSegment segment(8, 8, true, false);
        segment.writer->latchPixelBufferFailure(std::make_shared<SampleBufferWriterError>(SampleBufferWriterError::Kind::pixelBufferPipelineUnavailable),
            MediaTime::invalid());
        for (int index = 0; index < 300; ++index)
            segment.writer->ingestDeviceAudioSampleBuffer(silentAudio(4.0 + index * 0.01));
        segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.0));
        segment.settle();
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(metrics.droppedAudioBuffers, 0);
        EXPECT_EQ(metrics.receivedFrames, 1);
        EXPECT_EQ(metrics.enqueuedFrames, 0);
        EXPECT_EQ(metrics.rejectedAfterCaptureEnd, 0);
    }
    {
        SCOPED_TRACE("idle, before set-up: nothing is taken");
        TemporaryDirectory directory;
        auto writer = SampleBufferWriter::create(directory.path() / "idle.mov", nullptr);
        writer->ingestDeviceAudioSampleBuffer(silentAudio(4.0));
        writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.0));
        auto metrics = writer->metricsSnapshot();
        EXPECT_EQ(metrics.receivedFrames, 1);
        EXPECT_EQ(metrics.rejectedAfterCaptureEnd, 1);
        EXPECT_EQ(metrics.droppedAudioBuffers, 0);
    }
    {
        SCOPED_TRACE("draining: audio accepted, frames rejected");
        ScriptedSegment segment(8, 8, true, false);
        segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.0));
        segment.settle();
        segment.writer->notifyCaptureEnded();
        segment.writer->ingestDeviceAudioSampleBuffer(silentAudio(5.1));
        segment.writer->ingestDeviceVideoSampleBuffer(deviceFrame(solidFrame(8, 8, 1, 1, 1), 5.2));
        segment.settle();
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(segment.writer->state().kind, Kind::draining);
        EXPECT_EQ(metrics.appendedAudioBuffers, 1);
        EXPECT_EQ(metrics.rejectedAfterCaptureEnd, 1);
        EXPECT_EQ(metrics.appendedFrames, 1);
    }
}

}
