#include "app/capture/tests/support/RecorderStartFixture.h"

#include "app/capture/geometry/WindowCornerRadiusProbe.h"
#include "app/capture/input/RecordingInputSidecarRebuild.h"
#include "app/capture/input/RecordingInputSidecarSession.h"
#include "app/capture/input/RecordingInputSidecars.h"

#include <gtest/gtest.h>

namespace kestrovane::test::screenRecorderInputSidecarTests {
namespace {

using Keystroke = RecordingInputSidecar::Keystroke;

Keystroke shortcut(double hostTime, std::uint32_t keyCode)
{
    return Keystroke { hostTime, keyCode, 0x40, "K" + std::to_string(keyCode) };
}

CursorVideoSegmentTiming segmentTiming(double first)
{
    return CursorVideoSegmentTiming { first, first + 1, 1, {} };
}

// A live display recording on scripted streams whose sidecar writes the test waits for.
struct SidecarFixture : RecorderStartFixture {
    std::filesystem::path segment;

    SidecarFixture()
    {
        makeRecorder();
        recorder->captureTarget().setContentFilter(smallDisplayFilter());
        const auto outcome = start();
        EXPECT_FALSE(outcome.error) << outcome.errorText();
        segment = outcome.url.value_or(std::filesystem::path());
    }

    ~SidecarFixture()
    {
        settle();
        recorder->recordingOutputSession().stream.reset();
        recorder->cleanupRecordingFiles();
    }

    void tick()
    {
        clock.advance(1);
        mainExecutor.runUntilIdle();
        settle();
    }

    // Waits until every sidecar write enqueued so far has completed.
    void settle()
    {
        bool done = false;
        recorder->inputSidecars().whenWritesComplete([&] { done = true; });
        ASSERT_TRUE(mainExecutor.runUntil([&] { return done; }, 30));
    }

    std::optional<RecordingInputSidecar::Contents> contents(const std::filesystem::path& movie) const
    {
        if (!std::filesystem::exists(sidecarURL(movie)))
            return std::nullopt;
        return RecordingInputSidecar::decode(readFile(sidecarURL(movie)));
    }

    // A second segment of the same recording, as a pause and resume or a reconnect start one.
    std::filesystem::path startNextSegment()
    {
        const auto next = startSegment(smallDisplayFilter());
        EXPECT_FALSE(next.error) << next.errorText();
        return next.url.value_or(std::filesystem::path());
    }
};

TEST(ScreenRecorderInputSidecarTests, RecordsReachTheFileEverySecondTickAndAtClose)
{
    SidecarFixture fixture;
    ASSERT_TRUE(fixture.recorder->inputSidecars().session().writer);
    EXPECT_EQ(fixture.recorder->inputSidecars().session().writer->url(), sidecarURL(fixture.segment));
    EXPECT_EQ(sidecarURL(fixture.segment).filename().string(), fixture.segment.stem().string() + ".input.jsonl");

    fixture.keystrokeTracker->keystrokes = { shortcut(1001, 1) };
    fixture.tick();
    EXPECT_FALSE(fixture.contents(fixture.segment)) << "nothing is written on the first tick";
    fixture.tick();
    auto contents = fixture.contents(fixture.segment);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->keystrokes, std::vector<Keystroke> { shortcut(1001, 1) });

    fixture.keystrokeTracker->keystrokes.push_back(shortcut(1003, 2));
    fixture.tick();
    EXPECT_EQ(fixture.contents(fixture.segment)->keystrokes.size(), 1u);
    fixture.tick();
    EXPECT_EQ(fixture.contents(fixture.segment)->keystrokes, (std::vector<Keystroke> { shortcut(1001, 1), shortcut(1003, 2) }));

