#include "app/render/annotations/FreehandGeometry.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

namespace freehandGeometryTests {

using namespace kestrovane;
using TimedPoint = FreehandGeometry::TimedPoint;

namespace {

std::vector<TimedPoint> straightStroke(int count, double step, double timeStep)
{
    std::vector<TimedPoint> samples;
    for (int index = 0; index < count; ++index)
        samples.push_back({ QPointF(index * step, 0), index * timeStep });
    return samples;
}

void expectSamePoint(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-12);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-12);
}

}

TEST(FreehandGeometry, FilteringKeepsTheEndUnlessItRepeatsExactly)
{
    struct Case {
        const char* name;
        std::vector<TimedPoint> samples;
        double minDistance;
        std::size_t kept;
    };
    const Case cases[] = {
        { "identical samples", { { QPointF(1, 1), 0 }, { QPointF(1, 1), 0 } }, 0.5, 1 },
        { "same place, later", { { QPointF(1, 1), 0 }, { QPointF(1, 1), 0.1 } }, 0.5, 2 },
        { "near interior samples dropped", { { QPointF(0, 0), 0 }, { QPointF(0.1, 0), 1 }, { QPointF(0.2, 0), 2 }, { QPointF(1, 0), 3 } }, 0.5, 2 },
        { "near end kept", { { QPointF(0, 0), 0 }, { QPointF(1, 0), 1 }, { QPointF(1.1, 0), 2 } }, 0.5, 3 },
        { "no distance", { { QPointF(1, 1), 0 }, { QPointF(1, 1), 0 } }, 0, 2 },
        { "empty", {}, 0.5, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FreehandGeometry::filteredTimedPoints(testCase.samples, testCase.minDistance).size(), testCase.kept);
    }
}

TEST(FreehandGeometry, ChaikinCutsCornersAndKeepsTheEnds)
{
    std::vector<TimedPoint> samples { { QPointF(0, 0), 0 }, { QPointF(4, 0), 1 }, { QPointF(4, 4), 2 } };
    auto once = FreehandGeometry::chaikinSmoothedPoints(samples, 1);
    ASSERT_EQ(once.size(), 4u);
    expectSamePoint(once[0].point, QPointF(0, 0));
    expectSamePoint(once[1].point, QPointF(3, 0));
    EXPECT_DOUBLE_EQ(once[1].time, 0.75);
    expectSamePoint(once[2].point, QPointF(4, 1));
    EXPECT_DOUBLE_EQ(once[2].time, 1.25);
    expectSamePoint(once[3].point, QPointF(4, 4));
    EXPECT_EQ(FreehandGeometry::chaikinSmoothedPoints(samples, 2).size(), 6u);
    EXPECT_EQ(FreehandGeometry::chaikinSmoothedPoints(samples, 0).size(), 3u);
    EXPECT_EQ(FreehandGeometry::chaikinSmoothedPoints(std::vector<TimedPoint>(samples.begin(), samples.begin() + 2), 2).size(), 2u);
}

TEST(FreehandGeometry, ResamplingFillsLongGapsEvenly)
{
    std::vector<TimedPoint> samples { { QPointF(0, 0), 0 }, { QPointF(3, 0), 3 } };
    auto filled = FreehandGeometry::resampledTimedPoints(samples, 1);
    ASSERT_EQ(filled.size(), 4u);
    expectSamePoint(filled[1].point, QPointF(1, 0));
    EXPECT_NEAR(filled[2].time, 2, 1e-12);
    expectSamePoint(filled[3].point, QPointF(3, 0));
    EXPECT_EQ(FreehandGeometry::resampledTimedPoints(samples, 0).size(), 2u);
    EXPECT_EQ(FreehandGeometry::resampledTimedPoints(samples, 5).size(), 2u);
}

TEST(FreehandGeometry, ResamplingNeverRunsAwayOnDegeneratePoints)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QPointF end;
        std::size_t size;
    };
    const Case cases[] = {
        { "a point at infinity", QPointF(infinity, 0), 2 },
        { "a point that is not a number", QPointF(nan, 0), 2 },
        { "a huge finite gap", QPointF(1e300, 0), 2 + FreehandGeometry::maximumSamplesPerSegment },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto filled = FreehandGeometry::resampledTimedPoints({ { QPointF(0, 0), 0 }, { testCase.end, 1 } }, 0.01);
        EXPECT_EQ(filled.size(), testCase.size);
    }
    // A stroke drawn on a canvas with no width ends; what comes back has no runaway fill.
    auto smoothed = FreehandGeometry::smoothedPoints({ { QPointF(0, 0.1), 0 }, { QPointF(infinity, 0.5), 0.1 }, { QPointF(infinity, 0.6), 0.2 } }, QSizeF(0, 300));
    EXPECT_LT(smoothed.size(), 20u);
}

