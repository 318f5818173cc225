#include "platform/image/ImageEncoding.h"

#include "platform/image/ImageFormat.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <functional>

namespace kestrovane {

namespace {

std::optional<std::string> encoded(const QImage& image, const char* format, const std::function<void(QImageWriter&)>& configure = {})
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, format);
    if (configure)
        configure(writer);
    if (!writer.canWrite() || !writer.write(image))
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Both formats keep their density in the picture; the writer takes it from the image.
QImage withResolution(const QImage& image, const ImageDestinationProperties& properties)
{
    QImage stored = image;
    stored.setDotsPerMeterX(ImageFileDestination::dotsPerMeter(properties.dpiWidth));
    stored.setDotsPerMeterY(ImageFileDestination::dotsPerMeter(properties.dpiHeight));
    return stored;
}

}

std::optional<std::string> encodedPng(const QImage& image)
{
    return encoded(image, "png");
}

std::optional<std::string> encodedPng(const QImage& image, const ImageDestinationProperties& properties)
{
    return encoded(withResolution(image, properties), "png");
}

std::optional<std::string> encodedJpeg(const QImage& image, const ImageDestinationProperties& properties)
{
    return encoded(withResolution(image, properties), "jpeg", [&](QImageWriter& writer) {
        writer.setQuality(ImageFileDestination::jpegQualityPercent(properties.lossyCompressionQuality.value_or(0.85)));
    });
}

std::optional<std::string> encodedTiff(const QImage& image)
{
    return encoded(image, "tiff");
}

std::optional<QImage> readFirstImage(QImageReader& reader)
{
    QImageReader::setAllocationLimit(maximumImageMegabytes);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QImage converted = inImagePixelFormat(image);
    if (converted.isNull())
        return std::nullopt;
    return converted;
}

std::optional<QImage> decodedImage(std::string_view bytes)
{
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    return readFirstImage(reader);
}

}
