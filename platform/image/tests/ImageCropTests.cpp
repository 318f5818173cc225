#include "platform/image/ImageCrop.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace imageCropTests {

using namespace kestrovane;

namespace {

// Each pixel's red and green channels hold its column and row.
QImage coordinateImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}

}

TEST(ImageCrop, KeepsTheCroppedPixelsFromTheTop)
{
    QImage frame = coordinateImage(200, 100);
    QImage cropped = croppedImage(frame, Rect { 0.25, 0.1, 0.5, 0.5 });
    ASSERT_EQ(cropped.size(), QSize(100, 50));
    EXPECT_EQ(qRed(cropped.pixel(0, 0)), 50);
    EXPECT_EQ(qGreen(cropped.pixel(0, 0)), 10);
    EXPECT_EQ(qRed(cropped.pixel(99, 49)), 149);
    EXPECT_EQ(qGreen(cropped.pixel(99, 49)), 59);
}

TEST(ImageCrop, LeavesTheFrameWhenTheCropKeepsAllOrAlmostNothing)
{
    QImage frame = coordinateImage(200, 100);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<Rect> crop;
    };
    const Case cases[] = {
        { "no crop", std::nullopt },
        { "whole frame within the tolerance", Rect { 0.0005, 0, 0.999, 1.0005 } },
        { "too narrow", Rect { 0.5, 0, 0.005, 1 } },
        { "outside the frame", Rect { 1.5, 0, 0.5, 1 } },
        { "not a number", Rect { nan, 0, 0.5, 0.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QImage result = croppedImage(frame, testCase.crop);
        EXPECT_EQ(result.size(), frame.size());
        EXPECT_EQ(result.cacheKey(), frame.cacheKey());
    }
}

TEST(ImageCrop, ACropReachingOutsideIsHeldToTheFrame)
{
    QImage cropped = croppedImage(coordinateImage(200, 100), Rect { 0.5, 0.5, -0.75, 0.75 });
    // Standardised to x from −0.25 to 0.5, then held to the frame: its left half, bottom half.
    ASSERT_EQ(cropped.size(), QSize(100, 50));
    EXPECT_EQ(qGreen(cropped.pixel(0, 0)), 50);
}

TEST(ImageCrop, ACutTakesWholePixelsOutwardAndStaysInsideTheImage)
{
    struct Case {
        const char* name;
        Rect pixels;
        QRect kept;
    };
    const Case cases[] = {
        { "whole pixels", Rect { 10, 20, 30, 40 }, QRect(10, 20, 30, 40) },
        { "fractions widen outward", Rect { 10.2, 20.9, 29.7, 39.05 }, QRect(10, 20, 30, 40) },
        { "negative size, standardised", Rect { 40, 60, -30, -40 }, QRect(10, 20, 30, 40) },
        { "reaching past the right and bottom", Rect { 150.5, 80, 100, 100 }, QRect(150, 80, 50, 20) },
        { "reaching past the left and top", Rect { -20, -5.5, 30.5, 10 }, QRect(0, 0, 11, 5) },
        { "less than a pixel", Rect { 3.25, 4.5, 0.5, 0.25 }, QRect(3, 4, 1, 1) },
    };
    const QImage image = coordinateImage(200, 100);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto cut = imageCutToPixels(image, testCase.pixels);
        ASSERT_TRUE(cut);
        ASSERT_EQ(cut->size(), testCase.kept.size());
        EXPECT_EQ(qRed(cut->pixel(0, 0)), testCase.kept.left());
        EXPECT_EQ(qGreen(cut->pixel(0, 0)), testCase.kept.top());
        const QPoint last(cut->width() - 1, cut->height() - 1);
        EXPECT_EQ(qRed(cut->pixel(last)), testCase.kept.right());
        EXPECT_EQ(qGreen(cut->pixel(last)), testCase.kept.bottom());
        // Nothing from outside the image: no pixel of the cut is transparent.
        EXPECT_EQ(qAlpha(cut->pixel(last)), 255);
    }
}

TEST(ImageCrop, ACutWithNothingLeftIsNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QImage image;
        Rect pixels;
    };
    const Case cases[] = {
        { "outside the image", coordinateImage(200, 100), Rect { 200, 0, 10, 10 } },
        { "above the image", coordinateImage(200, 100), Rect { 0, -20, 10, 20 } },
        { "no width", coordinateImage(200, 100), Rect { 10, 10, 0, 10 } },
        { "not a number", coordinateImage(200, 100), Rect { nan, 0, 10, 10 } },
        { "infinite", coordinateImage(200, 100), Rect { 0, 0, infinity, 10 } },
        { "no image", QImage(), Rect { 0, 0, 1, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(imageCutToPixels(testCase.image, testCase.pixels));
    }
}

}
