#include "app/editor/tests/EditorTestSupport.h"
#include "app/ui/editor/timeline/ZoomPressTracker.h"
#include "app/ui/editor/timeline/ZoomTrackHitIndex.h"
#include "app/ui/editor/timeline/ZoomTrackLayout.h"
#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::ZoomTrackLogicTests {

using namespace kestrovane::test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

ZoomSpan span(double start, double end, double level = 2)
{
    ZoomSpan made;
    made.id = Uuid::random();
    made.startTime = start;
    made.endTime = end;
    made.zoomLevel = level;
    return made;
}

// The clips laid end to end in composition time.
std::vector<Clip> laidOut(std::vector<Clip> clips)
{
    double start = 0;
    for (auto& clip : clips) {
        clip.startTime = start;
        start += clip.sourceEnd - clip.sourceStart;
        clip.endTime = start;
    }
    return clips;
}

RenderedZoomSpan rendered(double x, double width, Uuid id = Uuid::random())
{
    RenderedZoomSpan made;
    made.id = id;
    made.x = x;
    made.width = width;
    return made;
}

TEST(ZoomTrackLayout, SpansLieAtTheirDisplayTimesInProjectOrderNeverNarrowerThanTheMinimum)
{
    const auto clips = laidOut({ clipOver(0, 10), clipOver(20, 30, 2) });
    const std::vector<ZoomSpan> spans { span(22, 26, 3), span(2, 4), span(5, 5.1), span(8, 6), span(nan, 4) };
    const auto laid = ZoomTrackLayout::renderedSpans(spans, clips, 10);
    ASSERT_EQ(laid.size(), 5u);
    // The second clip runs at twice the speed: 22 s of source lies at 11 s of display.
    EXPECT_EQ(laid[0].id, spans[0].id);
    EXPECT_DOUBLE_EQ(laid[0].displayStart, 11);
    EXPECT_DOUBLE_EQ(laid[0].displayEnd, 13);
    EXPECT_DOUBLE_EQ(laid[0].duration, 4);
    EXPECT_DOUBLE_EQ(laid[0].zoomLevel, 3);
    EXPECT_DOUBLE_EQ(laid[0].x, 110);
    EXPECT_DOUBLE_EQ(laid[0].width, 20);
    EXPECT_DOUBLE_EQ(laid[1].x, 20);
    EXPECT_DOUBLE_EQ(laid[1].width, 20);
    // One point of display, a reversed span and one that is no number: the minimum width.
    EXPECT_DOUBLE_EQ(laid[2].width, 6);
    EXPECT_DOUBLE_EQ(laid[3].width, 6);
    EXPECT_DOUBLE_EQ(laid[4].width, 6);
    EXPECT_TRUE(std::isfinite(laid[4].x));

    for (const double scale : { 0.0, -5.0, nan, infinity }) {
        SCOPED_TRACE(scale);
        for (const auto& item : ZoomTrackLayout::renderedSpans(spans, clips, scale)) {
            EXPECT_DOUBLE_EQ(item.x, 0);
            EXPECT_DOUBLE_EQ(item.width, 6);
        }
    }
}

