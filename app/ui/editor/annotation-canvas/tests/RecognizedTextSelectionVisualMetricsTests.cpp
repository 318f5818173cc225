#include "app/ui/editor/annotation-canvas/RecognizedTextSelectionVisualMetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::recognizedTextSelectionVisualMetricsTests {

namespace Metrics = RecognizedTextSelectionVisualMetrics;

void expectRect(const Rect& actual, const Rect& expected, double tolerance)
{
    EXPECT_NEAR(actual.minX(), expected.x, tolerance);
    EXPECT_NEAR(actual.minY(), expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

Rect tall(double height) { return { 100, 100 - height / 2, 50, height }; }

TEST(RecognizedTextSelectionVisualMetrics, theMedianIsTheMiddleHeightOrTheMeanOfTheTwoMiddleOnes)
{
    struct Case {
        std::string name;
        std::vector<double> heights;
        double median;
    };
    for (const Case& c : std::vector<Case> { { "none", {}, 9 }, { "one", { 5 }, 5 }, { "odd", { 30, 10, 20 }, 20 }, { "even", { 40, 10, 30, 20 }, 25 } }) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> rects;
        for (double height : c.heights)
            rects.push_back(tall(height));
        EXPECT_DOUBLE_EQ(Metrics::medianHeight(rects), c.median);
    }
}

// With a median of 20: ordinary lines become 22.4 tall, a short or a tall one 1.12 of itself (at most
// 4 more), nothing under 9; each centred on its line with 2 points more on either side. Looked at on a
// display fine enough that snapping moves an edge by under a thousandth of a point.
TEST(RecognizedTextSelectionVisualMetrics, heightsFollowTheMedianLineUnlessALineIsFarFromIt)
{
    struct Case {
        std::string name;
        double height;
        double polishedHeight;
    };
    const std::vector<Case> cases {
        { "ordinary", 20, 22.4 },
        { "just inside the ordinary band, at most 4 taller", 15, 19 },
        { "below it", 10, 11.2 },
        { "far above it", 40, 44 },
        { "tiny", 2, 9 },
    };
    std::vector<Rect> rects;
    for (const Case& c : cases)
        rects.push_back(tall(c.height));
    // Two more of 20 make 20 the median of the seven.
    rects.push_back(tall(20));
    rects.push_back(tall(20));
    rects.push_back({ 0, 0, 0, 20 });
    const std::vector<Rect> polished = Metrics::polishedRects(rects, { 0, 0, 300, 200 }, 1024);
    ASSERT_EQ(polished.size(), cases.size() + 2) << "the rectangle without width is left out";
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        expectRect(polished[index], { 98, 100 - cases[index].polishedHeight / 2, 54, cases[index].polishedHeight }, 0.002);
    }
}

TEST(RecognizedTextSelectionVisualMetrics, edgesSnapOutwardsToDevicePixelsAndStayWithinTheBounds)
{
    // Polished edges at x 10.3 and 50.26, y 98.8 and 121.2.
    const Rect line { 12.3, 100, 35.96, 20 };
    struct Case {
        std::string name;
        Rect line;
        Rect bounds;
        double scale;
        std::vector<Rect> polished;
    };
    const std::vector<Case> cases {
        { "scale 2", line, { 0, 0, 300, 200 }, 2, { { 10, 98.5, 40.5, 23 } } },
        { "scale 1", line, { 0, 0, 300, 200 }, 1, { { 10, 98, 41, 24 } } },
        { "a scale below 1 counts as 1", line, { 0, 0, 300, 200 }, 0.5, { { 10, 98, 41, 24 } } },
        { "no scale at all counts as 1", line, { 0, 0, 300, 200 }, 0, { { 10, 98, 41, 24 } } },
        { "clipped to the bounds", line, { 20, 0, 300, 110 }, 1, { { 20, 98, 31, 12 } } },
        { "outside the bounds", line, { 100, 0, 300, 200 }, 1, {} },
        { "inverted", { 48.26, 120, -35.96, -20 }, { 0, 0, 300, 200 }, 2, { { 10, 98.5, 40.5, 23 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Rect> polished = Metrics::polishedRects({ c.line }, c.bounds, c.scale);
        ASSERT_EQ(polished.size(), c.polished.size());
        for (std::size_t index = 0; index < polished.size(); ++index)
            expectRect(polished[index], c.polished[index], 1e-9);
    }
}

}
