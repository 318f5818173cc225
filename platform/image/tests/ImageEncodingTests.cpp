#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

namespace imageEncodingTests {

using namespace kestrovane;

TEST(ImageEncoding, EncodedPngDecodesToTheSamePixels)
{
    QImage image(5, 3, imagePixelFormat);
    image.fill(qRgba(10, 200, 30, 255));
    image.setPixel(2, 1, qRgba(255, 0, 0, 255));
    auto png = encodedPng(image);
    ASSERT_TRUE(png);
    auto decoded = decodedImage(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->format(), imagePixelFormat);
    EXPECT_EQ(*decoded, image);
}

TEST(ImageEncoding, EncodedPngStatesTheResolutionOfItsProperties)
{
    QImage image(4, 4, imagePixelFormat);
    image.fill(Qt::green);
    struct Case {
        const char* name;
        double dpiWidth;
        double dpiHeight;
        int dotsPerMeterX;
        int dotsPerMeterY;
    };
    const Case cases[] = {
        { "72 dpi", 72, 72, 2835, 2835 },
        { "twice the scale", 144, 144, 5669, 5669 },
        { "each axis its own", 72, 216, 2835, 8504 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto png = encodedPng(image, { testCase.dpiWidth, testCase.dpiHeight, std::nullopt });
        ASSERT_TRUE(png);
        const auto decoded = decodedImage(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->dotsPerMeterX(), testCase.dotsPerMeterX);
        EXPECT_EQ(decoded->dotsPerMeterY(), testCase.dotsPerMeterY);
        EXPECT_EQ(decoded->pixel(1, 1), image.pixel(1, 1));
    }
    EXPECT_FALSE(encodedPng(QImage(), { 144, 144, std::nullopt }));
}

TEST(ImageEncoding, BytesThatAreNoWholeImageDecodeToNothing)
{
    QImage image(64, 64, imagePixelFormat);
    image.fill(Qt::blue);
    auto png = *encodedPng(image);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A PNG header claiming 100000 x 100000 pixels: far beyond the allocation limit.
    std::string huge = png;
    huge.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
    const Case cases[] = {
        { "empty", "" },
        { "not an image", "draft.json is not a picture" },
        { "truncated", png.substr(0, png.size() / 3) },
        { "oversized", huge },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(decodedImage(testCase.bytes));
    }
}

}