    // What came after the last flush is written at close, once.
    fixture.keystrokeTracker->keystrokes.push_back(shortcut(1004, 3));
    fixture.recorder->closeInputSidecar();
    EXPECT_FALSE(fixture.recorder->inputSidecars().session().writer);
    fixture.settle();
    contents = fixture.contents(fixture.segment);
    EXPECT_EQ(contents->keystrokes, (std::vector<Keystroke> { shortcut(1001, 1), shortcut(1003, 2), shortcut(1004, 3) }));
    EXPECT_TRUE(contents->segments.empty()) << "without a recorded timing the sidecar ends without one";
    ASSERT_TRUE(contents->header);
    EXPECT_EQ(contents->header->pixelScale, 1);
    EXPECT_FALSE(contents->header->isWindowCapture);
    EXPECT_EQ(contents->header->windowCornerRadius, WindowCornerRadiusProbe::measuredValue());
    const auto& cursor = *fixture.recorder->cursorTracker()->cursorRecording();
    EXPECT_EQ(contents->header->sampleRate, cursor.sampleRate());
    EXPECT_EQ(contents->header->motionReferenceWidth, cursor.motionReferenceSize().width);
    EXPECT_EQ(contents->header->recordingHeight, cursor.recordingSize().height);

    // Later ticks find no open sidecar.
    fixture.tick();
    fixture.tick();
    EXPECT_EQ(fixture.contents(fixture.segment), contents);
}

TEST(ScreenRecorderInputSidecarTests, OnlyASegmentWhoseTimingWasRecordedEndsWithIt)
{
    SidecarFixture fixture;
    auto& session = fixture.recorder->recordingOutputSession();
    // As after a clean finalize of the first segment.
    session.segmentTimings.push_back({ Url::fileUrl("/elsewhere/other.mov"), segmentTiming(1) });
    session.segmentTimings.push_back({ Url::fileUrl(fixture.segment.string()), segmentTiming(5) });
    fixture.keystrokeTracker->keystrokes = { shortcut(1001, 1) };
    const auto second = fixture.startNextSegment();
    // Beginning the next sidecar closed the first one.
    EXPECT_EQ(fixture.recorder->inputSidecars().session().segmentURL, second);
    fixture.keystrokeTracker->keystrokes.push_back(shortcut(1010, 2));
    fixture.recorder->closeInputSidecar();
    fixture.settle();

    const auto first = fixture.contents(fixture.segment);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->segments, std::vector<CursorVideoSegmentTiming> { segmentTiming(5) });
    EXPECT_EQ(first->keystrokes, std::vector<Keystroke> { shortcut(1001, 1) });
    const auto next = fixture.contents(second);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->segments.empty()) << "a segment closed after a failed finalize has no timing";
    EXPECT_EQ(next->keystrokes, std::vector<Keystroke> { shortcut(1010, 2) }) << "each keystroke goes to one sidecar";
}

TEST(ScreenRecorderInputSidecarTests, TwoClosesAreWrittenInOrderEachWithItsOwnWriter)
{
    SidecarFixture fixture;
    fixture.keystrokeTracker->keystrokes = { shortcut(1001, 1) };
    const auto second = fixture.startNextSegment();
    fixture.keystrokeTracker->keystrokes.push_back(shortcut(1002, 2));
    fixture.recorder->closeInputSidecar();
    // Both closes are queued; the second starts only once the first one's file is closed.
    EXPECT_TRUE(fixture.recorder->inputSidecars().session().hasPendingWrites());
    bool firstClosedBeforeSecondWritten = false;
    fixture.recorder->inputSidecars().session().enqueue([&](std::function<void()> done) {
        firstClosedBeforeSecondWritten = fixture.contents(fixture.segment).has_value() && fixture.contents(second).has_value();
        done();
    });
    fixture.settle();
    EXPECT_TRUE(firstClosedBeforeSecondWritten);
    EXPECT_EQ(fixture.contents(fixture.segment)->keystrokes, std::vector<Keystroke> { shortcut(1001, 1) });
    EXPECT_EQ(fixture.contents(second)->keystrokes, std::vector<Keystroke> { shortcut(1002, 2) });
}

