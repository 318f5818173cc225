#include "platform/image/BoxReduction.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace boxReductionTests {

using namespace kestrovane;

TEST(BoxReduction, EachPixelIsTheMeanOfItsBlockAndShorterEdgeBlocksCountTheirOwnPixels)
{
    // 5 × 3 reduced by 2: blocks of 2 × 2, the last column and row of blocks narrower.
    QImage image(5, 3, imagePixelFormat);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgba(x * 50, y * 100, 10, 255));
    QImage reduced;
    ASSERT_TRUE(boxReducedInto(image, 2, reduced));
    ASSERT_EQ(reduced.size(), QSize(3, 2));
    struct Case {
        int x, y;
        QRgb expected;
    };
    for (const Case& test : { Case { 0, 0, qRgba(25, 50, 10, 255) }, Case { 2, 0, qRgba(200, 50, 10, 255) }, Case { 1, 1, qRgba(125, 200, 10, 255) },
             Case { 2, 1, qRgba(200, 200, 10, 255) } }) {
        SCOPED_TRACE(testing::Message() << test.x << "," << test.y);
        EXPECT_EQ(reduced.pixel(test.x, test.y), test.expected);
    }
}

TEST(BoxReduction, ReusesATargetOfTheRightSizeAndKeepsPremultipliedPixelsValid)
{
    QImage image(8, 8, imagePixelFormat);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qPremultiply(qRgba(255, 255, 255, 3)) : qPremultiply(qRgba(255, 0, 0, 0)));
    QImage reduced(2, 2, imagePixelFormat);
    const uchar* before = reduced.constBits();
    ASSERT_TRUE(boxReducedInto(image, 4, reduced));
    EXPECT_EQ(reduced.constBits(), before);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            QRgb pixel = reduced.pixel(x, y);
            EXPECT_LE(qRed(pixel), qAlpha(pixel));
            EXPECT_LE(qBlue(pixel), qAlpha(pixel));
        }
}

TEST(BoxReduction, RefusesWhatItCannotReduce)
{
    QImage reduced(3, 3, imagePixelFormat);
    EXPECT_FALSE(boxReducedInto(QImage(), 2, reduced));
    EXPECT_TRUE(reduced.isNull());
    QImage image(4, 4, imagePixelFormat);
    image.fill(Qt::blue);
    EXPECT_FALSE(boxReducedInto(image, 0, reduced));
    EXPECT_FALSE(boxReducedInto(image.convertToFormat(QImage::Format_RGB888), 2, reduced));
    ASSERT_TRUE(boxReducedInto(image, 1, reduced));
    EXPECT_EQ(reduced, image);
}

TEST(BoxReduction, WideImagesAndLargeFactorsGiveTheExactRoundedMeanOfEveryBlock)
{
    // Widths that leave part of a 64- and a 16-byte block at the end of each row, factors that leave
    // narrower blocks on the right and bottom, bands taller than 257 rows, summed in wider lanes, and a
    // block whose sums no longer fit the 32-bit vector lanes.
    struct Case {
        const char* name;
        int width, height, factor;
    };
    const Case cases[] = {
        { "odd sizes, factor 3", 131, 29, 3 },
        { "factor 12 as a 4K frame has", 397, 50, 12 },
        { "factor 12, an exact multiple", 384, 24, 12 },
        { "one block wider than the image", 21, 5, 40 },
        { "bands taller than 257 rows", 610, 601, 300 },
        { "a block of more than 2^23 pixels", 2900, 2900, 2900 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QImage image(test.width, test.height, imagePixelFormat);
        for (int y = 0; y < test.height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < test.width; ++x)
                line[x] = qPremultiply(qRgba((x * 71 + y) % 256, (y * 43) % 256, ((x + y) * 29) % 256, (x * y) % 5 == 0 ? 90 + x % 100 : 255));
        }
        QImage reduced;
        ASSERT_TRUE(boxReducedInto(image, test.factor, reduced));
        ASSERT_EQ(reduced.size(), QSize((test.width + test.factor - 1) / test.factor, (test.height + test.factor - 1) / test.factor));
        for (int by = 0; by < reduced.height(); ++by)
            for (int bx = 0; bx < reduced.width(); ++bx) {
                std::uint64_t sums[4] = {};
                std::uint64_t pixels = 0;
                for (int y = by * test.factor; y < std::min(test.height, (by + 1) * test.factor); ++y)
                    for (int x = bx * test.factor; x < std::min(test.width, (bx + 1) * test.factor); ++x, ++pixels)
                        for (int channel = 0; channel < 4; ++channel)
                            sums[channel] += image.constScanLine(y)[x * 4 + channel];
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_EQ(reduced.constScanLine(by)[bx * 4 + channel], (sums[channel] + pixels / 2) / pixels) << bx << ", " << by << " channel " << channel;
            }
    }
}

}
