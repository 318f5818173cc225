#include "app/ui/editor/timeline/CaptionTimingDrag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::captionTimingDragTests {
namespace {

namespace Drag = CaptionTimingDrag;
using Edge = Drag::Edge;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TranscriptCaptionCue cueOver(double start, double end)
{
    TranscriptCaptionCue cue { { Uuid::random(), Uuid::random(), Uuid::random(), 0 }, Uuid::random(), "text", TranscriptTimeRange(start, end),
        TranscriptTimeRange(start, end), { Uuid::random() }, TranscriptCaptionCue::SplitBasis::complete };
    cue.captionID = cue.id.captionID;
    return cue;
}

Drag::DragDraft draftOf(double start, double end, double boundsStart, double boundsEnd, Edge edge, double pixelsPerSecond,
    std::vector<double> targets = {})
{
    return { { Uuid::random(), Uuid::random(), Uuid::random(), 0 }, TranscriptTimeRange(start, end), TranscriptTimeRange(boundsStart, boundsEnd), edge,
        pixelsPerSecond, std::move(targets), start, end, std::nullopt };
}

}

TEST(CaptionTimingDrag, BarsAreBuiltForCuesReachingIntoTheWindowWithinItsMargin)
{
    // 64 points a second, the window from 1024 to 1536: cues count from x 1008 to 1552.
    const Drag::Window window { 64, 1024, 512 };
    const std::vector<TranscriptCaptionCue> cues {
        cueOver(1, 15.75),
        cueOver(1, 15.75 - 1.0 / 1024),
        cueOver(24.25, 30),
        cueOver(24.25 + 1.0 / 1024, 30),
        cueOver(18, 19),
    };
    EXPECT_EQ(Drag::visibleCues(cues, std::nullopt, window), (std::vector<std::size_t> { 0, 2, 4 }));

    // A dragged cue is placed by its draft.
    auto draft = draftOf(1, 15.75 - 1.0 / 1024, 0, 40, Edge::trailing, 64);
    draft.cueID = cues[1].id;
    draft.end = 20;
    EXPECT_EQ(Drag::visibleCues(cues, draft, window), (std::vector<std::size_t> { 0, 1, 2, 4 }));
    EXPECT_EQ(Drag::displayedRange(cues[1], draft), (Drag::Span { 1, 20 }));
    EXPECT_EQ(Drag::displayedRange(cues[0], draft), (Drag::Span { 1, 15.75 }));
}

