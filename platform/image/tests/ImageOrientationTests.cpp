#include "platform/image/ImageOrientation.h"

#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace imageOrientationTests {

using namespace kestrovane;

namespace {

constexpr int sourceWidth = 5;
constexpr int sourceHeight = 3;

// Every pixel tells where it came from: red the column, green the row; the alpha is uneven so that a
// lossy path through another pixel layout would show.
QImage coordinateImage()
{
    QImage image(sourceWidth, sourceHeight, imagePixelFormat);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
            image.setPixel(x, y, qRgba(x * 40, y * 40, 0, 255 - x * 20));
    return image;
}

// Where a source pixel lands: mirrored first, then turned clockwise on a y-down screen.
std::pair<int, int> landing(int x, int y, int degrees, bool flipHorizontally, bool flipVertically)
{
    if (flipHorizontally)
        x = sourceWidth - 1 - x;
    if (flipVertically)
        y = sourceHeight - 1 - y;
    switch (degrees) {
    case 90:
        return { sourceHeight - 1 - y, x };
    case 180:
        return { sourceWidth - 1 - x, sourceHeight - 1 - y };
    case 270:
        return { y, sourceWidth - 1 - x };
    default:
        return { x, y };
    }
}

}

TEST(ImageOrientation, MovesEveryPixelWhereTheTurnAndMirrorPutIt)
{
    struct Case {
        const char* name;
        int degrees;
        bool flipHorizontally;
        bool flipVertically;
    };
    const std::vector<Case> cases {
        { "unchanged", 0, false, false },
        { "a quarter turn", 90, false, false },
        { "a half turn", 180, false, false },
        { "three quarters", 270, false, false },
        { "mirrored left to right", 0, true, false },
        { "mirrored top to bottom", 0, false, true },
        { "mirrored, then turned", 90, true, false },
        { "an angle that is no quarter turn", 45, false, true },
    };
    const QImage source = coordinateImage();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto oriented = orientedImage(source, testCase.degrees, testCase.flipHorizontally, testCase.flipVertically);
        ASSERT_TRUE(oriented);
        EXPECT_EQ(oriented->format(), imagePixelFormat);
        const bool sideways = testCase.degrees == 90 || testCase.degrees == 270;
        ASSERT_EQ(oriented->width(), sideways ? sourceHeight : sourceWidth);
        ASSERT_EQ(oriented->height(), sideways ? sourceWidth : sourceHeight);
        for (int y = 0; y < sourceHeight; ++y)
            for (int x = 0; x < sourceWidth; ++x) {
                const auto [toX, toY] = landing(x, y, testCase.degrees, testCase.flipHorizontally, testCase.flipVertically);
                EXPECT_EQ(oriented->pixel(toX, toY), source.pixel(x, y)) << x << "," << y;
            }
    }
}

// The bottom-left corner is the top-left one after a clockwise quarter turn.
TEST(ImageOrientation, AQuarterTurnIsClockwise)
{
    QImage source(4, 2, imagePixelFormat);
    source.fill(qRgba(0, 0, 0, 255));
    source.setPixel(0, 1, qRgba(255, 255, 255, 255));
    const auto turned = orientedImage(source, 90, false, false);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixel(0, 0), qRgba(255, 255, 255, 255));
}

TEST(ImageOrientation, ANullImageGivesNone)
{
    EXPECT_FALSE(orientedImage(QImage(), 90, true, false));
}

}
