#include "platform/image/AlphaBounds.h"

#include <algorithm>
#include <cstdint>

namespace kestrovane {

namespace {

constexpr int rowsBetweenStopChecks = 32;

// Where the alpha byte of a pixel lies within its 32-bit word (read in memory order), for the
// layouts that are scanned without drawing.
std::optional<int> alphaByteOffset(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB as a native word: on little-endian machines the alpha byte comes last.
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return 3;
    default:
        return std::nullopt;
    }
}

}

std::optional<QRect> alphaContentBounds(const QImage& image, std::stop_token stop)
{
    if (stop.stop_requested() || image.isNull())
        return std::nullopt;
    QImage drawn;
    const QImage* scanned = &image;
    auto offset = alphaByteOffset(image.format());
    if (!offset) {
        drawn = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (drawn.isNull())
            return std::nullopt;
        scanned = &drawn;
        offset = 3;
        if (stop.stop_requested())
            return std::nullopt;
    }
    const int width = scanned->width();
    const int height = scanned->height();
    int minRow = height, maxRow = -1, minColumn = width, maxColumn = -1;
    for (int y = 0; y < height; ++y) {
        if (y % rowsBetweenStopChecks == 0 && stop.stop_requested())
            return std::nullopt;
        const auto* alpha = scanned->constScanLine(y) + *offset;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            if (alpha[std::size_t(x) * 4] != 0) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        // From the right only down to what is known already: the box can only grow.
        for (int x = width - 1; x >= first; --x) {
            if (alpha[std::size_t(x) * 4] != 0) {
                last = x;
                break;
            }
        }
        minRow = std::min(minRow, y);
        maxRow = y;
        minColumn = std::min(minColumn, first);
        maxColumn = std::max(maxColumn, last);
    }
    if (maxRow < minRow || maxColumn < minColumn)
        return QRect();
    return QRect(minColumn, minRow, maxColumn - minColumn + 1, maxRow - minRow + 1);
}

bool isFullyOpaque(const QImage& image)
{
    return isFullyOpaque(image, image.rect());
}

bool isFullyOpaque(const QImage& image, const QRect& within)
{
    if (image.isNull())
        return false;
    if (!image.hasAlphaChannel())
        return true;
    const QRect part = within & image.rect();
    if (part.isEmpty())
        return true;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return isFullyOpaque(image.copy(part).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // QImage's sizes are calls into Qt: read once, so the row loop is a plain vector reduction.
    const int left = part.left(), right = part.right() + 1, top = part.top(), bottom = part.bottom() + 1;
    for (int row = top; row < bottom; ++row) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        std::uint32_t all = 0xff000000u;
        for (int column = left; column < right; ++column)
            all &= pixels[column];
        if ((all & 0xff000000u) != 0xff000000u)
            return false;
    }
    return true;
}

}
