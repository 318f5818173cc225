#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorZoomSpanTimingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

using Times = std::vector<std::pair<double, double>>;

struct TimingEditor {
    AutoZoomHarness harness;

    EditorViewModel& open(std::vector<ZoomSpan> spans, std::vector<Clip> clips = { clipOver(0, 10) })
    {
        return openWithZoomSpans(harness, std::move(spans), std::move(clips));
    }
};

ZoomSpan manualSpan(double start, double end)
{
    return zoomSpan(start, end, ZoomMode::manual);
}

std::vector<ZoomSpan> manualSpans(const Times& times)
{
    std::vector<ZoomSpan> spans;
    for (const auto& [start, end] : times)
        spans.push_back(manualSpan(start, end));
    return spans;
}

}

TEST(EditorZoomSpanTiming, MovesKeepTheLengthInsideTheIntervalAndBetweenNeighbours)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        Times spans;
        std::size_t moved;
        double to;
        Times expected;
    };
    const std::vector<Case> cases = {
        { "past the interval's end", { clipOver(0, 10) }, { { 2, 4 } }, 0, 9.5, { { 8, 10 } } },
        { "before the interval's start", { clipOver(0, 10) }, { { 2, 4 } }, 0, -1, { { 0, 2 } } },
        { "NaN goes to the interval's start", { clipOver(0, 10) }, { { 2, 4 } }, 0, notANumber, { { 0, 2 } } },
        { "in no kept interval", { clipOver(0, 10) }, { { 12, 14 } }, 0, 11, { { 0, 2 } } },
        { "into the next interval", { clipOver(0, 5), clipOver(6, 10) }, { { 1, 3 } }, 0, 7, { { 7, 9 } } },
        { "past the following span", { clipOver(0, 10) }, { { 1, 3 }, { 6, 8 } }, 0, 5, { { 4, 6 }, { 6, 8 } } },
        { "before the preceding span", { clipOver(0, 10) }, { { 1, 3 }, { 6, 8 } }, 1, 2, { { 1, 3 }, { 3, 5 } } },
        { "onto the follower across a cut", { clipOver(0, 4.6), clipOver(4.8, 10) }, { { 2.5, 4.5 }, { 5, 7 } }, 0, 4.9,
            { { 2.5, 4.5 }, { 5, 7 } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TimingEditor fixture;
        auto& editor = fixture.open(manualSpans(testCase.spans), testCase.clips);

        editor.zoom().moveZoomSpan(editor.project->zoomSpans[testCase.moved].id, testCase.to);

        EXPECT_EQ(timesOf(editor.project->zoomSpans), testCase.expected);
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(EditorZoomSpanTiming, ResizesStayWithinTheIntervalAndNeighboursAndRefuseTooShortSpans)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        Times spans;
        std::size_t resized;
        std::optional<double> start;
        std::optional<double> end;
        Times expected;
    };
    const std::vector<Case> cases = {
        { "start before the preceding end", { clipOver(0, 10) }, { { 1, 3 }, { 4, 6 } }, 1, 2, std::nullopt, { { 1, 3 }, { 3, 6 } } },
        { "end past the interval", { clipOver(0, 10) }, { { 4, 6 } }, 0, std::nullopt, 12, { { 4, 10 } } },
        { "end past the following start", { clipOver(0, 10) }, { { 1, 3 }, { 4, 6 } }, 0, std::nullopt, 5, { { 1, 4 }, { 4, 6 } } },
        { "both bounds", { clipOver(0, 10) }, { { 4, 6 } }, 0, 3, 7, { { 3, 7 } } },
        { "NaN bounds take the interval", { clipOver(0, 10) }, { { 4, 6 } }, 0, notANumber, notANumber, { { 0, 10 } } },
        { "not across a cut", { clipOver(0, 5), clipOver(6, 10) }, { { 6, 8 } }, 0, 1, std::nullopt, { { 6, 8 } } },
        { "below the shortest", { clipOver(0, 10) }, { { 4, 6 } }, 0, std::nullopt, 4.19, { { 4, 6 } } },
        { "the shortest", { clipOver(0, 10) }, { { 4, 6 } }, 0, 5.5, std::nullopt, { { 5.5, 6 } } },
        { "midpoint in no kept interval", { clipOver(0, 10) }, { { 12, 14 } }, 0, 11, std::nullopt, { { 12, 14 } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TimingEditor fixture;
        auto& editor = fixture.open(manualSpans(testCase.spans), testCase.clips);

        editor.zoom().updateZoomSpan(editor.project->zoomSpans[testCase.resized].id, testCase.start, testCase.end);

        EXPECT_EQ(timesOf(editor.project->zoomSpans), testCase.expected);
        EXPECT_FALSE(editor.canUndo());
    }
}

TEST(EditorZoomSpanTiming, AMovedManualSpanKeepsItsTimestampedData)
{
    TimingEditor fixture;
    ZoomSpan span = manualSpan(2, 4);
    span.cameraKeyframes = std::vector<CameraKeyframe> { { 2.5, 0.3, 0.3, 2 } };
    span.clickTargets = std::vector<ClickTarget> { { .timestamp = 3 } };
    auto& editor = fixture.open({ span });

    editor.zoom().moveZoomSpan(span.id, 6);

    ZoomSpan expected = span;
    expected.startTime = 6;
    expected.endTime = 8;
    EXPECT_EQ(editor.project->zoomSpans, std::vector { expected });
}

TEST(EditorZoomSpanTiming, AMovedAutomaticSpanTakesItsNewTimes)
{
    TimingEditor fixture;
    const ZoomSpan span = generatedFollowSpan(2, 4);
    auto& editor = fixture.open({ span });

    editor.zoom().moveZoomSpan(span.id, 6);

    const ZoomSpan& moved = editor.project->zoomSpans[0];
    EXPECT_EQ(timesOf({ moved }), (Times { { 6, 8 } }));
    EXPECT_EQ(moved.id, span.id);
    ASSERT_TRUE(moved.followPathSamples && !moved.followPathSamples->empty());
    EXPECT_GE(moved.followPathSamples->front().timestamp, 6);
    EXPECT_LE(moved.followPathSamples->back().timestamp, 8);
}

TEST(EditorZoomSpanTiming, ACutNeedsALongEnoughSpanAndRoomFromEitherEnd)
{
    struct Case {
        const char* name;
        Times spans;
        bool byID;
        double at;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        { "too short a span", { { 1, 1.39 } }, false, 1.2, std::nullopt },
        { "too near the start", { { 4, 5 } }, false, 4.1, std::nullopt },
        { "just far enough from the start", { { 4, 5 } }, false, 4.2, 0 },
        { "just far enough from the end", { { 4, 5 } }, false, 4.8, 0 },
        { "too near the end", { { 4, 5 } }, false, 4.81, std::nullopt },
        { "where two touching spans meet", { { 2, 4 }, { 4, 6 } }, false, 4, std::nullopt },
        { "in the second span", { { 2, 4 }, { 4, 6 } }, false, 5, 1 },
        { "the id's span only", { { 2, 4 }, { 4, 6 } }, true, 5, std::nullopt },
        { "outside every span", { { 2, 4 } }, false, 8, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TimingEditor fixture;
        auto& editor = fixture.open(manualSpans(testCase.spans));
        const std::optional<Uuid> id = testCase.byID ? std::optional(editor.project->zoomSpans[0].id) : std::nullopt;

        EXPECT_EQ(editor.zoom().zoomSpanIndexForSplit(id, testCase.at), testCase.expected);
    }
}

TEST(EditorZoomSpanTiming, ASplitSelectsTheRightHalfEndsSplitModeAndUndoes)
{
    TimingEditor fixture;
    ZoomSpan span = manualSpan(4, 8);
    span.manualCenter = Point { 0.2, 0.7 };
    span.cameraKeyframes = std::vector<CameraKeyframe> { { 5, 0.3, 0.3, 2 } };
    const ZoomSpan other = manualSpan(1, 2);
    // Display time runs twice as fast as source time in this clip.
    auto& editor = fixture.open({ other, span }, { clipOver(0, 10, 2) });
    editor.zoom().selectedZoomSpanId().set(other.id);
    editor.timeline().isSplitModeEnabled().set(true);

    EXPECT_FALSE(editor.zoom().splitZoomSpan(span.id, 0.75));
    EXPECT_TRUE(*editor.timeline().isSplitModeEnabled());
    ASSERT_TRUE(editor.zoom().splitZoomSpan(span.id, 3));

    const auto& spans = editor.project->zoomSpans;
    ASSERT_EQ(timesOf(spans), (Times { { 1, 2 }, { 4, 6 }, { 6, 8 } }));
    for (const auto& half : { spans[1], spans[2] }) {
        EXPECT_NE(half.id, span.id);
        EXPECT_EQ(half.manualCenter, span.manualCenter);
        EXPECT_EQ(half.cameraKeyframes, span.cameraKeyframes);
    }
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), spans[2].id);
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_EQ(editor.undoActionName(), "Split");
    const auto afterSplit = spans;

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->zoomSpans, (std::vector { other, span }));
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), other.id);
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->zoomSpans, afterSplit);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), afterSplit[2].id);
}

TEST(EditorZoomSpanTiming, ADragRecordsOneStepThatRestoresTheSpansFromBeforeIt)
{
    TimingEditor fixture;
    const ZoomSpan span = manualSpan(2, 4);
    auto& editor = fixture.open({ span });

    editor.zoom().registerUndoForZoomSpansChange("Move Zoom");
    editor.zoom().moveZoomSpan(span.id, 3);
    editor.zoom().moveZoomSpan(span.id, 5);
    editor.zoom().updateZoomSpan(span.id, std::nullopt, 8);
    ASSERT_TRUE(editor.performUndo());

    EXPECT_EQ(editor.project->zoomSpans, std::vector { span });
    EXPECT_FALSE(editor.canUndo());
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(timesOf(editor.project->zoomSpans), (Times { { 5, 8 } }));
}

}