TEST(FreehandGeometry, FastStrokesAreSmoothedMore)
{
    // The middle point sits `offset` off the line through its neighbours, which it is pulled towards by
    // twice the weight; at one step a second the pointer moves at offset × √2.
    auto stroke = [](double offset, double timeStep) {
        return std::vector<TimedPoint> { { QPointF(0, 0), 0 }, { QPointF(offset, offset), timeStep }, { QPointF(2 * offset, 0), 2 * timeStep } };
    };
    const double floor = 100;
    const double ceiling = 1000;
    struct Case {
        const char* name;
        double speed;
        double timeStep;
        double weight;
    };
    const Case cases[] = {
        { "slow", 50, 1, 0.14 },
        { "at the floor speed", floor, 1, 0.14 },
        { "at the ceiling speed", ceiling, 1, 0.30 },
        { "faster than the ceiling", 5000, 1, 0.30 },
        { "half-way", 550, 1, 0.22 },
        // Measured over 1/120 s instead of 1 ms, the pointer moves at 550 rather than 4583.
        { "time steps shorter than 1/120 s count as 1/120 s", 550 / (120 * 0.001), 0.001, 0.22 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        double offset = testCase.speed * testCase.timeStep / std::sqrt(2);
        auto points = FreehandGeometry::adaptiveWeightedSmoothedPoints(stroke(offset, testCase.timeStep), floor, ceiling);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_NEAR(points[1].y(), offset * (1 - 2 * testCase.weight), 1e-9 * offset);
        expectSamePoint(points[0], QPointF(0, 0));
        expectSamePoint(points[2], QPointF(2 * offset, 0));
    }
    auto flat = FreehandGeometry::adaptiveWeightedSmoothedPoints(stroke(1, 1e-6), 10, 10);
    EXPECT_NEAR(flat[1].y(), 1 - 2 * 0.14, 1e-9);
    // A speed range that is not a finite width smooths at the slow weight rather than spreading NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [low, high] : { std::pair { nan, ceiling }, std::pair { floor, nan }, std::pair { -infinity, infinity } }) {
        SCOPED_TRACE(testing::Message() << low << " to " << high);
        auto smoothed = FreehandGeometry::adaptiveWeightedSmoothedPoints(stroke(1, 1), low, high);
        EXPECT_NEAR(smoothed[1].y(), 1 - 2 * 0.14, 1e-9);
    }
}

TEST(FreehandGeometry, AFinishedStrokeComesBackSmoothAndInOrder)
{
    auto samples = straightStroke(40, 0.01, 1.0 / 60);
    for (std::size_t index = 0; index < samples.size(); ++index)
        samples[index].point.setY(index % 2 ? 0.004 : 0);
    auto points = FreehandGeometry::smoothedPoints(samples, QSizeF(800, 600));
    ASSERT_GE(points.size(), 2u);
    expectSamePoint(points.front(), samples.front().point);
    expectSamePoint(points.back(), samples.back().point);
    for (std::size_t index = 1; index < points.size(); ++index) {
        EXPECT_GE(points[index].x(), points[index - 1].x());
        EXPECT_LE(std::abs(points[index].y()), 0.004);
    }
}

TEST(FreehandGeometry, TheDrawnCurvePassesThroughEveryPoint)
{
    EXPECT_TRUE(FreehandGeometry::cgPath({}).isEmpty());
    // Qt would leave out such a point alone and draw the rest torn.
    EXPECT_TRUE(FreehandGeometry::cgPath({ QPointF(0, 0), QPointF(std::numeric_limits<double>::quiet_NaN(), 5), QPointF(20, 0) }).isEmpty());
    EXPECT_TRUE(FreehandGeometry::cgPath({ QPointF(0, 0), QPointF(10, -std::numeric_limits<double>::infinity()) }).isEmpty());
    QPainterPath line = FreehandGeometry::cgPath({ QPointF(0, 0), QPointF(10, 5) });
    ASSERT_EQ(line.elementCount(), 2);
    EXPECT_EQ(line.elementAt(1).type, QPainterPath::LineToElement);

    std::vector<QPointF> points { QPointF(0, 0), QPointF(10, 10), QPointF(20, 0) };
    QPainterPath curve = FreehandGeometry::cgPath(points);
    // A move and two cubics of three elements each.
    ASSERT_EQ(curve.elementCount(), 7);
    EXPECT_EQ(curve.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(curve.elementAt(4).type, QPainterPath::CurveToElement);
    expectSamePoint(curve.elementAt(1), QPointF(10.0 / 6, 10.0 / 6));
    expectSamePoint(curve.elementAt(2), QPointF(10 - 20.0 / 6, 10));
    expectSamePoint(curve.elementAt(3), points[1]);
    expectSamePoint(curve.elementAt(5), QPointF(20 - 10.0 / 6, 10.0 / 6));
    expectSamePoint(curve.elementAt(6), points[2]);
}

}
