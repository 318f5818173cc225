#include "platform/image/LanczosScaling.h"

#include "ImageKernelTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace lanczosScalingTests {

using namespace kestrovane;

TEST(LanczosScaling, KeepsAFlatColourFlatAtEveryScale)
{
    const QRgb colour = qRgba(40, 120, 200, 255);
    const QImage image = filledTestImage(64, 48, colour);
    for (double scale : { 0.1, 0.25, 0.5, 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        const int width = static_cast<int>(std::floor(64 * scale));
        const int height = static_cast<int>(std::floor(48 * scale));
        QImage scaled = lanczosScaled(image, scale, width, height);
        ASSERT_EQ(scaled.size(), QSize(width, height));
        EXPECT_EQ(scaled.format(), imagePixelFormat);
        EXPECT_TRUE(isUniform(scaled, colour, 1));
    }
}

TEST(LanczosScaling, ReducesASharpEdgeWithoutInventingColour)
{
    // Left half opaque red, right half transparent: after a quarter scale the far ends keep their
    // values, the middle is in between, and overshoot never makes colour exceed alpha.
    QImage image = filledTestImage(64, 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    QImage scaled = lanczosScaled(image, 0.25, 16, 2);
    ASSERT_FALSE(scaled.isNull());
    EXPECT_EQ(qAlpha(scaled.pixel(0, 1)), 255);
    EXPECT_EQ(qAlpha(scaled.pixel(15, 1)), 0);
    EXPECT_GT(qAlpha(scaled.pixel(7, 1)), 127);
    EXPECT_LT(qAlpha(scaled.pixel(7, 1)), 255);
    EXPECT_GT(qAlpha(scaled.pixel(8, 1)), 0);
    EXPECT_LT(qAlpha(scaled.pixel(8, 1)), 128);
    for (int x = 0; x < 16; ++x) {
        QRgb pixel = scaled.pixel(x, 0);
        EXPECT_LE(qRed(pixel), qAlpha(pixel));
        EXPECT_EQ(qGreen(pixel), 0);
    }
}

TEST(LanczosScaling, LeavesTargetPixelsBeyondTheScaledImageTransparent)
{
    QImage scaled = lanczosScaled(filledTestImage(10, 10, qRgba(255, 255, 255, 255)), 0.5, 8, 8);
    ASSERT_EQ(scaled.size(), QSize(8, 8));
    EXPECT_EQ(qAlpha(scaled.pixel(4, 4)), 255);
    EXPECT_EQ(qAlpha(scaled.pixel(5, 0)), 0);
    EXPECT_EQ(qAlpha(scaled.pixel(0, 5)), 0);
}

TEST(LanczosScaling, RefusesUnusableScalesAndSizes)
{
    const QImage image = filledTestImage(4, 4, qRgba(1, 2, 3, 255));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(lanczosScaled(image, nan, 2, 2).isNull());
    EXPECT_TRUE(lanczosScaled(image, infinity, 2, 2).isNull());
    EXPECT_TRUE(lanczosScaled(image, 0, 2, 2).isNull());
    EXPECT_TRUE(lanczosScaled(image, 0.5, 0, 2).isNull());
    EXPECT_TRUE(lanczosScaled(QImage(), 0.5, 2, 2).isNull());
}

TEST(LanczosScaling, ShareWithinTheImageFallsAcrossItsEnds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double position;
        int first;
        int end;
        double share;
    };
    const Case cases[] = {
        { "well inside", 5, 0, 10, 1 },
        { "on the centre of the first pixel: only that pixel counts", 0.5, 0, 10, 1 },
        { "on the first end: half the kernel", 0, 0, 10, 0.5 },
        { "on the far end: half the kernel", 10, 0, 10, 0.5 },
        { "beyond the reach of the kernel", -5, 0, 10, 0 },
        { "no pixels", 5, 3, 3, 0 },
        { "not a number", nan, 0, 10, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_NEAR(lanczosShareWithin(test.position, test.first, test.end), test.share, 1e-9);
    }
    // A quarter of a pixel beyond the centre of the last one, the first positive lobe beyond the end
    // is missing; three quarters in, the negative lobe beyond it is missing and the share is held at 1.
    EXPECT_LT(lanczosShareWithin(9.75, 0, 10), 0.95);
    EXPECT_DOUBLE_EQ(lanczosShareWithin(9.25, 0, 10), 1);
}

}
