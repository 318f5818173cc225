#pragma once

#include "platform/image/ImageFormat.h"

#include <QImage>

namespace kestrovane {

inline QImage filledTestImage(int width, int height, QRgb colour)
{
    QImage image(width, height, imagePixelFormat);
    image.fill(colour);
    return image;
}

// A transparent image with one opaque white pixel.
inline QImage dotImage(int width, int height, int x, int y)
{
    QImage image = filledTestImage(width, height, 0);
    image.setPixel(x, y, qRgba(255, 255, 255, 255));
    return image;
}

inline bool isUniform(const QImage& image, QRgb colour, int tolerance = 0)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(colour)) > tolerance || std::abs(qGreen(pixel) - qGreen(colour)) > tolerance
                || std::abs(qBlue(pixel) - qBlue(colour)) > tolerance || std::abs(qAlpha(pixel) - qAlpha(colour)) > tolerance)
                return false;
        }
    return true;
}

}
