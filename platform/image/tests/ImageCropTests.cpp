#include "platform/image/ImageCrop.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>
#include <limits>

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