TEST(CaptionTimingDrag, ABarIsAtLeast6PointsWideWithHandlesOfHalfItsWidthUpTo16)
{
    struct Case {
        std::string name;
        Drag::Span span;
        double x;
        double width;
        double handleWidth;
        bool showsText;
        bool fitsHandles;
    };
    const std::vector<Case> cases {
        { "no length", { 5, 5 }, 320, 6, 3, false, false },
        { "inverted", { 5, 4 }, 320, 6, 3, false, false },
        { "just too narrow for text", { 1, 1 + 31.0 / 64 }, 64, 31, 15.5, false, false },
        { "text, no handle drawing", { 1, 1.5 }, 64, 32, 16, true, false },
        { "just too narrow for handle drawing", { 1, 1 + 47.0 / 64 }, 64, 47, 16, true, false },
        { "handles drawn", { 1, 1.75 }, 64, 48, 16, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometry = Drag::barGeometry(c.span, 64);
        EXPECT_DOUBLE_EQ(geometry.x, c.x);
        EXPECT_DOUBLE_EQ(geometry.width, c.width);
        EXPECT_DOUBLE_EQ(geometry.handleWidth, c.handleWidth);
        EXPECT_EQ(geometry.showsText(), c.showsText);
        EXPECT_EQ(geometry.fitsHandles(), c.fitsHandles);
    }
    EXPECT_EQ(Drag::barGeometry({ 1, nan }, 100).width, 6);
}

TEST(CaptionTimingDrag, SnapTargetsAreTheOtherCuesEdgesInOrderThenThePlayhead)
{
    const std::vector<TranscriptCaptionCue> cues { cueOver(0, 1), cueOver(1, 2), cueOver(2, 3) };
    EXPECT_EQ(Drag::snapTargets(cues, cues[1].id, 7.5), (std::vector<double> { 0, 1, 2, 3, 7.5 }));
}

TEST(CaptionTimingDrag, AnEdgeIsClampedToItsBoundsAndTheMinimumLengthAndSnapsWithinSixPoints)
{
    struct Case {
        std::string name;
        Drag::DragDraft draft;
        double translation;
        Drag::Movement movement;
        double start;
        double end;
        std::optional<double> snapped;
    };
    // 64 points a second: 6 points are 0.09375 s.
    const std::vector<Case> cases {
        { "the start pushed past the end stops 0.05 before it", draftOf(2, 4, 1, 6, Edge::leading, 64), 1000, Drag::Movement::moved, 4 - 0.05, 4,
            std::nullopt },
        { "a cue shorter than 0.05 s cannot shrink", draftOf(2, 2.03, 1, 6, Edge::leading, 64), 64, Drag::Movement::moved, 2, 2.03, std::nullopt },
        { "the end stops at the bound, a target beyond it never taken", draftOf(2, 4, 1, 6, Edge::trailing, 64, { 6.0625 }), 1000,
            Drag::Movement::moved, 2, 6, std::nullopt },
        { "the start stops at the bound", draftOf(2, 4, 1, 6, Edge::leading, 64), -1000, Drag::Movement::moved, 1, 4, std::nullopt },
        { "a target exactly six points away snaps", draftOf(2, 4, 1, 6, Edge::trailing, 64, { 4.5 }), 26, Drag::Movement::snappedAnew, 2, 4.5,
            4.5 },
        { "one just beyond does not", draftOf(2, 4, 1, 6, Edge::trailing, 64, { 4.5 }), 25.9375, Drag::Movement::moved, 2, 4 + 25.9375 / 64,
            std::nullopt },
        // 8 points a second: both targets lie 0.25 s from 4.5.
        { "equal distances go to the earlier entry", draftOf(2, 4, 1, 6, Edge::trailing, 8, { 4.75, 4.25 }), 4, Drag::Movement::snappedAnew, 2,
            4.75, 4.75 },
        { "no room left for the edge cancels", draftOf(2, 4, 3.99, 6, Edge::leading, 64), 1, Drag::Movement::cancelled, 2, 4, std::nullopt },
        { "a translation that is no number changes nothing", draftOf(2, 4, 1, 6, Edge::trailing, 64), nan, Drag::Movement::ignored, 2, 4,
            std::nullopt },
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drag::move(c.draft, c.translation), c.movement);
        EXPECT_DOUBLE_EQ(c.draft.start, c.start);
        EXPECT_DOUBLE_EQ(c.draft.end, c.end);
        EXPECT_EQ(c.draft.snappedTime, c.snapped);
    }
}

TEST(CaptionTimingDrag, AWholeCueKeepsItsLengthWithinItsBoundsAndSnapsByEitherEdge)
{
    struct Case {
        std::string name;
        Drag::DragDraft draft;
        double translation;
        Drag::Movement movement;
        double start;
        std::optional<double> snapped;
    };
    // A cue of 2 to 4, 64 points a second: 6 points are 0.09375 s, 90 points 1.40625 s.
    const std::vector<Case> cases {
        { "it moves by the translation", draftOf(2, 4, 1, 6, Edge::whole, 64), 64, Drag::Movement::moved, 3, std::nullopt },
        { "its end stops at the bound", draftOf(2, 4, 1, 6, Edge::whole, 64), 1000, Drag::Movement::moved, 4, std::nullopt },
        { "its start stops at the bound", draftOf(2, 4, 1, 6, Edge::whole, 64), -1000, Drag::Movement::moved, 1, std::nullopt },
        { "its start snaps", draftOf(2, 4, 1, 6, Edge::whole, 64, { 3.5 }), 90, Drag::Movement::snappedAnew, 3.5, 3.5 },
        { "its end snaps", draftOf(2, 4, 1, 6, Edge::whole, 64, { 5.5 }), 90, Drag::Movement::snappedAnew, 3.5, 5.5 },
        { "the nearer edge wins", draftOf(2, 4, 1, 6, Edge::whole, 64, { 5.5, 3.45 }), 90, Drag::Movement::snappedAnew, 3.45, 3.45 },
        { "a snap that would pass the bound is not taken", draftOf(2, 4, 1, 5.45, Edge::whole, 64, { 5.5 }), 90, Drag::Movement::moved, 2 + 90.0 / 64,
            std::nullopt },
        { "a cue longer than its bounds cancels", draftOf(2, 4, 2.5, 3.5, Edge::whole, 64), 10, Drag::Movement::cancelled, 2, std::nullopt },
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drag::move(c.draft, c.translation), c.movement);
        EXPECT_DOUBLE_EQ(c.draft.start, c.start);
        EXPECT_DOUBLE_EQ(c.draft.end - c.draft.start, 2);
        EXPECT_EQ(c.draft.snappedTime, c.snapped);
    }
    // The badge sits over the middle of a whole cue.
    auto draft = draftOf(2, 4, 1, 6, Edge::whole, 64);
    EXPECT_DOUBLE_EQ(Drag::badgeCentreX(draft, { 64, 0, 1000 }), 3 * 64);
}

