// Pictures laid over others in place give the pixels Qt's painter gives with source-over, bit for bit,
// cut to both pictures, opaque ones copied as its source composition copies them, and leave a picture
// whose pixels are shared untouched.
#include "platform/image/SourceOverBlend.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace kestrovane::sourceOverBlendTests {
namespace {

// Opaque, clear and translucent pixels in runs of every length, with some alpha-0 light in them.
QImage over(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = (x / (1 + y % 5) + y) % 4;
            const int alpha = kind == 0 ? 255 : kind == 1 ? 0 : (x * 29 + y * 13) % 256;
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256, alpha)));
        }
    return image;
}

QImage under(QImage::Format format, QSize size)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 3) % 256, (y * 7) % 256, 200, format == QImage::Format_RGB32 ? 255 : (x + y) * 5 % 256)));
    return image;
}

TEST(SourceOverBlend, PicturesLieOverOthersAsQtsPainterLaysThem)
{
    struct Case {
        std::string name;
        QImage::Format format;
        QRect part;
        QPoint at;
    };
    const Case cases[] = {
        { "the whole over translucent pixels", QImage::Format_ARGB32_Premultiplied, QRect(0, 0, 61, 23), QPoint(5, 7) },
        { "a part over opaque pixels", QImage::Format_RGB32, QRect(3, 2, 37, 15), QPoint(11, 1) },
        { "reaching past every edge", QImage::Format_ARGB32_Premultiplied, QRect(-4, -3, 70, 30), QPoint(-9, -6) },
        { "past the right and bottom", QImage::Format_RGB32, QRect(0, 0, 61, 23), QPoint(40, 30) },
        { "outside", QImage::Format_ARGB32_Premultiplied, QRect(0, 0, 61, 23), QPoint(80, 0) },
    };
    const QImage picture = over(61, 23);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QImage expected = under(test.format, { 72, 41 });
        QImage blended = expected.copy();
        {
            QPainter painter(&expected);
            const QRect part = test.part.intersected(picture.rect());
            painter.drawImage(test.at + (part.topLeft() - test.part.topLeft()), picture, part);
        }
        SourceOverBlend::picture(picture, test.part, blended, test.at);
        EXPECT_EQ(blended, expected);
    }
}

// Opaque pixels in a pattern that shows any shift or skipped pixel.
QImage opaque(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            pixels[x] = qRgb((x * 37) % 256, (y * 53) % 256, ((x ^ y) * 11) % 256);
    }
    return image;
}

TEST(SourceOverBlend, OpaquePicturesAreCopiedAsQtsPainterLaysThem)
{
    struct Case {
        std::string name;
        QImage::Format format;
        QSize picture;
        QRect part;
        QPoint at;
    };
    // Large parts are written past the cache, from any column: the first pixels up to an aligned line
    // and the last ones after it are written one by one.
    const Case cases[] = {
        { "a small part", QImage::Format_ARGB32_Premultiplied, { 61, 23 }, QRect(3, 2, 37, 15), QPoint(11, 1) },
        { "a small part reaching past every edge", QImage::Format_RGB32, { 61, 23 }, QRect(-4, -3, 70, 30), QPoint(-9, -6) },
        { "a large part from an odd column", QImage::Format_ARGB32_Premultiplied, { 723, 419 }, QRect(1, 3, 721, 411), QPoint(5, 2) },
        { "a large part past the right and bottom", QImage::Format_RGB32, { 723, 419 }, QRect(0, 0, 723, 419), QPoint(43, 35) },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage picture = opaque(test.picture.width(), test.picture.height());
        QImage expected = under(test.format, test.picture + QSize(40, 30));
        QImage copied = expected.copy();
        {
            QPainter painter(&expected);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            const QRect part = test.part.intersected(picture.rect());
            painter.drawImage(test.at + (part.topLeft() - test.part.topLeft()), picture, part);
        }
        SourceOverBlend::opaquePicture(picture, test.part, copied, test.at);
        EXPECT_EQ(copied, expected);
    }
}

TEST(SourceOverBlend, APictureSharingItsPixelsIsLeftAsItIs)
{
    QImage target = under(QImage::Format_ARGB32_Premultiplied, { 20, 20 });
    const QImage sharer = target;
    const QImage before = target.copy();
    SourceOverBlend::picture(over(10, 10), QRect(0, 0, 10, 10), target, QPoint(2, 2));
    EXPECT_EQ(target, before);
    EXPECT_EQ(target.constBits(), sharer.constBits());
}

}
}
