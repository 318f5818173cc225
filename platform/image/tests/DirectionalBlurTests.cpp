#include "platform/image/DirectionalBlur.h"

#include "ImageKernelTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

using namespace kestrovane;

namespace {

std::vector<QPoint> inkedPixels(const QImage& image)
{
    std::vector<QPoint> points;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                points.push_back({ x, y });
    return points;
}

}

TEST(DirectionalBlur, SmearsADotAlongTheDirectionOnly)
{
    struct Case {
        const char* name;
        double angle;
        QPoint step; // one pixel along the line, in rows that run downwards
    };
    const Case cases[] = {
        { "horizontal", 0, { 1, 0 } },
        { "vertical", std::numbers::pi / 2, { 0, 1 } },
        { "rising diagonal", std::numbers::pi / 4, { 1, -1 } },
        { "backwards is the same line", std::numbers::pi, { 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage blurred = directionallyBlurred(dotImage(31, 31, 15, 15), 3, c.angle);
        ASSERT_EQ(blurred.size(), QSize(31, 31));
        std::vector<QPoint> expected;
        for (int k = -3; k <= 3; ++k)
            expected.push_back(QPoint(15, 15) + c.step * k);
        std::vector<QPoint> inked = inkedPixels(blurred);
        std::sort(inked.begin(), inked.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        std::sort(expected.begin(), expected.end(), [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        EXPECT_EQ(inked, expected);
        for (QPoint point : expected)
            EXPECT_NEAR(qAlpha(blurred.pixel(point)), 255 / 7.0, 0.6);
    }
}

TEST(DirectionalBlur, RepeatsTheEdgesSoAFlatImageStaysFlat)
{
    const QRgb colour = qRgba(30, 60, 90, 255);
    for (double angle : { 0.0, 0.3, 1.2, 2.5 }) {
        SCOPED_TRACE(angle);
        EXPECT_TRUE(isUniform(directionallyBlurred(filledTestImage(40, 25, colour), 20, angle), colour));
    }
}

TEST(DirectionalBlur, LeavesThePixelsForRadiiBelowHalfAPixelOrNotFinite)
{
    const QImage dot = dotImage(9, 9, 4, 4);
    EXPECT_EQ(directionallyBlurred(dot, 0.4, 0), dot);
    EXPECT_EQ(directionallyBlurred(dot, std::numeric_limits<double>::quiet_NaN(), 0), dot);
    EXPECT_EQ(directionallyBlurred(dot, 3, std::numeric_limits<double>::infinity()), dot);
    EXPECT_TRUE(directionallyBlurred(QImage(), 3, 0).isNull());
}

TEST(DirectionalBlur, AveragesBoxesLongerThanTwoHundredAndFiftySevenPixels)
{
    // A box of 401 pixels: one white pixel in it gives 255 / 401, rounded to 1.
    QImage blurred = directionallyBlurred(dotImage(600, 3, 300, 1), 200, 0);
    EXPECT_EQ(qAlpha(blurred.pixel(100, 1)), 1);
    EXPECT_EQ(qAlpha(blurred.pixel(500, 1)), 1);
    EXPECT_EQ(qAlpha(blurred.pixel(99, 1)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(501, 1)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(300, 0)), 0);
    const QRgb colour = qRgba(255, 128, 3, 255);
    EXPECT_TRUE(isUniform(directionallyBlurred(filledTestImage(600, 20, colour), 200, 0.2), colour));
}
