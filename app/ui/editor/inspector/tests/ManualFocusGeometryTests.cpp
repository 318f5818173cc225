#include "app/ui/editor/inspector/ManualFocusGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrovane::ManualFocusGeometryTests {

using namespace ManualFocusGeometry;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ManualFocusGeometry, TheBoxTakesTheThumbnailsShapeElseTheSourcesElseSixteenByNine)
{
    struct Case {
        const char* name;
        std::optional<QSizeF> thumbnail;
        std::optional<double> source;
        double expected;
    };
    const std::vector<Case> cases {
        { "a thumbnail", QSizeF(360, 640), 16.0 / 9, 360.0 / 640 },
        { "a thumbnail of no height", QSizeF(640, 0), 1.5, 1.5 },
        { "the source", std::nullopt, 4.0 / 3, 4.0 / 3 },
        { "a source of 0", std::nullopt, 0.0, 16.0 / 9 },
        { "a negative source", std::nullopt, -2.0, 16.0 / 9 },
        { "a source that is no number", std::nullopt, nan, 16.0 / 9 },
        { "nothing known", std::nullopt, std::nullopt, 16.0 / 9 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(aspectRatio(test.thumbnail, test.source), test.expected);
    }
    EXPECT_EQ(box(296, 16.0 / 9), QSizeF(296, 166.5));
    // At most 240 high: a square or a portrait frame narrows.
    EXPECT_EQ(box(296, 1), QSizeF(240, 240));
    EXPECT_EQ(box(296, 0.5), QSizeF(120, 240));
    EXPECT_EQ(box(nan, 1), QSizeF(0, 0));
}

TEST(ManualFocusGeometry, TheRectangleIsAZoomthOfTheBoxAndAlwaysInsideIt)
{
    const QSizeF frame(400, 200);
    // Zoom 1 draws at 1.001: nearly the whole box, centred whatever the centre says.
    const QRectF whole = focusRect(frame, 1, Point { 0, 0 });
    EXPECT_NEAR(whole.width(), 400 / 1.001, 1e-9);
    EXPECT_NEAR(whole.center().x(), 200, 0.3);
    const QRectF quarter = focusRect(frame, 4, std::nullopt);
    EXPECT_EQ(quarter, QRectF(150, 75, 100, 50));
    EXPECT_EQ(focusRect(frame, 4, Point { 1, 0 }), QRectF(300, 0, 100, 50));
    // A stored centre beyond the frame (the arrow keys reach 0 and 1) still draws inside.
    EXPECT_EQ(focusRect(frame, 4, Point { 5, -3 }), QRectF(300, 0, 100, 50));
    EXPECT_EQ(focusRect(frame, nan, Point { 0.5, 0.5 }).size(), QSizeF(400 / 1.001, 200 / 1.001));
}

TEST(ManualFocusGeometry, ADragMovesFromTheDrawnCentreWithinTheZoomsRange)
{
    const QSizeF frame(400, 200);
    struct Case {
        const char* name;
        double zoom;
        std::optional<Point> stored;
        QPointF translation;
        Point expected;
    };
    const std::vector<Case> cases {
        { "a click without movement keeps the centre", 2, Point { 0.4, 0.6 }, { 0, 0 }, { 0.4, 0.6 } },
        { "a click pulls a centre outside the range in", 4, Point { 0, 1 }, { 0, 0 }, { 0.125, 0.875 } },
        { "no centre starts in the middle", 2, std::nullopt, { 40, 20 }, { 0.6, 0.6 } },
        { "held at zoom 4", 4, std::nullopt, { 1000, -1000 }, { 0.875, 0.125 } },
        { "held at zoom 1", 1, std::nullopt, { 1000, 1000 }, { 1 - 0.5 / 1.001, 1 - 0.5 / 1.001 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Point start = dragStartCenter(frame, test.zoom, test.stored);
        const Point moved = dragged(start, test.translation, frame, test.zoom);
        EXPECT_NEAR(moved.x, test.expected.x, 1e-9);
        EXPECT_NEAR(moved.y, test.expected.y, 1e-9);
    }
    const Point low = clampedManualCenter({ -1, -1 }, frame, 1);
    EXPECT_NEAR(low.x, 0.5 / 1.001, 1e-12);
    EXPECT_GT(low.x, 0.4995 - 1e-9);
}

TEST(ManualFocusGeometry, ArrowsNudgeByTwoHundredthsWithinTheFrameAndTheValueReadsInPercent)
{
    EXPECT_EQ(nudged(std::nullopt, Nudge::left), (Point { 0.48, 0.5 }));
    EXPECT_EQ(nudged(std::nullopt, Nudge::right), (Point { 0.52, 0.5 }));
    EXPECT_EQ(nudged(std::nullopt, Nudge::up), (Point { 0.5, 0.48 }));
    EXPECT_EQ(nudged(std::nullopt, Nudge::down), (Point { 0.5, 0.52 }));
    EXPECT_EQ(nudged(Point { 0.01, 0.99 }, Nudge::left), (Point { 0, 0.99 }));
    EXPECT_EQ(nudged(Point { 0.01, 0.99 }, Nudge::down), (Point { 0.01, 1 }));

    EXPECT_EQ(accessibilityValue(std::nullopt), "50%, 50%");
    EXPECT_EQ(accessibilityValue(Point { 0.125, 0.875 }), "13%, 88%");
    EXPECT_EQ(accessibilityValue(Point { 0, 1 }), "0%, 100%");
    EXPECT_EQ(accessibilityValue(Point { nan, 0.2 }), "50%, 20%");
}

}
