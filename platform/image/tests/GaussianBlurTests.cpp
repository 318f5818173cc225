#include "platform/image/GaussianBlur.h"

#include "platform/exec/ForkJoinPool.h"

#include "platform/image/ImageFormat.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace gaussianBlurTests {

using namespace kestrovane;

namespace {

QImage filledImage(int width, int height, QRgb colour, QImage::Format format = imagePixelFormat)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

int alphaMinimum(const QImage& image)
{
    int minimum = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            minimum = std::min(minimum, qAlpha(image.pixel(x, y)));
    return minimum;
}

}

TEST(GaussianBlur, KeepsTheBoundsAndLeavesNoTransparentFringe)
{
    QImage image = filledImage(37, 23, qRgba(10, 200, 30, 255));
    for (int x = 0; x < 37; x += 2)
        image.setPixel(x, 11, qRgba(255, 255, 255, 255));
    for (double sigma : { 0.5, 2.0, 10.8, 40.0 }) {
        SCOPED_TRACE(sigma);
        QImage blurred = gaussianBlurred(image, sigma);
        EXPECT_EQ(blurred.size(), image.size());
        EXPECT_EQ(blurred.format(), imagePixelFormat);
        EXPECT_EQ(alphaMinimum(blurred), 255);
    }
}

TEST(GaussianBlur, RepeatsEdgePixelsSoEdgesDoNotFade)
{
    // A uniform image must stay exactly uniform up to its very edge.
    QImage blurred = gaussianBlurred(filledImage(16, 9, qRgba(90, 120, 150, 255)), 6);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(blurred.pixel(x, y), qRgba(90, 120, 150, 255)) << x << "," << y;
}

TEST(GaussianBlur, SpreadsAPointAsAGaussianWhoseDeviationIsTheSigma)
{
    // One row, so the vertical pass changes nothing and the horizontal profile is the kernel itself.
    const double sigma = 3;
    QImage image = filledImage(81, 1, qRgba(0, 0, 0, 255));
    image.setPixel(40, 0, qRgba(255, 255, 255, 255));
    QImage blurred = gaussianBlurred(image, sigma);
    const double peak = 255 / (sigma * std::sqrt(2 * M_PI));
    for (int distance = 0; distance <= 6; ++distance) {
        SCOPED_TRACE(distance);
        const double expected = peak * std::exp(-distance * distance / (2 * sigma * sigma));
        EXPECT_NEAR(qRed(blurred.pixel(40 + distance, 0)), expected, 1.0);
        EXPECT_EQ(blurred.pixel(40 + distance, 0), blurred.pixel(40 - distance, 0));
    }
}

TEST(GaussianBlur, AHugeSigmaFinishesAndEvensTheImageOut)
{
    QImage image = filledImage(40, 30, qRgba(0, 0, 0, 255));
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixel(x, y, qRgba(255, 255, 255, 255));
    for (double sigma : { 1e12, 1e300, std::numeric_limits<double>::max() }) {
        SCOPED_TRACE(sigma);
        QImage blurred = gaussianBlurred(image, sigma);
        ASSERT_EQ(blurred.size(), image.size());
        for (int x = 0; x < 40; x += 13)
            EXPECT_NEAR(qRed(blurred.pixel(x, 15)), 127.5, 1.0) << x;
        EXPECT_EQ(alphaMinimum(blurred), 255);
    }
}