TEST(ZoomTrackLayout, ThePreviewFillsTheFreeStretchUnderThePointer)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        std::vector<ZoomSpan> spans;
        double pixelsPerSecond;
        std::optional<double> x;
        std::optional<ZoomAddPreview> expected;
    };
    const auto oneClip = laidOut({ clipOver(10, 30) });
    const std::vector<Case> cases {
        { "no spans: two seconds centred on the pointer", oneClip, {}, 10, 50, ZoomAddPreview { 14, 16, 40, 20 } },
        { "half a second after the clip's start", oneClip, {}, 10, 5, ZoomAddPreview { 10, 12, 0, 20 } },
        { "a stretch of 1.5 s filled exactly", oneClip, { span(12, 15), span(16.5, 19) }, 10, 56, ZoomAddPreview { 15, 16.5, 50, 15 } },
        { "a stretch of 0.19 s", oneClip, { span(12, 15), span(15.19, 19) }, 10, 51, std::nullopt },
        { "the pointer exactly at a span's end", oneClip, { span(12, 15) }, 10, 50, ZoomAddPreview { 15, 17, 50, 20 } },
        { "the pointer inside a span", oneClip, { span(12, 15) }, 10, 30, std::nullopt },
        { "the last clip's very end", oneClip, {}, 10, 200, ZoomAddPreview { 28, 30, 180, 20 } },
        { "a clip at speed 2", laidOut({ clipOver(0, 20, 2) }), {}, 10, 50, ZoomAddPreview { 9, 11, 45, 10 } },
        { "a clip with no length", laidOut({ clipOver(5, 5), clipOver(5, 5) }), {}, 10, 0, std::nullopt },
        { "no pointer", oneClip, {}, 10, std::nullopt, std::nullopt },
        { "no scale", oneClip, {}, 0, 50, std::nullopt },
        { "a scale that is no number", oneClip, {}, nan, 50, std::nullopt },
        { "a pointer that is no number", oneClip, {}, 10, nan, std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto got = ZoomTrackLayout::preview(test.x, test.spans, test.clips, test.pixelsPerSecond);
        ASSERT_EQ(got.has_value(), test.expected.has_value());
        if (!got)
            continue;
        EXPECT_NEAR(got->startTime, test.expected->startTime, 1e-9);
        EXPECT_NEAR(got->endTime, test.expected->endTime, 1e-9);
        EXPECT_NEAR(got->x, test.expected->x, 1e-9);
        EXPECT_NEAR(got->width, test.expected->width, 1e-9);
    }
}

TEST(ZoomTrackLayout, AGapBeginsAtASpansEndAndEndsAtTheNextStart)
{
    const Clip clip = clipOver(0, 20);
    const std::vector<ZoomSpan> spans { span(8, 12), span(2, 4), span(25, 30) };
    EXPECT_EQ(ZoomTrackLayout::availableGap(4, clip, spans), (ZoomTrackGap { 4, 8 }));
    EXPECT_EQ(ZoomTrackLayout::availableGap(8, clip, spans), (ZoomTrackGap { 4, 8 }));
    EXPECT_EQ(ZoomTrackLayout::availableGap(15, clip, spans), (ZoomTrackGap { 12, 20 }));
    EXPECT_EQ(ZoomTrackLayout::availableGap(1, clip, spans), (ZoomTrackGap { 0, 2 }));
    EXPECT_EQ(ZoomTrackLayout::availableGap(3, clip, spans), std::nullopt);
}

TEST(ZoomTrackLayout, LooksAndTextsFollowTheSpan)
{
    EXPECT_NEAR(ZoomTrackLayout::restFill(1.5), 0.16, 1e-12);
    EXPECT_NEAR(ZoomTrackLayout::restFill(2), 0.184, 1e-12);
    EXPECT_NEAR(ZoomTrackLayout::restFill(4), 0.28, 1e-12);
    EXPECT_NEAR(ZoomTrackLayout::restFill(1), 0.136, 1e-12);
    EXPECT_EQ(ZoomTrackLayout::zoomLevelCaption(2), "2.0x");
    EXPECT_EQ(ZoomTrackLayout::zoomLevelCaption(2.25), "2.2x");
    EXPECT_FALSE(ZoomTrackLayout::showsHandles(47.9));
    EXPECT_TRUE(ZoomTrackLayout::showsHandles(48));
    EXPECT_FALSE(ZoomTrackLayout::showsCaption(60));
    EXPECT_TRUE(ZoomTrackLayout::showsCaption(60.5));

    const Localizer english;
    EXPECT_EQ(ZoomTrackLayout::trackAccessibilityValue(0, english), "No zoom regions");
    EXPECT_EQ(ZoomTrackLayout::trackAccessibilityValue(1, english), "1 zoom region");
    EXPECT_EQ(ZoomTrackLayout::trackAccessibilityValue(2, english), "2 zoom regions");
    RenderedZoomSpan shown = rendered(0, 60);
    shown.displayStart = 6;
    shown.displayEnd = 74.5;
    shown.zoomLevel = 2.5;
    EXPECT_EQ(ZoomTrackLayout::spanAccessibilityValue(shown, false, english), "00:06 to 01:14, 2.5x zoom");
    EXPECT_EQ(ZoomTrackLayout::spanAccessibilityValue(shown, true, english), "00:06 to 01:14, 2.5x zoom, Selected");
    const Localizer german(Localizer::Table { { "%.1fx zoom", "%.1f-fach" }, { "%d zoom regions", "%d Zoombereiche" } });
    EXPECT_EQ(ZoomTrackLayout::spanAccessibilityValue(shown, false, german), "00:06 to 01:14, 2.5-fach");
    EXPECT_EQ(ZoomTrackLayout::trackAccessibilityValue(3, german), "3 Zoombereiche");
    const auto id = *Uuid::fromString("0f9d3c1a-5b7e-4c2d-9a8b-1234567890ab");
    EXPECT_EQ(ZoomTrackLayout::spanAccessibilityIdentifier(id), "zoomTrack_span_0F9D3C1A-5B7E-4C2D-9A8B-1234567890AB");
}

