#include "platform/image/PerspectiveWarp.h"

#include "platform/image/tests/ImageKernelTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace kestrovane::perspectiveWarpTests {
namespace {

// 40 × 40: red in the top half (rows 0 to 19, the upper half of the y-up extent), blue below.
ExtentImage halvesImage()
{
    QImage pixels = filledTestImage(40, 40, qRgb(0, 0, 255));
    QPainter painter(&pixels);
    painter.fillRect(0, 0, 40, 20, Qt::red);
    painter.end();
    return ExtentImage(std::move(pixels));
}

QRgb at(const ExtentImage& image, int x, int y)
{
    return image.pixels().pixel(x - static_cast<int>(image.extent().minX()), static_cast<int>(image.extent().maxY()) - 1 - y);
}

TEST(PerspectiveWarpTests, TheRectanglesOwnCornersLeaveThePictureInPlace)
{
    const Rect rect { 0, 0, 40, 40 };
    ExtentImage warped = perspectiveWarped(halvesImage(), rect, { { 0, 40 }, { 40, 40 }, { 0, 0 }, { 40, 0 } }, rect);
    EXPECT_EQ(warped.extent(), rect);
    EXPECT_EQ(at(warped, 20, 35), qRgb(255, 0, 0));
    EXPECT_EQ(at(warped, 20, 5), qRgb(0, 0, 255));
}

TEST(PerspectiveWarpTests, CornersMovedInwardShrinkThePictureAndLeaveTheRestClear)
{
    const Rect rect { 0, 0, 40, 40 };
    // The top edge pulled in to 10...30 and the whole picture moved up: a trapezoid, y up.
    ExtentImage warped = perspectiveWarped(halvesImage(), rect, { { 10, 40 }, { 30, 40 }, { 0, 20 }, { 40, 20 } }, rect);
    EXPECT_EQ(warped.extent(), rect);
    EXPECT_EQ(qAlpha(at(warped, 20, 5)), 0);
    EXPECT_EQ(qAlpha(at(warped, 2, 38)), 0);
    EXPECT_EQ(at(warped, 20, 36), qRgb(255, 0, 0));
    EXPECT_EQ(at(warped, 20, 22), qRgb(0, 0, 255));
}

TEST(PerspectiveWarpTests, CornersThatMakeNoWarpLeaveTheImageUnchanged)
{
    const Rect rect { 0, 0, 40, 40 };
    ExtentImage image = halvesImage();
    ExtentImage collapsed = perspectiveWarped(image, rect, { { 5, 5 }, { 5, 5 }, { 5, 5 }, { 5, 5 } }, rect);
    EXPECT_EQ(collapsed.pixels(), image.pixels());
    EXPECT_TRUE(perspectiveWarped(ExtentImage(), rect, { { 0, 40 }, { 40, 40 }, { 0, 0 }, { 40, 0 } }, rect).isNull());
}

}
}
