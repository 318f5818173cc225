#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"
#include "app/editor/annotations/lane/tests/AnnotationLaneTestSupport.h"

#include <limits>

using namespace kestrovane;

namespace {

using Kind = VideoAnnotationSnapKind;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

ZoomSpan zoomSpan(double start, double end)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    return span;
}

VideoAnnotationClickMarker marker(double time)
{
    return { 0, time, { 0.5, 0.5 } };
}

struct Inputs {
    std::optional<double> playhead;
    std::vector<Clip> clips;
    std::vector<ZoomSpan> zoomSpans;
    std::vector<VideoAnnotationClickMarker> markers;
    std::vector<Annotation> annotations;
    std::vector<double> captionEdges;
    std::unordered_set<Uuid> excluding;
};

std::vector<VideoAnnotationSnapTarget> targetsOf(const Inputs& inputs)
{
    return VideoAnnotationSnapping::targets(inputs.playhead, inputs.clips, inputs.zoomSpans, inputs.markers, inputs.annotations, inputs.captionEdges, inputs.excluding);
}

}

TEST(VideoAnnotationSnapping, NearTargetsMergeByPriority)
{
    struct Case {
        const char* name;
        Inputs inputs;
        std::vector<VideoAnnotationSnapTarget> expected;
    };
    const Case cases[] = {
        { "playhead over clip edge", { .playhead = 5.0, .clips = { testClip(0, 5.0002) } }, { { 0, Kind::clipEdge }, { 5.0, Kind::playhead } } },
        { "click over zoom edge", { .clips = { testClip(0, 20) }, .zoomSpans = { zoomSpan(5.0003, 8) }, .markers = { marker(5.0) } },
            { { 0, Kind::clipEdge }, { 5.0, Kind::click }, { 8, Kind::zoomEdge }, { 20, Kind::clipEdge } } },
        { "equal priority keeps the earlier", { .clips = identityClips(), .annotations = { laneAnnotation(5.0004, 6) }, .captionEdges = { 5.0 } },
            { { 0, Kind::clipEdge }, { 5.0, Kind::caption }, { 6, Kind::annotation }, { 1000, Kind::clipEdge } } },
        { "a chain follows the replacements", { .clips = { testClip(0, 1.0), testClip(2, 3) }, .zoomSpans = { zoomSpan(2.0004, 2.5) }, .markers = { marker(1.0008) } },
            { { 0, Kind::clipEdge }, { 1.0008, Kind::click }, { 1.5, Kind::zoomEdge }, { 2.0, Kind::clipEdge } } },
        { "far enough apart", { .markers = { marker(1.0), marker(1.001) }, .captionEdges = { notANumber } },
            { { 1.0, Kind::click }, { 1.001, Kind::click } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto targets = targetsOf(testCase.inputs);
        ASSERT_EQ(targets.size(), testCase.expected.size());
        for (std::size_t index = 0; index < targets.size(); ++index) {
            EXPECT_NEAR(targets[index].time, testCase.expected[index].time, 1e-12);
            EXPECT_EQ(targets[index].kind, testCase.expected[index].kind);
        }
    }
}

TEST(VideoAnnotationSnapping, ZoomEdgesCountOnlyWhereAClipKeepsThem)
{
    Inputs inputs { .clips = { testClip(0, 10), testClip(20, 30, 2) }, .zoomSpans = { zoomSpan(12, 25), zoomSpan(30, 40) } };
    auto targets = targetsOf(inputs);
    std::vector<double> zoomEdges;
    for (const auto& target : targets) {
        if (target.kind == Kind::zoomEdge)
            zoomEdges.push_back(target.time);
    }
    // 25 lies 2.5 s into the second clip; 30 is its very end, which merges with the clip edge at 15.
    EXPECT_EQ(zoomEdges, (std::vector<double> { 12.5, 15 }));
}

TEST(VideoAnnotationSnapping, ChipEdgesLeaveOutTheDraggedAnnotations)
{
    Annotation dragged = laneAnnotation(2, 3);
    Annotation other = laneAnnotation(6, 7);
    Inputs inputs { .annotations = { dragged, other }, .excluding = { dragged.id } };
    auto targets = targetsOf(inputs);
    // Without clips no annotation has a display range.
    EXPECT_TRUE(targets.empty());
    inputs.clips = identityClips();
    targets = targetsOf(inputs);
    std::vector<double> chipEdges;
    for (const auto& target : targets) {
        if (target.kind == Kind::annotation)
            chipEdges.push_back(target.time);
    }
    EXPECT_EQ(chipEdges, (std::vector<double> { 6, 7 }));
}

TEST(VideoAnnotationSnapping, ClickMarkersAcceptASmallMarginAroundTheCrop)
{
    const std::vector<Clip> clips { testClip(0, 10), testClip(20, 30, 2) };
    struct Case {
        const char* name;
        ClickEvent click;
        std::optional<Rect> crop;
        std::optional<VideoAnnotationClickMarker> expected;
    };
    const Case cases[] = {
        { "inside", { 4, 0.3, 0.6 }, std::nullopt, VideoAnnotationClickMarker { 0, 4, { 0.3, 0.6 } } },
        { "just outside, clamped", { 4, 1.004, 0.5 }, std::nullopt, VideoAnnotationClickMarker { 0, 4, { 1.0, 0.5 } } },
        { "too far outside", { 4, 1.006, 0.5 }, std::nullopt, std::nullopt },
        { "second clip at its speed", { 24, 0.5, 0.5 }, std::nullopt, VideoAnnotationClickMarker { 0, 12, { 0.5, 0.5 } } },
        { "at a clip's end", { 10, 0.5, 0.5 }, std::nullopt, std::nullopt },
        { "trimmed away", { 15, 0.5, 0.5 }, std::nullopt, std::nullopt },
        { "outside the crop", { 4, 0.1, 0.5 }, Rect { 0.25, 0.25, 0.5, 0.5 }, std::nullopt },
        { "clamped into the crop", { 4, 0.248, 0.753 }, Rect { 0.25, 0.25, 0.5, 0.5 }, VideoAnnotationClickMarker { 0, 4, { 0.25, 0.75 } } },
        { "not a number", { 4, notANumber, 0.5 }, std::nullopt, std::nullopt },
        { "time not finite", { std::numeric_limits<double>::infinity(), 0.5, 0.5 }, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto markers = VideoAnnotationSnapping::clickMarkers({ testCase.click }, clips, testCase.crop);
        ASSERT_EQ(markers.size(), testCase.expected ? 1u : 0u);
        if (testCase.expected) {
            EXPECT_EQ(markers[0], *testCase.expected);
        }
    }
}

TEST(VideoAnnotationSnapping, ClickMarkersAreOrderedByDisplayTimeAndKeepTheirIndex)
{
    // The second clip plays earlier media after the first.
    const std::vector<Clip> clips { testClip(10, 20), testClip(0, 5) };
    std::vector<ClickEvent> clicks { { 2, 0.5, 0.5 }, { 12, 0.5, 0.5 }, { 30, 0.5, 0.5 } };
    auto markers = VideoAnnotationSnapping::clickMarkers(clicks, clips, std::nullopt);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].id, 1);
    EXPECT_EQ(markers[0].displayTime, 2);
    EXPECT_EQ(markers[1].id, 0);
    EXPECT_EQ(markers[1].displayTime, 12);
    EXPECT_TRUE(VideoAnnotationSnapping::clickMarkers(clicks, {}, std::nullopt).empty());
}

TEST(VideoAnnotationSnapping, ArrowsPointAtAClickFromTheRoomierSide)
{
    struct Case {
        const char* name;
        Point point;
        std::optional<Rect> within;
        Point tip;
        Point tail;
    };
    const Case cases[] = {
        { "centre", { 0.5, 0.5 }, std::nullopt, { 0.49, 0.49 }, { 0.40, 0.37 } },
        { "near the top-left corner", { 0.05, 0.05 }, std::nullopt, { 0.06, 0.06 }, { 0.15, 0.18 } },
        { "outside, held to the edge", { -1, 2 }, std::nullopt, { 0.01, 0.99 }, { 0.10, 0.87 } },
        { "inside a crop", { 0.5, 0.5 }, Rect { 0.25, 0.25, 0.5, 0.5 }, { 0.495, 0.495 }, { 0.45, 0.435 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto endpoints = VideoAnnotationSnapping::arrowEndpoints(testCase.point, testCase.within);
        EXPECT_NEAR(endpoints.tip.x, testCase.tip.x, 1e-12);
        EXPECT_NEAR(endpoints.tip.y, testCase.tip.y, 1e-12);
        EXPECT_NEAR(endpoints.tail.x, testCase.tail.x, 1e-12);
        EXPECT_NEAR(endpoints.tail.y, testCase.tail.y, 1e-12);
    }
}
