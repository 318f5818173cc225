#include "platform/image/BlockPixelation.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace blockPixelationTests {

using namespace kestrovane;

namespace {

// Every pixel a different opaque colour, so block averages are easy to recompute.
QImage gradientImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 11) % 256, (x * y) % 256, 255));
    return image;
}

QRgb averageOf(const QImage& image, int left, int top, int right, int bottom)
{
    long sums[4] = {};
    long count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            QRgb pixel = image.pixel(x, y);
            sums[0] += qRed(pixel);
            sums[1] += qGreen(pixel);
            sums[2] += qBlue(pixel);
            sums[3] += qAlpha(pixel);
            ++count;
        }
    }
    auto mean = [count](long total) { return int((total + count / 2) / count); };
    return qRgba(mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3]));
}

}

TEST(BlockPixelation, BlocksCutByTheEdgeAverageOnlyTheirOwnPixels)
{
    // 10 is not a multiple of 4: the last column and row of blocks are two pixels wide.
    QImage image = gradientImage(10, 10);
    QImage result = blockPixelated(image, 4);
    ASSERT_EQ(result.size(), image.size());
    struct Block {
        int left, top, right, bottom;
    };
    for (Block block : { Block { 0, 0, 4, 4 }, Block { 4, 0, 8, 4 }, Block { 8, 0, 10, 4 }, Block { 8, 8, 10, 10 }, Block { 0, 8, 4, 10 } }) {
        SCOPED_TRACE(testing::Message() << block.left << "," << block.top);
        const QRgb expected = averageOf(image, block.left, block.top, block.right, block.bottom);
        for (int y = block.top; y < block.bottom; ++y)
            for (int x = block.left; x < block.right; ++x)
                ASSERT_EQ(result.pixel(x, y), expected) << x << "," << y;
        EXPECT_EQ(qAlpha(expected), 255);
    }
}

TEST(BlockPixelation, FractionalSidesPlaceEachPixelByItsCentre)
{
    // Side 21.6: the centre of pixel 21 (21.5) lies in the first block, that of pixel 22 (22.5) in the
    // second; the second block ends at 43.2, so pixel 42 is its last.
    QImage image = gradientImage(50, 3);
    QImage result = blockPixelated(image, 21.6);
    EXPECT_EQ(result.pixel(0, 0), result.pixel(21, 0));
    EXPECT_NE(result.pixel(21, 0), result.pixel(22, 0));
    EXPECT_EQ(result.pixel(22, 0), averageOf(image, 22, 0, 43, 3));
    EXPECT_EQ(result.pixel(42, 2), result.pixel(22, 0));
    EXPECT_EQ(result.pixel(43, 0), averageOf(image, 43, 0, 50, 3));
}

TEST(BlockPixelation, TheGridIsAnchoredAtTheTopLeftCorner)
{
    QImage image(8, 8, imagePixelFormat);
    image.fill(qRgba(0, 0, 0, 255));
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    QImage result = blockPixelated(image, 4);
    EXPECT_EQ(result.pixel(3, 3), qRgba(16, 16, 16, 255));
    EXPECT_EQ(result.pixel(4, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(result.pixel(0, 4), qRgba(0, 0, 0, 255));
}

TEST(BlockPixelation, SidesBelowOneOrNotANumberKeepEachPixel)
{
    QImage image = gradientImage(6, 5);
    for (double side : { 0.0, -2.0, 1.0, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(side);
        EXPECT_EQ(blockPixelated(image, side), image);
    }
}

TEST(BlockPixelation, AHugeSideMakesOneBlockOfTheWholeImage)
{
    QImage image = gradientImage(9, 7);
    QImage result = blockPixelated(image, std::numeric_limits<double>::infinity());
    const QRgb expected = averageOf(image, 0, 0, 9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(result.pixel(x, y), expected);
}

TEST(BlockPixelation, OtherPixelLayoutsAreConvertedAndNullStaysNull)
{
    QImage image(4, 4, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 30));
    QImage result = blockPixelated(image, 4);
    EXPECT_EQ(result.format(), imagePixelFormat);
    EXPECT_EQ(result.pixel(3, 3), qRgba(10, 20, 30, 255));
    EXPECT_TRUE(blockPixelated(QImage(), 4).isNull());
}

TEST(BlockPixelation, AGridOriginShiftsTheBlocks)
{
    QImage image = gradientImage(20, 12);
    // The grid runs through (-1, 2): the first column block is x 0..2, then 3..6; the first row block
    // is y 0..1, then 2..5.
    QImage shifted = blockPixelated(image, 4, -1, 2);
    EXPECT_EQ(shifted.pixel(0, 0), averageOf(image, 0, 0, 3, 2));
    EXPECT_EQ(shifted.pixel(3, 2), averageOf(image, 3, 2, 7, 6));
    EXPECT_EQ(shifted.pixel(6, 5), averageOf(image, 3, 2, 7, 6));
    // Moving the origin by whole blocks changes nothing.
    EXPECT_EQ(blockPixelated(image, 4, 399, -398), shifted);
    EXPECT_EQ(blockPixelated(image, 4, 0, 0), blockPixelated(image, 4));
}

}
