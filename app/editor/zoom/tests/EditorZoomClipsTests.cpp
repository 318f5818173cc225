#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/zoom/ZoomSpanEditing.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorZoomClipsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Interval = EditorZoom::SourceInterval;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct ClipsEditor {
    AutoZoomHarness harness;

    EditorViewModel& open(std::vector<Clip> clips, std::vector<ZoomSpan> spans = {})
    {
        return openWithZoomSpans(harness, std::move(spans), std::move(clips));
    }
};

}

TEST(EditorZoomClips, ValidSourceIntervalsAreAscendingAndMergedWhereClipsMeet)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<Interval> expected;
    };
    const std::vector<Case> cases = {
        { "touching", { clipOver(0, 5), clipOver(5, 9) }, { { 0, 9 } } },
        { "apart", { clipOver(0, 5), clipOver(6, 9) }, { { 0, 5 }, { 6, 9 } } },
        { "out of order", { clipOver(6, 9), clipOver(0, 5) }, { { 0, 5 }, { 6, 9 } } },
        { "a later clip inside never shortens", { clipOver(0, 5), clipOver(3, 4) }, { { 0, 5 } } },
        { "no clips", {}, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipsEditor fixture;
        auto& editor = fixture.open(testCase.clips);
        EXPECT_EQ(editor.zoom().validSourceIntervals(), testCase.expected);
    }
}

TEST(EditorZoomClips, TimesFindTheirIntervalAndClip)
{
    ClipsEditor fixture;
    const Clip first = clipOver(0, 5);
    const Clip second = clipOver(5, 9);
    const Clip apart = clipOver(10, 12);
    auto& editor = fixture.open({ first, second, apart });

    struct Case {
        double time;
        std::optional<Interval> interval;
        std::optional<Uuid> clip;
    };
    const Case cases[] = {
        { 2, Interval { 0, 9 }, first.id },
        { 5, Interval { 0, 9 }, second.id },
        { 9, Interval { 0, 9 }, second.id },
        { 9.5, std::nullopt, std::nullopt },
        { 12, Interval { 10, 12 }, apart.id },
        { 12.5, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        EXPECT_EQ(editor.zoom().intervalContaining(testCase.time), testCase.interval);
        const auto clip = editor.zoom().clipContaining(testCase.time);
        EXPECT_EQ(clip ? std::optional(clip->id) : std::nullopt, testCase.clip);
    }
}

TEST(EditorZoomClips, PruningCutsEachSpanToTheRangeItOverlapsMost)
{
    struct Case {
        const char* name;
        double start;
        double end;
        std::optional<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        { "equal overlaps go to the earlier range", 4, 7, std::pair(4.0, 5.0) },
        { "the larger overlap wins", 4.9, 7, std::pair(6.0, 7.0) },
        { "inside one range stays", 1, 3, std::pair(1.0, 3.0) },
        { "an overlap of exactly 0.2 s stays", 0, 0.2, std::pair(0.0, 0.2) },
        { "an overlap of 0.19 s is dropped", 0, 0.19, std::nullopt },
        { "between the ranges is dropped", 5.2, 5.8, std::nullopt },
        { "after the ranges is dropped", 10, 12, std::nullopt },
        { "unbounded is cut to the longest range", -infinity, infinity, std::pair(0.0, 5.0) },
        { "a start that is not a number takes the range's", notANumber, 3, std::pair(0.0, 3.0) },
        { "an end that is not a number takes the range's", 1, notANumber, std::pair(1.0, 5.0) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipsEditor fixture;
        ZoomSpan span = zoomSpan(testCase.start, testCase.end, ZoomMode::manual, 2.5);
        span.manualCenter = Point { 0.3, 0.6 };
        auto& editor = fixture.open({ clipOver(0, 5), clipOver(6, 9) }, { span, zoomSpan(1, 2, ZoomMode::manual) });
        editor.zoom().selectedZoomSpanId().set(span.id);

        editor.zoom().pruneZoomSpansToClips();

        const auto& spans = editor.project->zoomSpans;
        if (!testCase.expected) {
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), std::nullopt);
            continue;
        }
        ASSERT_EQ(spans.size(), 2u);
        ZoomSpan cut = span;
        cut.startTime = testCase.expected->first;
        cut.endTime = testCase.expected->second;
        // A manual span keeps its level, mode and centre.
        EXPECT_EQ(spans[0], cut);
        EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), span.id);
        EXPECT_TRUE(editor.project->autoZoomEnabled);
    }
}

