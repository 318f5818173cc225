#include "app/storage/drafts/EditDraftStillEncoder.h"

#include <gtest/gtest.h>

#include <QImage>

namespace kestrovane::editDraftStillEncoderTests {
namespace {

TEST(EditDraftStillEncoderTest, EncodesAStillThatReadsBackPixelForPixel)
{
    QImage still(7, 5, QImage::Format_ARGB32_Premultiplied);
    still.fill(qRgba(10, 200, 30, 255));
    still.setPixel(3, 2, qRgba(250, 0, 120, 255));

    auto png = EditDraftStillEncoder::pngData(still);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(decoded.size(), still.size());
    EXPECT_EQ(decoded.pixel(3, 2), still.pixel(3, 2));
    EXPECT_EQ(decoded.pixel(0, 0), still.pixel(0, 0));
}

TEST(EditDraftStillEncoderTest, ANullImageFailsWithFailed)
{
    try {
        EditDraftStillEncoder::pngData(QImage());
        FAIL() << "a null image encoded";
    } catch (const EditDraftStillEncoder::EncodingError& error) {
        EXPECT_EQ(error, EditDraftStillEncoder::EncodingError::failed());
        EXPECT_EQ(error.code(), "editDraft.stillEncodingFailed");
    }
}

}
}
