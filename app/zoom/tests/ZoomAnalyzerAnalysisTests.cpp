#include "app/zoom/ZoomAnalyzerAnalysis.h"
#include "app/zoom/tests/ZoomTestSupport.h"
#include "platform/media/MediaError.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::ZoomAnalyzer;
using test::sampleAt;

namespace {

CursorRecording recordingOf(std::vector<CursorSample> samples)
{
    return CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
}

CursorRecording clickingRecording(const std::vector<ClickTarget>& clicks, double end)
{
    return recordingOf(test::restingPointer(clicks, end, 0.05));
}

struct OpeningRecorder {
    int opened = 0;

    AnalysisEnvironment environment()
    {
        AnalysisEnvironment environment;
        environment.openVideo = [this](const std::string&, const VideoFrameSource::Options&) -> std::unique_ptr<VideoFrameSource> {
            ++opened;
            throw MediaError(MediaError::Code::openFailed);
        };
        return environment;
    }
};

std::vector<std::pair<double, double>> timesOf(const std::vector<ZoomSpan>& spans)
{
    std::vector<std::pair<double, double>> times;
    for (const auto& span : spans)
        times.emplace_back(span.startTime, span.endTime);
    return times;
}

TEST(AnalysisEntryTest, TooFewSamplesGiveNothingAndLeaveTheVideoUnopened)
{
    for (std::size_t count : { 0u, 1u }) {
        SCOPED_TRACE(count);
        std::vector<CursorSample> samples;
        if (count == 1)
            samples.push_back(sampleAt(0, 0.5, 0.5, true));
        OpeningRecorder recorder;
        auto result = analyzeWithDiagnostics(recordingOf(samples), "recording.mov", Config::builtIn(2, 0.5), recorder.environment());
        EXPECT_TRUE(result.spans.empty());
        EXPECT_EQ(result.diagnostics, AutoZoomDiagnostics::empty());
        EXPECT_EQ(recorder.opened, 0);
    }
}

TEST(AnalysisEntryTest, ClicksAreRisingPressesFromTheSecondSampleOn)
{
    auto held = recordingOf({ sampleAt(0, 0.5, 0.5, true), sampleAt(1, 0.5, 0.5, true), sampleAt(5, 0.5, 0.5, true) });
    auto heldResult = analyzeWithDiagnostics(held, std::nullopt, Config::builtIn(2, 0.5));
    EXPECT_TRUE(heldResult.spans.empty());
    EXPECT_EQ(heldResult.diagnostics, AutoZoomDiagnostics::empty());

    auto pressedAtOne = recordingOf({ sampleAt(0, 0.5, 0.5), sampleAt(1, 0.4, 0.6, true), sampleAt(1.1, 0.4, 0.6), sampleAt(6, 0.4, 0.6) });
    auto result = analyzeWithDiagnostics(pressedAtOne, std::nullopt, Config::builtIn(2, 0.5));
    ASSERT_EQ(result.diagnostics.clickFates.size(), 1u);
    EXPECT_EQ(result.diagnostics.clickFates[0].timestamp, 1);
    EXPECT_EQ(result.diagnostics.clickFates[0].x, 0.4);
}

TEST(AnalysisEntryTest, ClicksWithoutShotCandidatesAreAllTransitClicks)
{
    Config config = Config::builtIn(2, 0.5);
    config.autoSpanClickDwellDuration = 100;
    auto recording = clickingRecording({ { 1, 0.1, 0.5 }, { 2, 0.9, 0.5 } }, 4);

    auto result = analyzeWithDiagnostics(recording, std::nullopt, config);

    EXPECT_TRUE(result.spans.empty());
    ASSERT_EQ(result.diagnostics.clickFates.size(), 2u);
    for (const auto& fate : result.diagnostics.clickFates)
        EXPECT_TRUE(std::holds_alternative<AutoZoomClickFate::DroppedTransitClick>(fate.outcome));
    EXPECT_EQ(result.diagnostics.stageCounts.size(), 2u);
}

TEST(AnalysisEntryTest, AFullRunPlansEveryAutomaticSpan)
{
    auto recording = clickingRecording({ { 2, 0.3, 0.4 }, { 2.6, 0.32, 0.42 }, { 12, 0.7, 0.6 }, { 12.5, 0.72, 0.6 } }, 20);
    for (bool follow : { false, true }) {
        SCOPED_TRACE(follow);
        Config config = Config::builtIn(2, 0.5);
        config.followCameraEnabled = follow;

        auto result = analyzeWithDiagnostics(recording, std::nullopt, config);

        ASSERT_FALSE(result.spans.empty());
        for (const auto& span : result.spans) {
            EXPECT_EQ(span.mode, ZoomMode::automatic);
            EXPECT_EQ(span.followPathSamples.has_value(), follow);
            if (span.cameraPlanVersion) {
                EXPECT_EQ(span.cameraPlanVersion, 30);
                EXPECT_EQ(span.cameraPlanSource(), CameraPlanSource::generated);
            }
        }
        ASSERT_EQ(result.diagnostics.clickFates.size(), 4u);
        EXPECT_EQ(result.diagnostics.stageCounts.back().stage, "final");
        EXPECT_EQ(result.diagnostics.stageCounts.back().spanCount, result.spans.size());
    }
}

TEST(AnalysisEntryTest, AVideoThatCannotServeGivesTheSpansOfNoVideo)
{
    test::TemporaryDirectory folder;
    auto notAVideo = folder.write("notes.mov", "not a movie");
    auto recording = clickingRecording({ { 2, 0.3, 0.4 }, { 12, 0.7, 0.6 } }, 20);
    Config config = Config::builtIn(2, 0.5);

    auto withoutVideo = analyzeWithDiagnostics(recording, std::nullopt, config);
    for (const auto& path : { notAVideo, folder / "missing.mov" }) {
        SCOPED_TRACE(path.string());
        auto withBrokenVideo = analyzeWithDiagnostics(recording, path.string(), config);
        EXPECT_EQ(timesOf(withBrokenVideo.spans), timesOf(withoutVideo.spans));
        EXPECT_EQ(withBrokenVideo.diagnostics, withoutVideo.diagnostics);
    }
}

}
