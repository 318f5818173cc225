#include "app/render/annotations/ArrowGeometry.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace arrowGeometryTests {

using namespace kestrovane;

namespace {

int countElements(const QPainterPath& path, QPainterPath::ElementType type)
{
    int count = 0;
    for (int index = 0; index < path.elementCount(); ++index) {
        if (path.elementAt(index).type == type)
            ++count;
    }
    return count;
}

}

TEST(ArrowGeometry, MetricsFollowTheStrokeWidthAndLength)
{
    struct Case {
        const char* name;
        double width;
        double length;
        double headLength;
    };
    const Case cases[] = {
        { "long and thin: the head is capped at 22", 2, 400, 22 },
        { "long and thick: the head is capped at 8 w", 5, 400, 40 },
        { "short: the head takes most of the length", 2, 10, 10 - 0.8 * 2.3 },
        { "very short: at least 0.62 of the length", 10, 10, 6.2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto metrics = ArrowGeometry::metrics(testCase.width, testCase.length);
        double shaft = 1.15 * testCase.width;
        double neck = 1.7 * shaft;
        EXPECT_DOUBLE_EQ(metrics.shaftWidth, shaft);
        EXPECT_DOUBLE_EQ(metrics.neckWidth, neck);
        EXPECT_DOUBLE_EQ(metrics.headLength, testCase.headLength);
        EXPECT_DOUBLE_EQ(metrics.headWidth, std::min(std::max(1.6 * neck, 1.5 * testCase.headLength), std::max(2.35 * neck, 8 * testCase.width)));
        EXPECT_DOUBLE_EQ(metrics.tipRadius, std::min(0.16 * metrics.headLength, 0.22 * metrics.headWidth));
        EXPECT_DOUBLE_EQ(metrics.barbRadius, 0.82 * shaft);
    }
}

TEST(ArrowGeometry, AnArrowTooShortForAHeadHasNoOutline)
{
    const double width = 4;
    const double limit = 1.2 * 1.15 * width;
    auto metrics = ArrowGeometry::metrics(width, limit);
    EXPECT_TRUE(ArrowGeometry::path({ 0, 0 }, { limit, 0 }, metrics, limit).isEmpty());
    EXPECT_FALSE(ArrowGeometry::path({ 0, 0 }, { limit + 0.1, 0 }, ArrowGeometry::metrics(width, limit + 0.1), limit + 0.1).isEmpty());
    // A hairline arrow still needs two units.
    EXPECT_TRUE(ArrowGeometry::path({ 0, 0 }, { 2, 0 }, ArrowGeometry::metrics(0.1, 2), 2).isEmpty());
}

TEST(ArrowGeometry, TheOutlineRunsFromTheTailToTheTipAndBack)
{
    QPointF from(10, 50);
    QPointF to(210, 50);
    auto metrics = ArrowGeometry::metrics(4, 200);
    QPainterPath outline = ArrowGeometry::path(from, to, metrics, 200);
    ASSERT_FALSE(outline.isEmpty());
    QRectF bounds = outline.boundingRect();
    EXPECT_NEAR(bounds.left(), from.x(), 1e-9);
    // The rounded tip stops a little short of the end point.
    EXPECT_LT(bounds.right(), to.x());
    EXPECT_GT(bounds.right(), to.x() - metrics.tipRadius);
    // The barbs are rounded off, so the head is a little narrower than its width between the corners.
    EXPECT_LE(bounds.height(), metrics.headWidth);
    EXPECT_GT(bounds.height(), metrics.headWidth - 2 * metrics.barbRadius);
    EXPECT_NEAR(bounds.center().y(), 50, 1e-9);
    EXPECT_TRUE(outline.contains(QPointF(100, 50)));
    EXPECT_FALSE(outline.contains(QPointF(100, 50 + metrics.neckWidth)));
    // Every corner of the seven is rounded here.
    EXPECT_EQ(countElements(outline, QPainterPath::CurveToElement), 7);
}

TEST(ArrowGeometry, DegeneratePointsGiveNoOutline)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto metrics = ArrowGeometry::metrics(2, 100);
    EXPECT_TRUE(ArrowGeometry::path({ nan, 0 }, { 100, 0 }, metrics, nan).isEmpty());
    EXPECT_TRUE(ArrowGeometry::path({ 0, 0 }, { 100, 0 }, ArrowGeometry::metrics(nan, 100), 100).isEmpty());
    // A length stated apart from the ends does not stand for them.
    EXPECT_TRUE(ArrowGeometry::path({ nan, 0 }, { 100, 0 }, metrics, 100).isEmpty());
    EXPECT_TRUE(ArrowGeometry::path({ 0, 0 }, { std::numeric_limits<double>::infinity(), 0 }, metrics, 100).isEmpty());
    // Coincident ends with a stated length have no direction: the outline is finite.
    QPainterPath coincident = ArrowGeometry::path({ 5, 5 }, { 5, 5 }, metrics, 100);
    for (int index = 0; index < coincident.elementCount(); ++index) {
        EXPECT_TRUE(std::isfinite(coincident.elementAt(index).x));
        EXPECT_TRUE(std::isfinite(coincident.elementAt(index).y));
    }
}

