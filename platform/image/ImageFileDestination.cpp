#include "platform/image/ImageFileDestination.h"

#include "platform/image/OpaqueScaledImage.h"
#include "platform/image/PngSupport.h"

#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

constexpr double defaultJpegQuality = 0.85;

// The picture as a JPEG stores it: opaque RGB, translucent pixels composed over white.
QImage opaqueOverWhite(const QImage& image)
{
    return opaqueScaledImage(image, image.width(), image.height()).value_or(QImage());
}

}

ImageFileDestination::ImageFileDestination(std::unique_ptr<QFile> file, ImageFileType type)
    : m_file(std::move(file))
    , m_type(type)
{
}

ImageFileDestination::~ImageFileDestination() = default;

std::unique_ptr<ImageFileDestination> ImageFileDestination::create(const std::filesystem::path& path, ImageFileType type)
{
    auto file = std::make_unique<QFile>(QString::fromStdString(path.string()));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    return std::unique_ptr<ImageFileDestination>(new ImageFileDestination(std::move(file), type));
}

bool ImageFileDestination::addImageAndFinalize(const QImage& image, const ImageDestinationProperties& properties)
{
    if (m_finalized)
        return false;
    m_finalized = true;
    if (image.isNull()) {
        m_file->close();
        return false;
    }
    QImage stored = m_type == ImageFileType::jpeg ? opaqueOverWhite(image) : image;
    if (stored.isNull())
        return false;
    stored.setDotsPerMeterX(dotsPerMeter(properties.dpiWidth));
    stored.setDotsPerMeterY(dotsPerMeter(properties.dpiHeight));
    QImageWriter writer(m_file.get(), m_type == ImageFileType::jpeg ? "jpeg" : "png");
    if (m_type == ImageFileType::jpeg)
        writer.setQuality(jpegQualityPercent(properties.lossyCompressionQuality.value_or(defaultJpegQuality)));
    const bool written = writer.write(stored) && m_file->flush();
    m_file->close();
    return written && m_file->error() == QFileDevice::NoError;
}

int ImageFileDestination::dotsPerMeter(double dpi)
{
    const double dots = std::round(dpi / pngSupport::metresPerInch);
    if (!(dots >= 1))
        return 1;
    // Both formats store the density in 32 bits (PNG) or less (JFIF, which Qt clamps itself).
    return static_cast<int>(std::min(dots, static_cast<double>(std::numeric_limits<int>::max())));
}

int ImageFileDestination::jpegQualityPercent(double quality)
{
    if (!std::isfinite(quality))
        quality = defaultJpegQuality;
    return static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
}

}