TEST(ZoomTrackLayout, HoverChangesOnlyWhenTheWholePointChanges)
{
    EXPECT_FALSE(ZoomTrackLayout::hoverChanges(std::nullopt, std::nullopt));
    EXPECT_TRUE(ZoomTrackLayout::hoverChanges(std::nullopt, 10.2));
    EXPECT_FALSE(ZoomTrackLayout::hoverChanges(10.2, 10.4));
    EXPECT_TRUE(ZoomTrackLayout::hoverChanges(10.2, 10.6));
    EXPECT_TRUE(ZoomTrackLayout::hoverChanges(10.2, std::nullopt));
    // Halves round away from zero.
    EXPECT_TRUE(ZoomTrackLayout::hoverChanges(10.4, 10.5));
    EXPECT_FALSE(ZoomTrackLayout::hoverChanges(-10.5, -10.6));
}

TEST(ZoomTrackHitIndex, HitsFindTheLatestSpanUnderXAndThePreferredSpanWinsItsEdgeZones)
{
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    struct Case {
        const char* name;
        std::vector<RenderedZoomSpan> spans;
        std::optional<Uuid> preferred;
        double x;
        std::optional<Uuid> expectedSpan;
        ZoomTrackDragKind expectedKind;
    };
    using Kind = ZoomTrackDragKind;
    const std::vector<RenderedZoomSpan> overlapping { rendered(100, 100, a), rendered(50, 100, b) };
    const std::vector<Case> cases {
        { "empty", {}, std::nullopt, 10, std::nullopt, Kind::move },
        { "overlap: the later in the list", overlapping, std::nullopt, 120, b, Kind::move },
        { "overlap: only the earlier reaches", overlapping, std::nullopt, 180, a, Kind::move },
        { "overlap with the earlier preferred", overlapping, a, 120, a, Kind::move },
        { "the preferred span's zone reaches outside it", overlapping, a, 90, a, Kind::resizeStart },
        { "the preferred span's end zone", overlapping, a, 215, a, Kind::resizeEnd },
        { "equal x keep list order", { rendered(10, 50, a), rendered(10, 50, b) }, std::nullopt, 30, b, Kind::move },
        { "the right end is inclusive", { rendered(10, 50, a) }, std::nullopt, 60, a, Kind::resizeEnd },
        { "just past the right end", { rendered(10, 50, a) }, std::nullopt, 60.01, std::nullopt, Kind::move },
        { "a narrow preferred span: the middle resizes the start", { rendered(100, 20, a) }, a, 110, a, Kind::resizeStart },
        { "a narrow preferred span: right of the middle resizes the end", { rendered(100, 20, a) }, a, 111, a, Kind::resizeEnd },
        { "a 6-point span: up to 3 points resize the start", { rendered(100, 6, a) }, std::nullopt, 103, a, Kind::resizeStart },
        { "a 6-point span: the rest resizes the end", { rendered(100, 6, a) }, std::nullopt, 103.5, a, Kind::resizeEnd },
        { "a span 1 point wide", { rendered(100, 1, a) }, std::nullopt, 101, a, Kind::resizeStart },
        { "a wide span's body moves", { rendered(100, 100, a) }, std::nullopt, 150, a, Kind::move },
        { "a wide span's left zone", { rendered(100, 100, a) }, std::nullopt, 116, a, Kind::resizeStart },
        { "a long span behind many short ones", { rendered(0, 1000, c), rendered(10, 5, a), rendered(20, 5, b), rendered(30, 5, d) },
            std::nullopt, 500, c, Kind::move },
        { "a span whose x is no number sorts as 0", { rendered(nan, 30, a), rendered(5, 5, b) }, std::nullopt, 20, a, Kind::resizeEnd },
        { "a preferred id that names no span", { rendered(10, 50, a) }, d, 30, a, Kind::move },
        { "x is no number", { rendered(10, 50, a) }, std::nullopt, nan, std::nullopt, Kind::move },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ZoomTrackHitIndex index;
        index.configure(test.spans, test.preferred, 16, 3);
        const auto hit = index.hitTarget(test.x);
        ASSERT_EQ(hit.has_value(), test.expectedSpan.has_value());
        if (!hit)
            continue;
        EXPECT_EQ(hit->span.id, *test.expectedSpan);
        EXPECT_EQ(hit->kind, test.expectedKind);
    }
}

