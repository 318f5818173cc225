// The variants of the image kernels that write into buffers a caller keeps give exactly the pixels of
// the variants that return new images, whatever the buffers held before.
#include "platform/image/BlockPixelation.h"
#include "platform/image/BoxReduction.h"
#include "platform/image/DirectionalBlur.h"
#include "platform/image/ExtentImage.h"
#include "platform/image/ImageCrop.h"
#include "platform/image/ZoomBlur.h"
#include "platform/image/tests/ImageKernelTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::reusedBufferKernelTests {
namespace {

// Colours that change from pixel to pixel, with some transparency.
QImage patternImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int alpha = (x * 7 + y * 3) % 3 == 0 ? 128 : 255;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256, alpha)));
        }
    return image;
}

TEST(ReusedBufferKernels, BoxReductionMatchesTheBlockMeans)
{
    // Blocks of more than 257 rows sum in wide lanes; rows of a width that is no multiple of 16 pixels
    // end in columns summed one at a time.
    struct Case {
        int width;
        int height;
        int factor;
    };
    for (const Case& test : { Case { 600, 530, 3 }, Case { 600, 530, 260 }, Case { 600, 530, 300 }, Case { 601, 50, 12 }, Case { 13, 30, 2 } }) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height << " by " << test.factor);
        const QImage source = patternImage(test.width, test.height);
        const int factor = test.factor;
        QImage reduced;
        BoxReductionBuffers buffers;
        ASSERT_TRUE(boxReducedInto(source, factor, reduced, buffers));
        for (int row = 0; row < reduced.height(); ++row)
            for (int column = 0; column < reduced.width(); ++column) {
                std::uint64_t sums[4] = {};
                std::uint64_t count = 0;
                for (int y = row * factor; y < std::min(source.height(), (row + 1) * factor); ++y)
                    for (int x = column * factor; x < std::min(source.width(), (column + 1) * factor); ++x) {
                        const uchar* pixel = source.constScanLine(y) + x * 4;
                        for (int channel = 0; channel < 4; ++channel)
                            sums[channel] += pixel[channel];
                        ++count;
                    }
                const uchar* pixel = reduced.constScanLine(row) + column * 4;
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_EQ(pixel[channel], (sums[channel] + count / 2) / count) << column << ", " << row;
            }
    }
}

TEST(ReusedBufferKernels, PixelationInPlaceMatchesANewImage)
{
    const QImage source = patternImage(97, 61);
    BlockPixelationBuffers buffers;
    for (double side : { 4.0, 7.5, 13.0 }) {
        SCOPED_TRACE(side);
        QImage inPlace = source.copy();
        ASSERT_TRUE(blockPixelateInPlace(inPlace, side, 3.25, -1.5, buffers));
        EXPECT_EQ(inPlace, blockPixelated(source, side, 3.25, -1.5));
    }
    QImage shared = source;
    ASSERT_TRUE(blockPixelateInPlace(shared, 5, 0, 0, buffers));
    EXPECT_EQ(source, patternImage(97, 61));
}

TEST(ReusedBufferKernels, BlursIntoKeptBuffersMatchNewImages)
{
    const QImage source = patternImage(120, 80);
    QImage target = filledTestImage(120, 80, qRgba(9, 9, 9, 255));
    ASSERT_TRUE(directionallyBlurredInto(source, 6.4, 0.7, target));
    EXPECT_EQ(target, directionallyBlurred(source, 6.4, 0.7));
    EXPECT_FALSE(directionallyBlurredInto(source, 0.2, 0.7, target));

    ZoomBlurBuffers buffers;
    buffers.scratch = filledTestImage(120, 80, qRgba(1, 2, 3, 255));
    for (double amount : { 0.8, 12.0, -30.0 }) {
        SCOPED_TRACE(amount);
        ASSERT_TRUE(zoomBlurredInto(source, QPointF(70, 20), amount, target, buffers));
        EXPECT_EQ(target, zoomBlurred(source, QPointF(70, 20), amount));
    }
}

