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
