#include "platform/image/DirectionalBlur.h"

#include "ImageKernelTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace directionalBlurTests {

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

QImage noiseImage(int width, int height)
{
    std::mt19937 generator(width * 1000 + height);
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, generator());
    return image;
}

// The blur by its definition, one pixel at a time: the lines are minor = line + major * slope rounded half up,
// along whichever axis the direction leans to more, and each pixel takes the rounded mean of the
// 2 * radius + 1 pixels around it on its line, with the point clamped into the image past its edges.
QImage referenceBlurred(const QImage& image, int radius, double angle)
{
    const double dx = std::cos(angle);
    const double dy = -std::sin(angle);
    const bool horizontal = std::abs(dx) >= std::abs(dy);
    const double slope = horizontal ? dy / dx : dx / dy;
    const int majorLength = horizontal ? image.width() : image.height();
    const int minorLength = horizontal ? image.height() : image.width();
    auto offset = [&](int major) { return static_cast<int>(std::floor(major * slope + 0.5)); };
    auto pixel = [&](int major, int minor) {
        major = std::clamp(major, 0, majorLength - 1);
        minor = std::clamp(minor, 0, minorLength - 1);
        return horizontal ? image.pixel(major, minor) : image.pixel(minor, major);
    };
    const int count = 2 * radius + 1;
    auto mean = [&](int sum) { return (2 * sum + count) / (2 * count); };
    QImage result(image.size(), imagePixelFormat);
    for (int major = 0; major < majorLength; ++major)
        for (int minor = 0; minor < minorLength; ++minor) {
            const int line = minor - offset(major);
            int red = 0, green = 0, blue = 0, alpha = 0;
            for (int step = major - radius; step <= major + radius; ++step) {
                const QRgb sample = pixel(step, line + offset(step));
                red += qRed(sample);
                green += qGreen(sample);
                blue += qBlue(sample);
                alpha += qAlpha(sample);
            }
            const QRgb value = qRgba(mean(red), mean(green), mean(blue), mean(alpha));
            horizontal ? result.setPixel(major, minor, value) : result.setPixel(minor, major, value);
        }
    return result;
}

// Where two images of one size first differ, for a readable failure; empty when they are the same.
std::string firstDifference(const QImage& actual, const QImage& expected)
{
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QString("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16)
                    .toStdString();
    return {};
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

TEST(DirectionalBlur, TakesTheRoundedMeanAlongEachLineAtEveryAngle)
{
    struct Case {
        const char* name;
        QSize size;
        std::vector<int> radii;
    };
    // Sides that are not multiples of any block size, boxes of about 64 pixels, boxes that just fit and
    // just miss 16-bit sums, and boxes longer than the image.
    const Case cases[] = {
        { "wider than several lines' worth", { 133, 71 }, { 1, 4, 20 } },
        { "smaller than the box", { 19, 13 }, { 31, 32, 40, 128, 129, 300 } },
    };
    const double angles[] = { 0, std::numbers::pi / 4, 3 * std::numbers::pi / 4, std::numbers::pi / 2, std::numbers::pi / 2 - 0.001,
        std::numbers::pi / 2 + 0.02, 0.79, -0.01, -1.2, 2.0, 0.3 };
    for (const Case& c : cases) {
        const QImage image = noiseImage(c.size.width(), c.size.height());
        for (int radius : c.radii)
            for (double angle : angles) {
                SCOPED_TRACE(testing::Message() << c.name << ", radius " << radius << ", angle " << angle);
                const QImage blurred = directionallyBlurred(image, radius, angle);
                ASSERT_EQ(blurred.size(), image.size());
                EXPECT_EQ(firstDifference(blurred, referenceBlurred(image, radius, angle)), "");
            }
    }
}

}
