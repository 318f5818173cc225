#include "platform/image/BoxReduction.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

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