TEST(ArrowGeometry, CornersRoundOnlyAboveTheSharpLimit)
{
    const std::array<QPointF, 3> triangle { QPointF(0, 0), QPointF(10, 0), QPointF(0, 10) };
    struct Case {
        const char* name;
        std::size_t index;
        double radius;
        bool curves;
        double cut;
    };
    const Case cases[] = {
        { "requested radius", 0, 2, true, 2 },
        { "held to 0.45 of the shorter edge", 0, 100, true, 4.5 },
        { "at the limit", 0, 0.01, false, 0 },
        { "just above it", 0, 0.011, true, 0.011 },
        { "negative", 1, -1, false, 0 },
        { "not a number", 1, std::numeric_limits<double>::quiet_NaN(), false, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto vertex = ArrowGeometry::roundedVertex(testCase.index, triangle, testCase.radius);
        EXPECT_EQ(vertex.usesCurve, testCase.curves);
        QPointF corner = triangle[testCase.index];
        EXPECT_NEAR(std::hypot(vertex.entry.x() - corner.x(), vertex.entry.y() - corner.y()), testCase.cut, 1e-9);
        EXPECT_NEAR(std::hypot(vertex.exit.x() - corner.x(), vertex.exit.y() - corner.y()), testCase.cut, 1e-9);
    }
    // Entry lies towards the previous point (the third), exit towards the next.
    auto first = ArrowGeometry::roundedVertex(0, triangle, 2);
    EXPECT_EQ(first.entry, QPointF(0, 2));
    EXPECT_EQ(first.exit, QPointF(2, 0));
    const std::array<QPointF, 3> repeated { QPointF(0, 0), QPointF(0, 0), QPointF(5, 5) };
    EXPECT_FALSE(ArrowGeometry::roundedVertex(0, repeated, 2).usesCurve);
}

TEST(ArrowGeometry, RoundedPolygonsNeedThreePointsAndARadiusEach)
{
    const std::array<QPointF, 3> triangle { QPointF(0, 0), QPointF(10, 0), QPointF(0, 10) };
    const std::array<double, 3> radii { 1, 0, 1 };
    const std::array<double, 2> tooFew { 1, 1 };
    EXPECT_TRUE(ArrowGeometry::roundedPolygonPath(std::span(triangle).first(2), std::span(radii).first(2)).isEmpty());
    EXPECT_TRUE(ArrowGeometry::roundedPolygonPath(triangle, tooFew).isEmpty());
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(bad);
        const std::array<QPointF, 3> broken { QPointF(0, 0), QPointF(10, bad), QPointF(0, 10) };
        EXPECT_TRUE(ArrowGeometry::roundedPolygonPath(broken, radii).isEmpty());
    }
    QPainterPath outline = ArrowGeometry::roundedPolygonPath(triangle, radii);
    EXPECT_EQ(countElements(outline, QPainterPath::CurveToElement), 2);
    EXPECT_EQ(QPointF(outline.elementAt(0)), ArrowGeometry::roundedVertex(0, triangle, 1).exit);
    EXPECT_EQ(outline.currentPosition(), QPointF(outline.elementAt(0)));
}

}