TEST(ZoomTrackHitIndex, AHugeListAnswersLikeAScan)
{
    std::vector<RenderedZoomSpan> spans;
    for (int index = 0; index < 2000; ++index)
        spans.push_back(rendered((index * 37) % 5000, 6 + (index * 13) % 90));
    ZoomTrackHitIndex index;
    index.configure(spans, std::nullopt, 16, 3);
    for (double x = -5; x < 5100; x += 7.5) {
        std::optional<Uuid> expected;
        for (const auto& item : spans)
            if (item.x <= x && x <= item.x + item.width)
                expected = item.id;
        const auto hit = index.spanHit(x);
        ASSERT_EQ(hit ? std::optional(hit->id) : std::nullopt, expected) << x;
    }
}

// The tracker's callbacks as one line each, in the order they came.
struct Recorder {
    std::vector<std::string> calls;
    ZoomPressTracker::Callbacks callbacks()
    {
        return {
            .onTrackHover = [this](std::optional<double> x) { calls.push_back(x ? "trackHover " + std::to_string(int(*x)) : "trackHover none"); },
            .onSpanHover = [this](std::optional<Uuid> id) { calls.push_back(id ? "spanHover" : "spanHover none"); },
            .onTrackClick = [this](double x) { calls.push_back("trackClick " + std::to_string(int(x))); },
            .onSpanClick = [this](const Uuid&) { calls.push_back("spanClick"); },
            .onSpanBeginDrag = [this](const Uuid&, ZoomTrackDragKind kind) { calls.push_back("begin " + std::to_string(int(kind))); },
            .onSpanDrag = [this](const RenderedZoomSpan& span, ZoomTrackDragKind, double translation) {
                calls.push_back("drag " + std::to_string(int(span.x)) + " " + std::to_string(translation).substr(0, 4));
            },
            .onSpanEndDrag = [this] { calls.push_back("end"); },
            .onDragStateChanged = [this](const Uuid&, bool dragging) { calls.push_back(dragging ? "dragging" : "not dragging"); },
            .setCursor = [this](ZoomTrackCursor cursor) { calls.push_back("cursor " + std::to_string(int(cursor))); },
        };
    }
};

using Calls = std::vector<std::string>;
constexpr ZoomPressTracker::Bounds lane { 500, 32 };

struct TrackerFixture {
    ZoomTrackHitIndex index;
    Recorder recorder;
    ZoomPressTracker tracker { index, recorder.callbacks() };

    TrackerFixture() { index.configure({ rendered(100, 100) }, std::nullopt, 16, 3); }
};

