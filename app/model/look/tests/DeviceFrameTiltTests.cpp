#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/model/tests/ModelTestSupport.h"

#include <cmath>
#include <limits>

namespace deviceFrameTiltTests {

using namespace kestrovane;
using Tilt = DeviceFrameTilt;

namespace {

Point cornerThrough(const DeviceFrameTiltGeometry& geometry, double x, double y)
{
    const auto& t = geometry.transform;
    double den = x * t.m14 + y * t.m24 + t.m44;
    return { (x * t.m11 + y * t.m21 + t.m41) / den, (x * t.m12 + y * t.m22 + t.m42) / den };
}

}

TEST(DeviceFrameTilt, NoGeometryWithoutTiltProgressOrArea)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::none, { 100, 100 }, 1));
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::left, { 100, 100 }, 0));
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::left, { 100, 100 }, 0.0001));
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::left, { 100, 100 }, nan));
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::left, { 0, 100 }, 1));
    EXPECT_FALSE(DeviceFrameTiltGeometry::make(Tilt::right, { 100, nan }, 1));
    EXPECT_EQ(DeviceFrameTiltGeometry::make(Tilt::left, { 100, 80 }, 2), DeviceFrameTiltGeometry::make(Tilt::left, { 100, 80 }, 1));
}

TEST(DeviceFrameTilt, FitScalesMatchTheWorkedValues)
{
    struct Case {
        Tilt tilt;
        Size size;
        double progress;
        double fitScale;
    };
    const Case cases[] = {
        { Tilt::left, { 1008, 568 }, 1, 0.906603 },
        { Tilt::right, { 1008, 568 }, 1, 0.906603 },
        { Tilt::left, { 437, 888 }, 0.5, 0.967256 },
        { Tilt::right, { 100, 3000 }, 0.75, 0.686913 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.size.width);
        auto geometry = DeviceFrameTiltGeometry::make(testCase.tilt, testCase.size, testCase.progress);
        ASSERT_TRUE(geometry);
        EXPECT_NEAR(geometry->fitScale, testCase.fitScale, 1e-6);
        EXPECT_LE(geometry->fitScale, 1);
        double w = testCase.size.width;
        double h = testCase.size.height;
        for (double x : { -w / 2, w / 2 }) {
            for (double y : { -h / 2, h / 2 }) {
                Point corner = cornerThrough(*geometry, x, y);
                EXPECT_LE(std::fabs(corner.x), w / 2 + 1e-9);
                EXPECT_LE(std::fabs(corner.y), h / 2 + 1e-9);
            }
        }
    }
}

TEST(DeviceFrameTilt, LeftAndRightAreMirrorImages)
{
    auto left = DeviceFrameTiltGeometry::make(Tilt::left, { 800, 600 }, 0.7);
    auto right = DeviceFrameTiltGeometry::make(Tilt::right, { 800, 600 }, 0.7);
    ASSERT_TRUE(left && right);
    Point a = cornerThrough(*left, 400, 300);
    Point b = cornerThrough(*right, -400, 300);
    EXPECT_NEAR(a.x, -b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NE(left->transform, right->transform);
}

TEST(DeviceFrameTilt, TinyFramesKeepFullScaleAndTheCentreStays)
{
    auto tiny = DeviceFrameTiltGeometry::make(Tilt::left, { 1e-4, 1e-4 }, 1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->fitScale, 1);
    auto geometry = DeviceFrameTiltGeometry::make(Tilt::right, { 1008, 568 }, 1);
    ASSERT_TRUE(geometry);
    Point centre { 640, 360 };
    Point projected = geometry->projectedCIPoint(centre, centre);
    EXPECT_DOUBLE_EQ(projected.x, centre.x);
    EXPECT_DOUBLE_EQ(projected.y, centre.y);
    // Above the centre in the y-up space is above it after projection too.
    EXPECT_GT(geometry->projectedCIPoint({ 640, 500 }, centre).y, centre.y);
}

}
