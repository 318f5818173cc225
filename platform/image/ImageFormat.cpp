#include "platform/image/ImageFormat.h"

namespace kestrovane {

QImage inImagePixelFormat(const QImage& image)
{
    if (image.isNull() || image.format() == imagePixelFormat)
        return image;
    return image.convertToFormat(imagePixelFormat);
}

}
