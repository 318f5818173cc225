#include "platform/image/ImageThumbnail.h"

#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageFileReader.h"
#include "platform/image/ImageFormat.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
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
    if (image.isNull() || maxSide < 1)
        return std::nullopt;
    const double scale = std::min(double(maxSide) / std::max(image.width(), image.height()), 1.0);
    const QSize target(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
    if (target == image.size())
        return inImagePixelFormat(image);
    QImage thumbnail = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (thumbnail.isNull())
        return std::nullopt;
    return inImagePixelFormat(thumbnail);
}

QImage makeThumbnail(const QImage& image, const std::optional<std::filesystem::path>& sourceURL, int maxSide)
{
    if (sourceURL && maxSide >= 1 && isReadableSourceImageFile(*sourceURL)) {
        if (auto fromFile = BoundedImageDecoder::decode(*sourceURL, maxSide))
            return std::move(*fromFile);
    }
    if (auto reduced = makeThumbnail(image, maxSide))
        return std::move(*reduced);
    const QImage rendered = inImagePixelFormat(image);
    return rendered.isNull() ? image : rendered;
}

}
