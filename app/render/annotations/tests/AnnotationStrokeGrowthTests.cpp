#include "app/render/annotations/AnnotationStrokeGrowth.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

namespace annotationStrokeGrowthTests {

using namespace kestrovane;

namespace {

// Where the outline goes just after its start.
QPointF earlyPoint(const QPainterPath& path)
{
    return path.pointAtPercent(0.01);
}

}

TEST(AnnotationStrokeGrowth, BothOutlinesStartOnTheTopEdgeHeadingRight)
{
    const QRectF rect(10, 20, 200, 100);
    struct Case {
        const char* name;
        QPainterPath path;
        QPointF start;
    };
    const Case cases[] = {
        { "rounded rectangle", AnnotationStrokeGrowth::roundedRectanglePath(rect, 18), QPointF(28, 20) },
        { "ellipse", AnnotationStrokeGrowth::ellipsePath(rect), QPointF(110, 20) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(QPointF(testCase.path.elementAt(0)), testCase.start);
        QPointF next = earlyPoint(testCase.path);
        EXPECT_GT(next.x(), testCase.start.x());
        EXPECT_NEAR(next.y(), rect.top(), 1);
        // Clockwise on screen: a quarter of the way round lies in the right half.
        EXPECT_GT(testCase.path.pointAtPercent(0.25).x(), rect.center().x());
        EXPECT_NEAR(testCase.path.boundingRect().left(), rect.left(), 1e-9);
        EXPECT_NEAR(testCase.path.boundingRect().bottom(), rect.bottom(), 1e-9);
    }
}

TEST(AnnotationStrokeGrowth, RoundedCornersAreQuarterCircles)
{
    const QRectF rect(0, 0, 100, 60);
    const double radius = 10;
    QPainterPath path = AnnotationStrokeGrowth::roundedRectanglePath(rect, radius);
    double expected = 2 * std::numbers::pi * radius + 2 * (60 - 2 * radius) + 2 * (100 - 2 * radius);
    // Each corner is one cubic, a hair longer than the true arc.
    EXPECT_NEAR(path.length(), expected, 0.2);
    // The top-right arc passes 45 degrees round at the circle's radius from its centre.
    QPointF centre(90, 10);
    QPointF onArc = centre + QPointF(radius * std::cos(std::numbers::pi / 4), -radius * std::sin(std::numbers::pi / 4));
    EXPECT_TRUE(path.controlPointRect().contains(onArc));
    QPainterPath sharp = AnnotationStrokeGrowth::roundedRectanglePath(rect, 0);
    EXPECT_NEAR(sharp.length(), 320, 1e-9);
    EXPECT_EQ(QPointF(sharp.elementAt(0)), QPointF(0, 0));
}

TEST(AnnotationStrokeGrowth, EllipsePerimeterIsExactForACircle)
{
    struct Case {
        const char* name;
        QRectF rect;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        { "circle", QRectF(0, 0, 20, 20), 2 * std::numbers::pi * 10, 1e-12 },
        { "empty", QRectF(5, 5, 0, 0), 0, 0 },
        { "flat", QRectF(0, 0, 100, 0), 200, 0.5 },
        { "ellipse", QRectF(0, 0, 200, 100), 484.4224, 0.001 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_NEAR(AnnotationStrokeGrowth::ellipsePerimeter(testCase.rect), testCase.expected, testCase.tolerance);
    }
    // The drawn outline has about the stated length.
    QRectF rect(0, 0, 200, 100);
    EXPECT_NEAR(AnnotationStrokeGrowth::ellipsePath(rect).length(), AnnotationStrokeGrowth::ellipsePerimeter(rect), 0.5);
}

TEST(AnnotationStrokeGrowth, PolylineLengthAddsTheSegments)
{
    EXPECT_EQ(AnnotationStrokeGrowth::polylineLength({}), 0);
    EXPECT_EQ(AnnotationStrokeGrowth::polylineLength({ QPointF(3, 3) }), 0);
    EXPECT_DOUBLE_EQ(AnnotationStrokeGrowth::polylineLength({ QPointF(0, 0), QPointF(3, 4), QPointF(3, 10) }), 11);
}

TEST(AnnotationStrokeGrowth, ShapesThatAreNotFiniteHaveNoOutlineAndNoLength)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QRectF rect;
        double radius;
    };
    const Case cases[] = {
        { "top not a number", QRectF(10, nan, 100, 50), 9 },
        { "width not a number", QRectF(10, 10, nan, 50), 9 },
        { "infinite height", QRectF(10, 10, 100, infinity), 9 },
        { "infinite left", QRectF(-infinity, 10, 100, 50), 9 },
        { "radius not a number", QRectF(10, 10, 100, 50), nan },
        { "infinite radius", QRectF(10, 10, 100, 50), infinity },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_TRUE(AnnotationStrokeGrowth::roundedRectanglePath(testCase.rect, testCase.radius).isEmpty());
        if (std::isfinite(testCase.radius)) {
            EXPECT_TRUE(AnnotationStrokeGrowth::ellipsePath(testCase.rect).isEmpty());
        }
        // The perimeter depends on the size alone.
        if (!std::isfinite(testCase.rect.width()) || !std::isfinite(testCase.rect.height())) {
            EXPECT_EQ(AnnotationStrokeGrowth::ellipsePerimeter(testCase.rect), 0);
        }
    }
    EXPECT_EQ(AnnotationStrokeGrowth::polylineLength({ QPointF(0, 0), QPointF(nan, 4), QPointF(3, 10) }), 0);
    EXPECT_EQ(AnnotationStrokeGrowth::polylineLength({ QPointF(0, 0), QPointF(infinity, 4) }), 0);
    EXPECT_EQ(AnnotationStrokeGrowth::polylineLength({ QPointF(-1e308, 0), QPointF(1e308, 0), QPointF(-1e308, 0) }), 0);
}

}
