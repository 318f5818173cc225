#include "platform/image/PngEncoder.h"

#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pngEncoderTests {

using namespace kestrovane;

namespace {

// The colour type byte of the IHDR chunk: 2 for RGB, 6 for RGBA.
int colourType(const std::string& png)
{
    return static_cast<unsigned char>(png.at(25));
}

QImage gradient(int alpha)
{
    QImage image(37, 19, imagePixelFormat);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 7 % 256, y * 13 % 256, (x * y) % 256, x == 0 ? 0 : alpha));
    }
    return image;
}

}

TEST(PngEncoder, OpaquePicturesRoundTripExactlyAsRgbWithTheirResolution)
{
    QImage image = gradient(255);
    image.setPixelColor(0, 0, QColor(9, 8, 7));
    for (int y = 1; y < image.height(); ++y)
        image.setPixelColor(0, y, QColor(1, 2, 3));
    const auto png = PngEncoder::encoded(image, { 144, 216, std::nullopt });
    ASSERT_TRUE(png);
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(colourType(*png), 2);
    const auto read = decodedImage(*png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), image.size());
    EXPECT_EQ(read->dotsPerMeterX(), 5669);
    EXPECT_EQ(read->dotsPerMeterY(), 8504);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(read->pixel(x, y), image.pixel(x, y)) << x << "," << y;
    }

    // A picture of another layout is read as ours first.
    const auto fromRgb = PngEncoder::encoded(image.convertToFormat(QImage::Format_RGB888), { 72, 72, std::nullopt });
    ASSERT_TRUE(fromRgb);
    EXPECT_EQ(decodedImage(*fromRgb)->pixel(5, 5), image.pixel(5, 5));
}

TEST(PngEncoder, TranslucentPicturesKeepTheirAlphaAsStraightRgba)
{
    const QImage image = gradient(96);
    const auto png = PngEncoder::encoded(image, { 72, 72, std::nullopt });
    ASSERT_TRUE(png);
    EXPECT_EQ(colourType(*png), 6);
    const auto read = decodedImage(*png);
    ASSERT_TRUE(read);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb expected = image.pixel(x, y);
            const QRgb actual = read->pixel(x, y);
            ASSERT_EQ(qAlpha(actual), qAlpha(expected)) << x << "," << y;
            // Unpremultiplied and premultiplied again: within one step of each channel.
            ASSERT_LE(std::abs(qRed(actual) - qRed(expected)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qGreen(actual) - qGreen(expected)), 1) << x << "," << y;
            ASSERT_LE(std::abs(qBlue(actual) - qBlue(expected)), 1) << x << "," << y;
        }
    }
}

TEST(PngEncoder, ANullPictureGivesNothing)
{
    EXPECT_FALSE(PngEncoder::encoded(QImage(), { 72, 72, std::nullopt }));
}

}