TEST(ZoomPressTracker, AnEmptyLanePressClicksWhileItStaysWithinTheThreshold)
{
    struct Case {
        const char* name;
        std::vector<ZoomPressTracker::Point> moves;
        double pressX;
        Calls expected;
    };
    const std::vector<Case> cases {
        { "no move", {}, 40, { "trackClick 40", "trackHover none" } },
        { "2.9 points away", { { 42.9, 10 } }, 40, { "trackClick 40", "trackHover none" } },
        { "3 points away, then back", { { 40, 13 }, { 40, 10 } }, 40, { "trackHover none" } },
        { "a diagonal 5 points away", { { 43, 14 } }, 40, { "trackHover none" } },
        { "a press left of the lane clamps", {}, -4, { "trackClick 0", "trackHover none" } },
        { "a press right of the lane clamps", {}, 520, { "trackClick 500", "trackHover none" } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TrackerFixture fixture;
        fixture.tracker.press({ test.pressX, 10 });
        for (const auto& point : test.moves)
            fixture.tracker.move(point);
        // No hover is reported during the press.
        fixture.tracker.hover({ 300, 10 }, lane);
        fixture.tracker.release({ 300, 10 }, lane);
        EXPECT_EQ(fixture.recorder.calls, test.expected);
    }
}

TEST(ZoomPressTracker, ASpanPressBecomesADragAtTheThresholdWithTheWholeTranslation)
{
    TrackerFixture fixture;
    fixture.tracker.press({ 150, 10 });
    fixture.tracker.move({ 152, 11 });
    EXPECT_TRUE(fixture.recorder.calls.empty());
    fixture.tracker.move({ 154, 10 });
    fixture.tracker.move({ 170, 30 });
    // The owner moves the span meanwhile; the press keeps the span as it was.
    fixture.index.configure({ rendered(300, 100) }, std::nullopt, 16, 3);
    fixture.tracker.move({ 120, 10 });
    fixture.tracker.release({ 120, 10 }, lane);
    EXPECT_EQ(fixture.recorder.calls, (Calls { "begin 0", "dragging", "cursor 3", "drag 100 4.00", "drag 100 20.0", "drag 100 -30.", "not dragging",
                                          "end", "trackHover 120", "spanHover none", "cursor 0" }));
}

TEST(ZoomPressTracker, AVerticalDragMovesNothingAndAPressThatNeverMovedClicks)
{
    {
        TrackerFixture fixture;
        fixture.tracker.press({ 105, 5 });
        fixture.tracker.move({ 105, 8 });
        fixture.tracker.release({ 105, 8 }, lane);
        EXPECT_EQ(fixture.recorder.calls, (Calls { "begin 1", "dragging", "cursor 1", "drag 100 0.00", "not dragging", "end", "trackHover none",
                                              "spanHover", "cursor 1" }));
    }
    {
        TrackerFixture fixture;
        fixture.tracker.press({ 150, 10 });
        fixture.tracker.move({ 151, 11 });
        fixture.tracker.release({ 151, 11 }, lane);
        EXPECT_EQ(fixture.recorder.calls, (Calls { "spanClick", "trackHover none", "spanHover", "cursor 2" }));
    }
}

TEST(ZoomPressTracker, ALostGrabEndsADragOnceAndDropsAClick)
{
    {
        TrackerFixture fixture;
        fixture.tracker.press({ 150, 10 });
        fixture.tracker.move({ 160, 10 });
        fixture.tracker.grabLost();
        fixture.tracker.grabLost();
        fixture.tracker.release({ 160, 10 }, lane);
        EXPECT_EQ(fixture.recorder.calls, (Calls { "begin 0", "dragging", "cursor 3", "drag 100 10.0", "not dragging", "end", "cursor 0" }));
    }
    {
        TrackerFixture fixture;
        fixture.tracker.press({ 150, 10 });
        fixture.tracker.move({ 151, 10 });
        fixture.tracker.grabLost();
        fixture.tracker.press({ 40, 10 });
        fixture.tracker.grabLost();
        EXPECT_EQ(fixture.recorder.calls, (Calls { "cursor 0" }));
    }
}

TEST(ZoomPressTracker, HoverNamesTheSpanOrTheLaneXAndItsPointer)
{
    TrackerFixture fixture;
    fixture.tracker.hover({ 40, 10 }, lane);
    fixture.tracker.hover({ 150, 10 }, lane);
    fixture.tracker.hover({ 105, 10 }, lane);
    fixture.tracker.hover({ 40, 40 }, lane);
    fixture.tracker.exit();
    EXPECT_EQ(fixture.recorder.calls, (Calls { "trackHover 40", "spanHover none", "cursor 0", "trackHover none", "spanHover", "cursor 2",
                                          "trackHover none", "spanHover", "cursor 1", "trackHover none", "spanHover none", "cursor 0",
                                          "trackHover none", "spanHover none", "cursor 0" }));
}

}