TEST(GaussianBlur, ASigmaThatIsNotPositiveLeavesThePixels)
{
    QImage image = filledImage(5, 4, qRgb(1, 2, 3), QImage::Format_RGB32);
    image.setPixel(2, 2, qRgb(200, 100, 50));
    for (double sigma : { 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(sigma);
        QImage result = gaussianBlurred(image, sigma);
        EXPECT_EQ(result.format(), imagePixelFormat);
        EXPECT_EQ(result, image.convertToFormat(imagePixelFormat));
    }
}

TEST(GaussianBlur, AVanishingSigmaLeavesThePixels)
{
    QImage image = filledImage(6, 5, qRgba(10, 20, 30, 255));
    image.setPixel(3, 2, qRgba(200, 100, 50, 255));
    for (double sigma : { 1e-3, 1e-200, std::numeric_limits<double>::denorm_min() }) {
        SCOPED_TRACE(sigma);
        EXPECT_EQ(gaussianBlurred(image, sigma), image);
    }
}

TEST(GaussianBlur, ANullImageStaysNull)
{
    EXPECT_TRUE(gaussianBlurred(QImage(), 4).isNull());
}

TEST(GaussianBlur, AnImageThatCannotBeHeldInOurPixelLayoutGivesNull)
{
    // One bit a pixel fits in a few megabytes; four bytes a pixel would pass the longest row an image
    // may have, so the blur has no room for its result and says so with a null image.
    QImage wide(100'000'000, 1, QImage::Format_Mono);
    ASSERT_FALSE(wide.isNull());
    wide.fill(1);
    ASSERT_TRUE(inImagePixelFormat(wide).isNull());
    EXPECT_TRUE(gaussianBlurred(wide, 4).isNull());
}

TEST(GaussianBlur, KeepsPremultipliedPixelsValid)
{
    QImage image = filledImage(12, 12, qRgba(0, 0, 0, 0));
    image.setPixel(6, 6, qRgba(200, 10, 90, 200));
    image.setPixel(7, 6, qRgba(1, 1, 1, 1));
    QImage blurred = gaussianBlurred(image, 1.5);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            QRgb pixel = blurred.pixel(x, y);
            ASSERT_LE(qRed(pixel), qAlpha(pixel));
            ASSERT_LE(qGreen(pixel), qAlpha(pixel));
            ASSERT_LE(qBlue(pixel), qAlpha(pixel));
        }
    }
}

TEST(GaussianBlur, InPlaceWithKeptBuffersMatchesANewBlurAndLeavesTheCallersCopyAlone)
{
    QImage image = filledImage(29, 17, qRgba(0, 0, 0, 255));
    for (int x = 0; x < 29; x += 3)
        image.setPixel(x, x % 17, qRgba(240, 120, 60, 255));
    GaussianBlurBuffers buffers;
    // The rows of each pass shared among the threads of a pool give the same pixels.
    ForkJoinPool pool(3, "blur test");
    GaussianBlurBuffers pooledBuffers;
    for (double sigma : { 1.5, 6.0, 1.5 }) {
        SCOPED_TRACE(sigma);
        QImage blurred = image;
        ASSERT_TRUE(gaussianBlurInPlace(blurred, sigma, buffers));
        EXPECT_EQ(blurred, gaussianBlurred(image, sigma));
        QImage pooled = image;
        ASSERT_TRUE(gaussianBlurInPlace(pooled, sigma, pooledBuffers, pool));
        EXPECT_EQ(pooled, blurred);
        // The copies shared the pixels of `image`, which must not change.
        EXPECT_EQ(qRed(image.pixel(0, 0)), 240);
    }
    QImage foreign(4, 4, QImage::Format_RGB888);
    foreign.fill(Qt::red);
    EXPECT_FALSE(gaussianBlurInPlace(foreign, 2, buffers));
    QImage null;
    EXPECT_FALSE(gaussianBlurInPlace(null, 2, buffers));
}

TEST(GaussianBlur, RowsSharedAmongThreadsGiveTheSamePixels)
{
    // A soft-edged translucent shape on a clear picture, like a shadow's silhouette, in another layout.
    QImage shape(61, 37, QImage::Format_ARGB32);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x)
            shape.setPixel(x, y, x > 8 && x < 50 && y > 5 && y < 30 ? qRgba((x * 13) % 256, (y * 29) % 256, 200, 90 + (x + y) % 160) : qRgba(0, 0, 0, 0));
    for (double sigma : { 0.7, 4.0, 30.0 }) {
        const QImage expected = gaussianBlurred(shape, sigma);
        ASSERT_FALSE(expected.isNull());
        for (unsigned threads : { 0u, 1u, 2u, 3u, 8u, 100u })
            EXPECT_EQ(gaussianBlurred(shape, sigma, threads), expected) << "sigma " << sigma << ", " << threads << " threads";
    }
    // What the blur leaves alone is left alone here too.
    const QImage plain = filledImage(5, 4, qRgba(10, 20, 30, 255));
    EXPECT_EQ(gaussianBlurred(plain, std::numeric_limits<double>::quiet_NaN(), 4), plain);
    EXPECT_TRUE(gaussianBlurred(QImage(), 3, 4).isNull());
}

}
