#include "platform/image/UnorientedImageDecoder.h"

#include "platform/image/BoundedImageDecoder.h"
#include "platform/image/ImageFormat.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>

namespace kestrovane {

namespace {

constexpr std::uint64_t bytesPerPixel = 4;

bool fitsTheBound(QSize size, std::uint64_t maximumBytes)
{
    const auto pixels = std::uint64_t(size.width()) * std::uint64_t(size.height());
    return pixels <= maximumBytes / bytesPerPixel;
}

// Only JPEG is reduced while it is decoded (by its DCT scaling); other formats' readers, PNG's
// among them, decode the full image first and scale it afterwards.
bool decodesStraightToScaledSize(QImageReader& reader)
{
    return reader.format() == "jpeg" && reader.supportsOption(QImageIOHandler::ScaledSize);
}

// JPEG's decoder reduces by at most eight on each side, and scales the rest of the way afterwards.
QSize sizeReducedWhileDecoding(QSize stored, QSize target)
{
    constexpr int largestReduction = 8;
    auto side = [](int storedSide, int targetSide) { return std::max(targetSide, (storedSide + largestReduction - 1) / largestReduction); };
    return { side(stored.width(), target.width()), side(stored.height(), target.height()) };
}

}

std::optional<QImage> UnorientedImageDecoder::decode(std::span<const std::uint8_t> bytes, const TargetSize& targetSize, std::uint64_t maximumBytes)
{
    if (bytes.empty())
        return std::nullopt;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return std::nullopt;
    QSize decodedSize = stored;
    if (targetSize) {
        const auto target = targetSize(stored);
        // PNG rows stream straight into the target, whatever size the whole would take.
        if (target && fitsTheBound(*target, maximumBytes) && reader.format() == "png")
            if (auto streamed = BoundedImageDecoder::decodePngToSize(bytes, *target, maximumBytes))
                return streamed;
        if (target && target->isValid() && !target->isEmpty() && decodesStraightToScaledSize(reader)) {
            reader.setScaledSize(*target);
            decodedSize = sizeReducedWhileDecoding(stored, *target);
        }
    }
    if (!fitsTheBound(decodedSize, maximumBytes))
        return std::nullopt;
    // Qt's own limit is process-wide; every decoder of ours sets the one it needs before it reads.
    QImageReader::setAllocationLimit(static_cast<int>(std::max(maximumBytes, maximumDecodedBytes) / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    QImage converted = inImagePixelFormat(image);
    if (converted.isNull())
        return std::nullopt;
    return converted;
}

}