TEST(ScreenRecorderInputSidecarTests, TheHeaderFollowsTheFilterAndNoCursorRecordingMeansNoSidecar)
{
    struct Case {
        const char* name;
        std::optional<CaptureContentFilter> filter;
        bool isWindowCapture;
        double pixelScale;
    };
    auto scaledWindow = smallWindowFilter();
    scaledWindow.pointPixelScale = 1.5;
    const std::vector<Case> cases {
        { "no filter", std::nullopt, false, 2 },
        { "a whole window", scaledWindow, true, 1.5 },
        { "a display", smallDisplayFilter(), false, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecorderStartFixture fixture;
        fixture.makeRecorder();
        auto& recorder = *fixture.recorder;
        recorder.captureTarget().setContentFilter(testCase.filter);
        std::filesystem::create_directories(fixture.recordingsFolder());
        const auto movie = fixture.recordingsFolder() / "Recording_test.mov";

        recorder.beginInputSidecar(movie);
        EXPECT_FALSE(recorder.inputSidecars().session().writer) << "no cursor recording, no sidecar";
        recorder.closeInputSidecar();

        recorder.cursorTracker()->startTracking({ 0, 0, 320, 240 }, std::nullopt, Size { 640, 480 }, 240.0, 60);
        recorder.beginInputSidecar(movie);
        ASSERT_TRUE(recorder.inputSidecars().session().writer);
        fixture.keystrokeTracker->keystrokes = { shortcut(1001, 1) };
        recorder.closeInputSidecar();
        bool done = false;
        recorder.inputSidecars().whenWritesComplete([&] { done = true; });
        ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return done; }, 30));
        recorder.cursorTracker()->stopSampling();
        recorder.cursorTracker()->finishTracking({});

        const auto contents = RecordingInputSidecar::decode(readFile(sidecarURL(movie)));
        ASSERT_TRUE(contents && contents->header);
        EXPECT_EQ(contents->header->isWindowCapture, testCase.isWindowCapture);
        EXPECT_EQ(contents->header->pixelScale, testCase.pixelScale);
        EXPECT_EQ(contents->header->motionReferenceWidth, 640);
        EXPECT_EQ(contents->header->referenceDisplayHeight, 240.0);
    }
}

TEST(ScreenRecorderInputSidecarTests, MergingJoinsCompleteSidecarsAndIgnoresMissingOnes)
{
    RecorderStartFixture fixture;
    fixture.makeRecorder();
    auto& recorder = *fixture.recorder;
    const RecordingInputSidecar::Header header { .sampleRate = 60, .recordingWidth = 320, .recordingHeight = 240, .pixelScale = 1 };
    const auto writeSidecar = [&](const std::filesystem::path& movie, double first) {
        RecordingInputSidecarWriter writer(sidecarURL(movie), header);
        writer.append({ shortcut(first, 1), segmentTiming(first) });
        writer.close();
    };
    const auto folder = fixture.recordingsFolder();
    std::filesystem::create_directories(folder);
    const std::vector<std::filesystem::path> segments { folder / "Recording_a.mov", folder / "Recording_b.mov" };
    writeSidecar(segments[0], 10);
    writeSidecar(segments[1], 20);

    const auto merge = [&](const std::vector<std::filesystem::path>& sources, const std::filesystem::path& into) {
        bool done = false;
        recorder.inputSidecars().merge(sources, into, [&] { done = true; });
        ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return done; }, 30));
    };
    const auto merged = folder / "Recording_Merged_x.mov";
    merge(segments, merged);
    const auto contents = RecordingInputSidecar::decode(readFile(sidecarURL(merged)));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->segments, (std::vector<CursorVideoSegmentTiming> { segmentTiming(10), segmentTiming(20) }));
    EXPECT_EQ(contents->keystrokes, (std::vector<Keystroke> { shortcut(10, 1), shortcut(20, 1) }));

    // A segment without its sidecar: no joined sidecar, and no failure.
    const auto unmerged = folder / "Recording_Merged_y.mov";
    merge({ segments[0], folder / "Recording_missing.mov" }, unmerged);
    EXPECT_FALSE(std::filesystem::exists(sidecarURL(unmerged)));
    // A corrupt one: the same.
    writeFile(sidecarURL(segments[1]), "not json\n");
    merge(segments, unmerged);
    EXPECT_FALSE(std::filesystem::exists(sidecarURL(unmerged)));
}

}
}