TEST(EditorZoomClips, AutomaticSpansAreNormalisedOnEveryPruning)
{
    ClipsEditor fixture;
    ZoomSpan uncut = zoomSpan(1, 3);
    uncut.cameraKeyframes = std::vector<CameraKeyframe> { { 0.5, 0.2, 0.2, 2 }, { 2, 0.4, 0.4, 2 }, { 3.5, 0.9, 0.9, 2 } };
    ZoomSpan cut = zoomSpan(4, 5.5);
    cut.cameraKeyframes = std::vector<CameraKeyframe> { { 4, 0.3, 0.3, 2 }, { 5.5, 0.7, 0.7, 2 } };
    auto& editor = fixture.open({ clipOver(0, 5), clipOver(6, 9) }, { uncut, cut });
    const CursorRecording& recording = *editor.project->cursorRecording;
    const double assist = editor.project->zoomAssistAmount;

    editor.zoom().pruneZoomSpansToClips();

    ZoomSpan cutTimes = cut;
    cutTimes.endTime = 5;
    const std::vector<ZoomSpan> expected {
        ZoomSpanEditing::normalizedAutoSpan(uncut, uncut, 2, assist, &recording),
        ZoomSpanEditing::normalizedAutoSpan(cutTimes, cut, 2, assist, &recording),
    };
    EXPECT_EQ(editor.project->zoomSpans, expected);
    EXPECT_NE(editor.project->zoomSpans[0], uncut);
}

TEST(EditorZoomClips, WithNoClipsEverySpanGoesAndAutomaticZoomTurnsOff)
{
    ClipsEditor fixture;
    auto& editor = fixture.open({}, { zoomSpan(1, 3), zoomSpan(4, 6, ZoomMode::manual) });
    ASSERT_TRUE(editor.project->autoZoomEnabled);

    editor.zoom().pruneZoomSpansToClips();

    EXPECT_TRUE(editor.project->zoomSpans.empty());
    EXPECT_FALSE(editor.project->autoZoomEnabled);
    EXPECT_TRUE(*editor.saving().needsSave());
}

TEST(EditorZoomClips, DeletingAClipPrunesTheSpansOverIt)
{
    ClipsEditor fixture;
    const Clip kept = clipOver(0, 5);
    const Clip deleted = clipOver(5, 9);
    auto& editor = fixture.open({ kept, deleted }, { zoomSpan(1, 3, ZoomMode::manual), zoomSpan(6, 8, ZoomMode::manual) });
    editor.timeline().selectClip(deleted.id);

    editor.timeline().deleteSelectedClip();

    ASSERT_EQ(editor.project->zoomSpans.size(), 1u);
    EXPECT_EQ(editor.project->zoomSpans[0].startTime, 1);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans.size(), 2u);
}

TEST(EditorZoomClips, TheZoomTransformIsTheCameraAtThePlayhead)
{
    struct Case {
        const char* name;
        std::vector<ZoomSpan> spans;
        ZoomTransform expected;
    };
    const auto manualAt = [](double level, Point center) {
        ZoomSpan span = zoomSpan(2, 8, ZoomMode::manual, level);
        span.manualCenter = center;
        return span;
    };
    const std::vector<Case> cases = {
        { "no spans", {}, ZoomTransform::identity() },
        { "no span at the playhead", { manualAt(2, { 0, 1 }) }, ZoomTransform::identity() },
        { "scale 2 at a corner", { manualAt(2, { 0, 1 }) }, { 2, -0.5, 0.5 } },
        { "scale 4 at the centre", { manualAt(4, { 0.5, 0.5 }) }, { 4, 0, 0 } },
        { "barely zoomed", { manualAt(1.0000005, { 0, 0 }) }, ZoomTransform::identity() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipsEditor fixture;
        auto& editor = fixture.open({ clipOver(0, 12) }, testCase.spans);
        editor.playback().currentTime().set(std::string_view(testCase.name) == "no span at the playhead" ? 11.5 : 5.0);

        const ZoomTransform transform = editor.zoom().currentZoomTransform();

        EXPECT_NEAR(transform.scale, testCase.expected.scale, 1e-9);
        EXPECT_NEAR(transform.offsetX, testCase.expected.offsetX, 1e-9);
        EXPECT_NEAR(transform.offsetY, testCase.expected.offsetY, 1e-9);
    }
}

}
