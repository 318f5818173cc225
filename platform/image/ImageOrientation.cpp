#include "platform/image/ImageOrientation.h"

#include "platform/image/ImageFormat.h"

#include <QTransform>

namespace kestrovane {

// A rotation by an exact quarter turn takes Qt's lossless path, which only moves pixels; in Qt's y-down
// space a positive angle turns clockwise.
std::optional<QImage> orientedImage(const QImage& image, int degrees, bool flipHorizontally, bool flipVertically)
{
    if (image.isNull())
        return std::nullopt;
    QImage oriented = inImagePixelFormat(image);
    if (flipHorizontally || flipVertically)
        oriented = oriented.mirrored(flipHorizontally, flipVertically);
    if (degrees == 90 || degrees == 180 || degrees == 270)
        oriented = oriented.transformed(QTransform().rotate(degrees));
    if (oriented.isNull())
        return std::nullopt;
    return inImagePixelFormat(oriented);
}

}
