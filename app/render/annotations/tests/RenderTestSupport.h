#pragma once

#include <QImage>

namespace kestrovane {

// An opaque image whose red channel holds each pixel's column, so that a magnified or moved copy
// tells where its pixels came from.
inline QImage columnImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, 0, 0));
    return image;
}

inline bool anyInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

}
