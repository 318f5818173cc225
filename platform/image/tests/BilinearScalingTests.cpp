#include "platform/image/BilinearScaling.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace bilinearScalingTests {

using namespace kestrovane;

namespace {

// A horizontal ramp: column x has red 100 × x.
QImage ramp()
{
    QImage image(3, 2, imagePixelFormat);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgba(100 * x, 0, 0, 255));
    return image;
}

}

TEST(BilinearScaling, InterpolatesBetweenPixelCentresAndRepeatsTheEdges)
{
    QImage target(12, 4, imagePixelFormat);
    target.fill(Qt::transparent);
    BilinearScalingBuffers buffers;
    // Scale 4: target column c samples the source at (c + 0.5) / 4.
    ASSERT_TRUE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), 4, 0, 0, target, target.rect(), buffers));
    struct Case {
        int column;
        int red;
    };
    // Columns 0 and 1 lie left of the first centre and repeat it; column 4 samples 1.125, five eighths of
    // the way from the first centre to the second.
    for (const Case& test : { Case { 0, 0 }, Case { 1, 0 }, Case { 4, 63 }, Case { 6, 113 }, Case { 11, 200 } }) {
        SCOPED_TRACE(test.column);
        EXPECT_NEAR(qRed(target.pixel(test.column, 2)), test.red, 1);
        EXPECT_EQ(qAlpha(target.pixel(test.column, 2)), 255);
    }
}

TEST(BilinearScaling, HoldsSamplesToTheSourceAreaAndWritesOnlyTheTargetArea)
{
    QImage target(12, 4, imagePixelFormat);
    target.fill(Qt::transparent);
    BilinearScalingBuffers buffers;
    // Only the first two source columns may be read: the right part repeats column 1.
    ASSERT_TRUE(bilinearScaledInto(ramp(), QRect(0, 0, 2, 2), 4, 0, 0, target, QRect(2, 1, 10, 2), buffers));
    EXPECT_EQ(qRed(target.pixel(11, 1)), 100);
    EXPECT_EQ(target.pixel(1, 1), 0u);
    EXPECT_EQ(target.pixel(5, 0), 0u);
    EXPECT_EQ(target.pixel(5, 3), 0u);
    // An offset moves the picture: with 4 target pixels of offset, column 4 shows column 0 of the scale.
    QImage moved(12, 4, imagePixelFormat);
    moved.fill(Qt::transparent);
    ASSERT_TRUE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), 4, 4, 0, moved, moved.rect(), buffers));
    EXPECT_EQ(moved.pixel(7, 2), target.pixel(3, 2));
}

TEST(BilinearScaling, WritesNothingForUnusableInput)
{
    QImage target(4, 4, imagePixelFormat);
    target.fill(Qt::transparent);
    BilinearScalingBuffers buffers;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(bilinearScaledInto(QImage(), QRect(0, 0, 1, 1), 1, 0, 0, target, target.rect(), buffers));
    EXPECT_FALSE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), 0, 0, 0, target, target.rect(), buffers));
    EXPECT_FALSE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), nan, 0, 0, target, target.rect(), buffers));
    EXPECT_FALSE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), 1, nan, 0, target, target.rect(), buffers));
    EXPECT_FALSE(bilinearScaledInto(ramp(), QRect(5, 5, 3, 2), 1, 0, 0, target, target.rect(), buffers));
    EXPECT_FALSE(bilinearScaledInto(ramp(), QRect(0, 0, 3, 2), 1, 0, 0, target, QRect(8, 8, 2, 2), buffers));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.pixel(x, y), 0u);
}

TEST(BilinearScaling, ATargetLargerThanTheCachesGetsTheSamePixels)
{
    // 2400 × 1800 pixels is over 16 MiB, which is written past the caches; its first rows, written on
    // their own, are an ordinary small target. Both start a pixel in, off the 16-byte grid.
    QImage source(7, 5, imagePixelFormat);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            source.setPixel(x, y, qRgba(30 * x, 40 * y, 200 - 20 * x, 255));
    QImage large(2400, 1800, imagePixelFormat);
    QImage small(2400, 12, imagePixelFormat);
    large.fill(Qt::transparent);
    small.fill(Qt::transparent);
    BilinearScalingBuffers buffers;
    ASSERT_TRUE(bilinearScaledInto(source, source.rect(), 343, 0, 0, large, QRect(1, 0, 2399, 1800), buffers));
    ASSERT_TRUE(bilinearScaledInto(source, source.rect(), 343, 0, 0, small, QRect(1, 0, 2399, 12), buffers));
    EXPECT_EQ(large.copy(0, 0, 2400, 12), small);
    EXPECT_EQ(large.pixel(0, 5), 0u);
    EXPECT_EQ(qAlpha(large.pixel(2399, 1799)), 255);
}

TEST(BilinearScaling, WideRowsMatchTheExactInterpolationThroughAndPastTheCaches)
{
    // Colours that change in every channel from pixel to pixel, some of them translucent.
    QImage source(37, 23, imagePixelFormat);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba((x * 71) % 256, (y * 43) % 256, ((x + y) * 29) % 256, (x * y) % 3 == 0 ? 140 : 255)));
    const double scale = 65.3;
    const double offsetX = -7.25;
    const double offsetY = 3.5;
    // The exact bilinear sample of one channel at a target pixel, its position held to the pixel centres.
    auto exact = [&](int column, int row, int channel) {
        auto axis = [scale](double position, int last) {
            const double held = std::clamp(position / scale - 0.5, 0.0, double(last));
            const int index = std::min(static_cast<int>(held), last - 1);
            return std::pair { index, held - index };
        };
        const auto [x, fx] = axis(column + 0.5 - offsetX, source.width() - 1);
        const auto [y, fy] = axis(row + 0.5 - offsetY, source.height() - 1);
        auto at = [&](int px, int py) { return double(source.constScanLine(py)[px * 4 + channel]); };
        const double top = at(x, y) * (1 - fx) + at(x + 1, y) * fx;
        const double bottom = at(x, y + 1) * (1 - fx) + at(x + 1, y + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    // A small target and one over 16 MiB, written past the caches; both areas start off every 16-byte
    // grid and end in a part of a cache line, so all the widths of the row loops write some of them.
    for (const QSize size : { QSize(1003, 40), QSize(2403, 1800) }) {
        SCOPED_TRACE(size.width());
        QImage target(size, imagePixelFormat);
        target.fill(Qt::transparent);
        const QRect area(3, 1, size.width() - 4, size.height() - 1);
        BilinearScalingBuffers buffers;
        ASSERT_TRUE(bilinearScaledInto(source, source.rect(), scale, offsetX, offsetY, target, area, buffers));
        for (int row = 0; row < size.height(); row += row < 40 ? 1 : 97)
            for (int column = 0; column < size.width(); ++column) {
                const uchar* pixel = target.constScanLine(row) + column * 4;
                if (!area.contains(column, row)) {
                    ASSERT_EQ(target.pixel(column, row), 0u) << column << ", " << row;
                    continue;
                }
                // The weights are in 256ths, so a sample may differ from the exact one by a level or two.
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_NEAR(pixel[channel], exact(column, row, channel), 2) << column << ", " << row << " channel " << channel;
                ASSERT_LE(qRed(target.pixel(column, row)), qAlpha(target.pixel(column, row)));
            }
    }
}

}
