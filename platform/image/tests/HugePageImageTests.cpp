// A picture made for huge pages is a picture as any other: its size, format and rows as Qt makes them,
// drawn into and copied as one, its pixels aligned to a huge page when it spans one.
#include "platform/image/HugePageImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrovane::hugePageImageTests {
namespace {

TEST(HugePageImage, APictureMadeForHugePagesIsDrawnIntoAndCopiedAsAnOrdinaryOne)
{
    const struct {
        const char* name;
        QSize size;
        QImage::Format format;
        bool spansAHugePage;
    } cases[] = {
        { "small", { 120, 90 }, QImage::Format_ARGB32_Premultiplied, false },
        { "large", { 1932, 1092 }, QImage::Format_ARGB32_Premultiplied, true },
        { "large without alpha", { 1500, 800 }, QImage::Format_RGB32, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QImage picture = HugePageImage::make(test.size, test.format);
        QImage ordinary(test.size, test.format);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), test.size);
        EXPECT_EQ(picture.format(), test.format);
        EXPECT_EQ(picture.bytesPerLine(), ordinary.bytesPerLine());
        EXPECT_TRUE(picture.isDetached());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.constBits()) % (2u << 20) == 0, test.spansAHugePage);
        for (QImage* image : { &picture, &ordinary }) {
            image->fill(Qt::transparent);
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(200, 120, 40, 180));
            painter.drawEllipse(QRectF(QPointF(3.5, 2.5), QSizeF(test.size) * 0.8));
        }
        EXPECT_EQ(picture, ordinary);
        // A copy written to leaves the picture as it was.
        const QImage before = picture.copy();
        QImage shared = picture;
        shared.fill(Qt::white);
        EXPECT_EQ(picture, before);
        EXPECT_NE(shared, before);
    }
}

}
}