TEST(ReusedBufferKernels, BlendingInPlaceMatchesANewImage)
{
    const ExtentImage background(patternImage(90, 70), { 10, 5 });
    const ExtentImage foreground(filledTestImage(50, 40, qRgba(200, 20, 40, 255)), { 20, 15 });
    const std::vector<Rect> rects { { 22.3, 17.6, 30.2, 20.5 }, { 40, 30, 25.5, 22.25 } };
    ImageMask mask = ImageMask::ofRects({ 0, 0, 200, 200 }, { { 1, 1, 5, 5 } });
    mask.setRects(background.extent(), rects);
    const ExtentImage expected = blendedWithMask(foreground, background, mask);
    QImage pixels = background.pixels().copy();
    ASSERT_TRUE(blendWithMaskInPlace(pixels, { 10, 5 }, foreground, mask));
    EXPECT_EQ(pixels, expected.pixels());
    // A mask over the rectangles' union alone covers their pixels as one over the whole image.
    mask.setRects(Rect { 22.3, 17.6, 43.2, 36.65 }.integral(), rects);
    pixels = background.pixels().copy();
    ASSERT_TRUE(blendWithMaskInPlace(pixels, { 10, 5 }, foreground, mask));
    EXPECT_EQ(pixels, expected.pixels());
}

TEST(ReusedBufferKernels, KeepingUnderMaskRowsMatchesTheMaskWithinItsExtent)
{
    // A mask with a soft, holed interior row, a row without opaque pixels and a clear row.
    QImage maskPixels = filledTestImage(40, 30, qRgba(0, 0, 0, 0));
    for (int y = 2; y < 28; ++y)
        for (int x = 3; x < 37; ++x)
            maskPixels.setPixel(x, y, qRgba(255, 255, 255, 255));
    for (int y = 0; y < 30; ++y)
        maskPixels.setPixel(3, y, qRgba(100, 100, 100, 100));
    maskPixels.setPixel(20, 10, qRgba(0, 0, 0, 0));
    maskPixels.setPixel(25, 12, qRgba(50, 50, 50, 50));
    for (int x = 0; x < 40; ++x)
        maskPixels.setPixel(x, 15, qRgba(60, 60, 60, 60));
    const ExtentImage mask(maskPixels, { 7, 4 });
    const AlphaMaskRows rows(mask);
    const QImage source = patternImage(60, 50);
    QImage whole = source.copy();
    keepUnderAlphaMask(whole, { 0, 0 }, mask);
    QImage within = source.copy();
    keepUnderAlphaMaskWithin(within, { 0, 0 }, rows);
    const Rect maskExtent = mask.extent();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= maskExtent.minX() && x < maskExtent.maxX() && 50 - y - 1 >= maskExtent.minY() && 50 - y - 1 < maskExtent.maxY();
            ASSERT_EQ(within.pixel(x, y), inside ? whole.pixel(x, y) : source.pixel(x, y)) << x << ", " << y;
        }
}

TEST(ReusedBufferKernels, TheCropsPixelRectangleIsWhatTheCropKeeps)
{
    const QImage frame = patternImage(64, 32);
    const auto area = croppedPixelRect(frame.size(), Rect { 0.25, 0.1, 0.5, 0.6 });
    ASSERT_TRUE(area);
    EXPECT_EQ(croppedImage(frame, Rect { 0.25, 0.1, 0.5, 0.6 }), frame.copy(*area));
    EXPECT_FALSE(croppedPixelRect(frame.size(), Rect { 0.0005, 0, 1, 0.9995 }));
    EXPECT_FALSE(croppedPixelRect(frame.size(), Rect { 0.1, 0.1, 0.005, 0.5 }));
    EXPECT_FALSE(croppedPixelRect(frame.size(), std::nullopt));
}

}
}
