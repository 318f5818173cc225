#include "app/capture/SampleBufferWriter.h"
#include "app/capture/tests/ScriptedSegment.h"
#include "app/capture/tests/WriterTestSamples.h"

#include "platform/media/tests/FfprobeReport.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A writer on the real movie writer, with a manual clock at host time 1000 s.
struct RecordedSegment {
    RecordedSegment(bool audio)
    {
        writer = SampleBufferWriter::create(directory.path() / "segment.mov", nullptr, clock, SampleBufferWriter::defaultMediaWriterFactory(), executor);
        writer->setup(64, 36, audio, audio, false);
    }

    SampleBufferWriter::FinishOutcome finish(std::optional<double> captureEnd)
    {
        std::optional<SampleBufferWriter::FinishOutcome> outcome;
        writer->finishWriting(120, captureEnd, {}, [&](auto result) { outcome = std::move(result); });
        drive(executor, clock, [&] { return outcome.has_value(); });
        return outcome.value();
    }

    TemporaryDirectory directory;
    ManualClock clock;
    MainExecutor executor { clock };
    std::shared_ptr<SampleBufferWriter> writer;
};

bool completed(const SampleBufferWriter::FinishOutcome& outcome)
{
    auto* result = std::get_if<SampleBufferWriterFinishResult>(&outcome);
    return result && std::holds_alternative<SampleBufferWriterFinishResult::Completed>(result->value);
}

double streamDuration(const nlohmann::json& report, const std::string& codecType)
{
    for (const auto& stream : report.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == codecType && stream.contains("duration"))
            return std::stod(stream["duration"].get<std::string>());
    return -1;
}

}

TEST(SampleBufferWriterRecordingTests, SixtyFramesASecondWithAudioOnBothTracksMakeAPlayableSegment)
{
    RecordedSegment segment(true);
    constexpr double start = 998.0;
    int nextAudio = 0;
    for (int frame = 0; frame < 60; ++frame) {
        double time = start + frame / 60.0;
        auto picture = solidFrame(64, 36, static_cast<std::uint8_t>(frame * 4), 80, 160);
        segment.writer->stream(screenSample(picture, time));
        // Audio in 10 ms buffers up to this frame's time, on both tracks.
        for (; start + nextAudio * 0.01 <= time; ++nextAudio) {
            auto at = MediaTime::make(static_cast<std::int64_t>(start * 48000) + nextAudio * 480, 48000);
            segment.writer->stream(audioSample(CaptureOutputType::audio, silentAudioAt(at)));
            segment.writer->stream(audioSample(CaptureOutputType::microphone, silentAudioAt(at)));
        }
        segment.writer->writerQueue().sync([] { });
    }
    segment.writer->notifyCaptureEnded();
    auto outcome = segment.finish(start + 1.0);
    ASSERT_TRUE(completed(outcome));
    auto metrics = segment.writer->metricsSnapshot();
    EXPECT_TRUE(metrics.finishWritingSucceeded);
    EXPECT_GT(metrics.appendedFrames, 30);
    EXPECT_GT(metrics.appendedAudioBuffers, 60);
    EXPECT_EQ(metrics.audioBuffersBeforeVideoStart, 0);
    EXPECT_EQ(segment.writer->state().kind, SampleBufferWriter::State::Kind::finished);

    auto report = ffprobeReport(segment.writer->outputURL());
    ASSERT_EQ(report["streams"].size(), 3u);
    EXPECT_EQ(report["streams"][0]["codec_name"], "hevc");
    EXPECT_EQ(report["streams"][1]["codec_name"], "aac");
    EXPECT_EQ(report["streams"][2]["codec_name"], "aac");
    EXPECT_NEAR(streamDuration(report, "video"), 1.0, 0.02);
    ASSERT_TRUE(metrics.completedVideoDurationSeconds);
    EXPECT_NEAR(*metrics.completedVideoDurationSeconds, 1.0, 0.02);
}

TEST(SampleBufferWriterRecordingTests, TheLastPictureIsHeldUntilTheCaptureEnd)
{
    struct Case {
        const char* name;
        std::optional<double> captureEndAfterLast;
        std::optional<double> sleepAfterLast;
        std::int64_t synthetic;
        // Of the session end on the timeline; none when the session is not ended explicitly.
        std::optional<double> sessionEnd;
        double fileDuration;
    };
    constexpr double first = 999.0;
    constexpr double last = first + 3 / 60.0;
    const Case cases[] = {
        { "capture ends 2 s after the last frame", 2.0, std::nullopt, 1, 3 / 60.0 + 2.0, 3 / 60.0 + 2.0 },
        { "capture ends at the last frame", 0.0, std::nullopt, 0, 4 / 60.0, 4 / 60.0 },
        { "no capture end", std::nullopt, std::nullopt, 0, std::nullopt, 4 / 60.0 },
        { "a sleep mark caps a later end", 2.0, 0.5, 1, 3 / 60.0 + 0.5, 3 / 60.0 + 0.5 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordedSegment segment(false);
        for (int frame = 0; frame < 4; ++frame)
            segment.writer->stream(screenSample(solidFrame(64, 36, 10, 20, static_cast<std::uint8_t>(frame * 50)), first + frame / 60.0));
        if (entry.sleepAfterLast)
            segment.writer->markSystemSleepCaptureEnd(last + *entry.sleepAfterLast);
        segment.writer->notifyCaptureEnded();
        auto outcome = segment.finish(entry.captureEndAfterLast ? std::optional(last + *entry.captureEndAfterLast) : std::nullopt);
        ASSERT_TRUE(completed(outcome));
        auto metrics = segment.writer->metricsSnapshot();
        EXPECT_EQ(metrics.appendedFrames, 4 + entry.synthetic);
        EXPECT_EQ(metrics.syntheticFrames, entry.synthetic);
        if (entry.sessionEnd)
            EXPECT_NEAR(metrics.sessionEndPTS.seconds(), *entry.sessionEnd, 1.0 / 600);
        else
            EXPECT_FALSE(metrics.sessionEndPTS.isValid());
        EXPECT_NEAR(streamDuration(ffprobeReport(segment.writer->outputURL()), "video"), entry.fileDuration, 1.0 / 600);

        auto timing = segment.writer->completedCursorVideoSegmentTiming();
        ASSERT_TRUE(timing);
        EXPECT_DOUBLE_EQ(timing->firstHostTimeSeconds, first);
        ASSERT_EQ(timing->frameTimings.size(), static_cast<std::size_t>(4 + entry.synthetic));
        EXPECT_TRUE(std::is_sorted(timing->frameTimings.begin(), timing->frameTimings.end(),
            [](const auto& left, const auto& right) { return left.displayHostTimeSeconds < right.displayHostTimeSeconds; }));
        ASSERT_TRUE(metrics.completedVideoDurationSeconds);
        EXPECT_DOUBLE_EQ(timing->durationSeconds, *metrics.completedVideoDurationSeconds);
    }
}