TEST(CaptionTimingDrag, ATickComesOnlyForATargetNewlyReached)
{
    auto draft = draftOf(2, 4, 1, 6, Edge::trailing, 64, { 4.5, 5 });
    const struct {
        double translation;
        Drag::Movement movement;
    } steps[] = {
        { 30, Drag::Movement::snappedAnew },
        { 32, Drag::Movement::moved },
        { 10, Drag::Movement::moved },
        { 32, Drag::Movement::snappedAnew },
        { 63, Drag::Movement::snappedAnew },
        { 65, Drag::Movement::moved },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.translation);
        EXPECT_EQ(Drag::move(draft, step.translation), step.movement);
    }
    EXPECT_EQ(draft.end, 5);
}

TEST(CaptionTimingDrag, ANudgeStaysWithinTheBoundsAndNeverMakesTheCueShorterThanTheMinimum)
{
    struct Case {
        std::string name;
        TranscriptTimeRange range;
        Edge edge;
        double delta;
        std::optional<Drag::Span> result;
    };
    const TranscriptTimeRange bounds(1, 6);
    const std::vector<Case> cases {
        { "the end later", TranscriptTimeRange(2, 4), Edge::trailing, 0.05, Drag::Span { 2, 4 + 0.05 } },
        { "the end at its bound", TranscriptTimeRange(2, 6), Edge::trailing, 0.05, std::nullopt },
        { "the end of a 0.05 s cue earlier", TranscriptTimeRange(2, 2.05), Edge::trailing, -0.05, std::nullopt },
        { "the end of a longer cue earlier, kept 0.05 long", TranscriptTimeRange(2, 2.08), Edge::trailing, -0.05, Drag::Span { 2, 2 + 0.05 } },
        { "the start at its bound", TranscriptTimeRange(1, 4), Edge::leading, -0.05, std::nullopt },
        { "the start far later, kept 0.05 before the end", TranscriptTimeRange(2, 4), Edge::leading, 5, Drag::Span { 4 - 0.05, 4 } },
        { "a step that is no number", TranscriptTimeRange(2, 4), Edge::leading, nan, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drag::nudged(c.range, bounds, c.edge, c.delta), c.result);
    }
}

TEST(CaptionTimingDrag, TheBadgeStaysInsideTheWindow)
{
    struct Case {
        std::string name;
        Drag::Window window;
        double edgeTime;
        double centre;
    };
    const std::vector<Case> cases {
        { "over the edge", { 10, 100, 400 }, 30, 300 },
        { "near the left edge, pinned 68 inside", { 10, 100, 400 }, 11, 168 },
        { "near the right edge, pinned 68 inside", { 10, 100, 400 }, 60, 432 },
        { "a window narrower than the badge", { 10, 100, 100 }, 60, 168 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draft = draftOf(1, c.edgeTime, 0, 100, Edge::trailing, 10);
        EXPECT_EQ(Drag::badgeCentreX(draft, c.window), c.centre);
    }
}

}
