#include "platform/image/ImageEncoding.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

namespace kestrovane {

std::optional<std::string> encodedPng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}
