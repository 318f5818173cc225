#include "platform/image/ImageThumbnail.h"

#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageFileReader.h"

#include <QFile>
#include <QImageReader>
#include <limits>

namespace kestrovane::ImageThumbnail {

bool isReadableSourceImageFile(const std::filesystem::path& path)
{
    auto opened = ImageFileReader::openRegularFile(path, std::numeric_limits<std::uint64_t>::max());
    if (!opened || opened->size == 0)
        return false;
    QFile file;
    if (!file.open(opened->descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    QImageReader reader(&file);
    return reader.canRead();
}

std::optional<QImage> makeThumbnail(const QImage& image, int maxSide)
{
    const QSize target = BoundedImageDecoder::boundedSize(image.size(), maxSide);
    if (image.isNull() || target.isEmpty())
        return std::nullopt;
    if (target == image.size())
        return image;
    QImage thumbnail = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (thumbnail.isNull())
        return std::nullopt;
    return thumbnail.format() == QImage::Format_ARGB32_Premultiplied ? thumbnail : thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}
