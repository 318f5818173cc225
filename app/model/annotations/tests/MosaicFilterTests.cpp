#include "app/model/annotations/MosaicFilter.h"

#include "platform/image/BlockPixelation.h"
#include "platform/image/GaussianBlur.h"
#include "platform/image/ImageFormat.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace mosaicFilterTests {

using namespace kestrovane;

namespace {

using test::notANumber;

QImage checkerImage(int width, int height)
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, ((x / 3 + y / 3) % 2) ? qRgba(250, 240, 10, 255) : qRgba(5, 20, 200, 255));
    return image;
}

}

TEST(MosaicFilter, TheBlockSettingScalesWithTheShorterReferenceSide)
{
    struct Case {
        const char* name;
        double blockSize;
        Size reference;
        double blockSide;
        double radius;
    };
    const std::vector<Case> cases = {
        { "20 on 1920 x 1080", 20, { 1920, 1080 }, 21.6, 10.8 },
        { "2 on 1000 x 1000", 2, { 1000, 1000 }, 4, 2 },
        { "exactly 4", 4, { 1000, 1000 }, 4, 2 },
        { "portrait", 10, { 600, 2000 }, 6, 3 },
        { "empty reference", 20, { 0, 0 }, 4, 2 },
        { "one empty side", 20, { 1920, 0 }, 4, 2 },
        { "negative block size", -20, { 1920, 1080 }, 4, 2 },
        { "NaN block size", notANumber, { 1920, 1080 }, 4, 2 },
        { "NaN reference", 20, { notANumber, notANumber }, 4, 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const double size = MosaicFilter::effectiveBlockSize(testCase.blockSize, testCase.reference);
        EXPECT_NEAR(MosaicFilter::pixelateBlockSide(size), testCase.blockSide, 1e-12);
        EXPECT_NEAR(MosaicFilter::blurRadius(size), testCase.radius, 1e-12);
    }
}

TEST(MosaicFilter, EachStyleRunsItsKernelWithTheScaledSize)
{
    // The region passed in is smaller than the reference frame, and not a multiple of the block.
    const QImage region = checkerImage(50, 31);
    auto pixelated = MosaicFilter::filteredImage(region, MosaicStyle::pixelate, 20, { 1920, 1080 });
    ASSERT_TRUE(pixelated);
    EXPECT_EQ(*pixelated, blockPixelated(region, 21.6));
    auto blurred = MosaicFilter::filteredImage(region, MosaicStyle::blur, 20, { 1920, 1080 });
    ASSERT_TRUE(blurred);
    EXPECT_EQ(*blurred, gaussianBlurred(region, 10.8));
}

TEST(MosaicFilter, OutputKeepsTheBoundsAndIsOpaqueWhereTheInputIs)
{
    const QImage region = checkerImage(50, 31);
    for (auto style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        for (double blockSize : { 2.0, 20.0, 100.0, 1e9 }) {
            SCOPED_TRACE(testing::Message() << int(style) << " " << blockSize);
            auto filtered = MosaicFilter::filteredImage(region, style, blockSize, { 1920, 1080 });
            ASSERT_TRUE(filtered);
            ASSERT_EQ(filtered->size(), region.size());
            for (int y = 0; y < filtered->height(); ++y)
                for (int x = 0; x < filtered->width(); ++x)
                    ASSERT_EQ(qAlpha(filtered->pixel(x, y)), 255) << x << "," << y;
            EXPECT_NE(*filtered, region);
        }
    }
}

TEST(MosaicFilter, ANullImageComesBackNull)
{
    auto filtered = MosaicFilter::filteredImage(QImage(), MosaicStyle::blur, 20, { 1920, 1080 });
    ASSERT_TRUE(filtered);
    EXPECT_TRUE(filtered->isNull());
}

TEST(MosaicFilter, AnImageTheKernelsCannotHoldGivesNothing)
{
    // Too wide for the kernels' pixel layout: neither kernel has room for its result.
    QImage wide(100'000'000, 1, QImage::Format_Mono);
    ASSERT_FALSE(wide.isNull());
    wide.fill(0);
    for (auto style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        SCOPED_TRACE(int(style));
        EXPECT_FALSE(MosaicFilter::filteredImage(wide, style, 20, { 1920, 1080 }).has_value());
    }
}

}
