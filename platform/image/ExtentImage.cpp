#include "platform/image/ExtentImage.h"

#include "platform/image/BilinearScaling.h"
#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kestrovane {

namespace {

int whole(double value)
{
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

// The share of the pixel span [first, first + 1) covered by [low, high), for each pixel of a line.
void spanCoverage(double extentStart, int length, double low, double high, std::vector<float>& shares)
{
    shares.assign(static_cast<std::size_t>(length), 0.0f);
    for (int index = 0; index < length; ++index) {
        double start = extentStart + index;
        double overlap = std::min(high, start + 1) - std::max(low, start);
        if (overlap > 0)
            shares[index] = static_cast<float>(std::min(overlap, 1.0));
    }
}

QRgb mixed(QRgb over, QRgb under, float share)
{
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a * share + b * (1.0f - share))); };
    return qRgba(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)), mix(qBlue(over), qBlue(under)),
        mix(qAlpha(over), qAlpha(under)));
}

}

ExtentImage::ExtentImage(QImage pixels, Point origin)
    : m_pixels(inImagePixelFormat(pixels))
    , m_origin { std::floor(origin.x), std::floor(origin.y) }
{
}

ExtentImage ExtentImage::markedOpaque() const
{
    ExtentImage marked = *this;
    marked.m_markedOpaque = !isNull();
    return marked;
}

Rect ExtentImage::extent() const
{
    if (isNull())
        return Rect::null();
    return { m_origin.x, m_origin.y, static_cast<double>(m_pixels.width()), static_cast<double>(m_pixels.height()) };
}

ExtentImage ExtentImage::cropped(const Rect& rect) const
{
    Rect kept = rect.integral().intersection(extent());
    if (kept.isEmpty())
        return {};
    int column = whole(kept.minX() - m_origin.x);
    int row = whole(extent().maxY() - kept.maxY());
    QImage part = m_pixels.copy(column, row, whole(kept.width), whole(kept.height));
    if (part.isNull())
        return {};
    return ExtentImage(std::move(part), kept.origin());
}

ExtentImage ExtentImage::transformedInto(double scale, double dx, double dy, const Rect& target) const
{
    Rect area = target.integral();
    if (isNull() || !(scale > 0) || !std::isfinite(scale) || area.isEmpty() || !std::isfinite(dx) || !std::isfinite(dy))
        return {};
    try {
        QImage output(whole(area.width), whole(area.height), imagePixelFormat);
        if (output.isNull())
            return {};
        // Output pixel (column, row) shows the source pixel position ((column + 0.5 − offsetX) / scale,
        // (row + 0.5 − offsetY) / scale), rows down from the source's top; pixels whose centre falls
        // outside the source stay clear.
        const Rect source = extent();
        const double offsetX = dx + source.minX() * scale - area.minX();
        const double offsetY = area.maxY() - dy - source.maxY() * scale;
        // The first pixel whose centre lies at or beyond a position, held to the output.
        auto firstFrom = [](double position, int length) { return whole(std::clamp(std::ceil(position - 0.5), 0.0, double(length))); };
        const int left = firstFrom(offsetX, output.width());
        const int right = firstFrom(offsetX + source.width * scale, output.width());
        const int top = firstFrom(offsetY, output.height());
        const int bottom = firstFrom(offsetY + source.height * scale, output.height());
        output.fill(Qt::transparent);
        if (left < right && top < bottom) {
            BilinearScalingBuffers buffers;
            if (!bilinearScaledInto(m_pixels, m_pixels.rect(), scale, offsetX, offsetY, output, QRect(left, top, right - left, bottom - top), buffers))
                return {};
        }
        return ExtentImage(std::move(output), area.origin());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

ImageMask ImageMask::ofRects(const Rect& extent, const std::vector<Rect>& rects)
{
    ImageMask mask;
    mask.setRects(extent, rects);
    return mask;
}

void ImageMask::setRects(const Rect& extent, const std::vector<Rect>& rects)
{
    m_extent = extent.integral();
    m_width = 0;
    m_height = 0;
    m_coverage.clear();
    if (m_extent.isEmpty())
        return;
    m_width = whole(m_extent.width);
    m_height = whole(m_extent.height);
    m_coverage.assign(static_cast<std::size_t>(m_width) * m_height, 0.0f);
    for (const Rect& rect : rects) {
        Rect inside = rect.intersection(m_extent);
        if (inside.isEmpty())
            continue;
        const std::vector<float>& columns = m_columnShares;
        const std::vector<float>& rows = m_rowShares;
        spanCoverage(m_extent.minX(), m_width, inside.minX(), inside.maxX(), m_columnShares);
        // Rows count from the top, so they walk down from the top edge.
        spanCoverage(-m_extent.maxY(), m_height, -inside.maxY(), -inside.minY(), m_rowShares);
        for (int row = 0; row < m_height; ++row) {
            if (rows[row] == 0)
                continue;
            for (int column = 0; column < m_width; ++column) {
                float share = rows[row] * columns[column];
                float& value = m_coverage[static_cast<std::size_t>(row) * m_width + column];
                value = share + value * (1 - share);
            }
        }
    }
}

ExtentImage blendedWithMask(const ExtentImage& foreground, const ExtentImage& background, const ImageMask& mask)
{
    if (background.isNull())
        return {};
    QImage output = background.pixels().copy();
    if (output.isNull() || !blendWithMaskInPlace(output, background.extent().origin(), foreground, mask))
        return {};
    return ExtentImage(std::move(output), background.extent().origin());
}

bool blendWithMaskInPlace(QImage& output, Point origin, const ExtentImage& foreground, const ImageMask& mask)
{
    if (output.isNull() || output.format() != imagePixelFormat)
        return false;
    const Rect extent { std::floor(origin.x), std::floor(origin.y), double(output.width()), double(output.height()) };
    const Rect maskExtent = mask.extent();
    if (maskExtent.isEmpty())
        return true;
    output.detach();
    if (output.isNull())
        return false;
    const Rect over = foreground.extent();
    // Only the rows and columns under the mask can change; the tests below still guard every pixel.
    const int firstRow = std::clamp(whole(std::floor(extent.maxY() - maskExtent.maxY())), 0, output.height());
    const int endRow = std::clamp(whole(std::ceil(extent.maxY() - maskExtent.minY())), firstRow, output.height());
    const int firstColumn = std::clamp(whole(std::floor(maskExtent.minX() - extent.minX())), 0, output.width());
    const int endColumn = std::clamp(whole(std::ceil(maskExtent.maxX() - extent.minX())), firstColumn, output.width());
    // Columns map to the mask and the foreground by whole-pixel steps: one offset each, found once.
    const double firstX = extent.minX() + firstColumn + 0.5;
    const int maskColumnOffset = whole(std::floor(firstX - maskExtent.minX())) - firstColumn;
    const int overColumnOffset = whole(std::floor(firstX - over.minX())) - firstColumn;
    const int maskWidth = whole(maskExtent.width);
    const int overWidth = foreground.isNull() ? 0 : foreground.pixels().width();
    const int overHeight = foreground.isNull() ? 0 : foreground.pixels().height();
    // The columns whose mask column lies within the mask.
    const int beginColumn = std::max(firstColumn, -maskColumnOffset);
    const int stopColumn = std::min(endColumn, maskWidth - maskColumnOffset);
    for (int row = firstRow; row < endRow; ++row) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(row));
        double y = extent.maxY() - row - 0.5;
        int maskRow = whole(std::floor(maskExtent.maxY() - y));
        if (maskRow < 0 || maskRow >= whole(maskExtent.height))
            continue;
        int overRow = whole(std::floor(over.maxY() - y));
        const QRgb* overLine = overRow >= 0 && overRow < overHeight ? reinterpret_cast<const QRgb*>(foreground.pixels().constScanLine(overRow)) : nullptr;
        for (int column = beginColumn; column < stopColumn; ++column) {
            float share = mask.coverage(column + maskColumnOffset, maskRow);
            if (share <= 0)
                continue;
            const int overColumn = column + overColumnOffset;
            const QRgb pixel = overLine && overColumn >= 0 && overColumn < overWidth ? overLine[overColumn] : 0;
            line[column] = share >= 1 ? pixel : mixed(pixel, line[column], share);
        }
    }
    return true;
}

void keepUnderAlphaMask(QImage& pixels, Point origin, const ExtentImage& mask)
{
    if (pixels.isNull() || pixels.format() != imagePixelFormat)
        return;
    const int width = pixels.width();
    const Rect extent { std::floor(origin.x), std::floor(origin.y), double(width), double(pixels.height()) };
    const Rect maskExtent = mask.extent();
    const Rect over = mask.isNull() ? Rect::null() : extent.intersection(maskExtent);
    // The mask's columns and rows that lie over the image, as offsets from the image's.
    const int firstColumn = over.isEmpty() ? 0 : whole(over.minX() - extent.minX());
    const int endColumn = over.isEmpty() ? 0 : whole(over.maxX() - extent.minX());
    const int firstRow = over.isEmpty() ? 0 : whole(extent.maxY() - over.maxY());
    const int endRow = over.isEmpty() ? 0 : whole(extent.maxY() - over.minY());
    const int maskColumnOffset = whole(extent.minX() - maskExtent.minX());
    const int maskRowOffset = whole(maskExtent.maxY() - extent.maxY());
    for (int row = 0; row < pixels.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
        if (row < firstRow || row >= endRow) {
            std::fill(line, line + width, 0u);
            continue;
        }
        std::fill(line, line + firstColumn, 0u);
        std::fill(line + endColumn, line + width, 0u);
        const auto* maskLine = reinterpret_cast<const QRgb*>(mask.pixels().constScanLine(row + maskRowOffset)) + maskColumnOffset;
        for (int column = firstColumn; column < endColumn; ++column) {
            const unsigned alpha = qAlpha(maskLine[column]);
            if (alpha == 255)
                continue;
            const QRgb pixel = line[column];
            auto scaled = [alpha](unsigned channel) { return (channel * alpha + 127) / 255; };
            line[column] = alpha == 0 ? 0u : qRgba(scaled(qRed(pixel)), scaled(qGreen(pixel)), scaled(qBlue(pixel)), scaled(qAlpha(pixel)));
        }
    }
}

namespace {

// One pixel kept under a mask's alpha, as `keepUnderAlphaMask` keeps it.
QRgb keptUnder(QRgb pixel, unsigned alpha)
{
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0u;
    auto scaled = [alpha](unsigned channel) { return (channel * alpha + 127) / 255; };
    return qRgba(scaled(qRed(pixel)), scaled(qGreen(pixel)), scaled(qBlue(pixel)), scaled(qAlpha(pixel)));
}

}

AlphaMaskRows::AlphaMaskRows(const ExtentImage& mask)
    : m_mask(mask)
{
    const QImage& pixels = m_mask.pixels();
    m_rows.resize(static_cast<std::size_t>(std::max(pixels.height(), 0)));
    for (int row = 0; row < pixels.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(row));
        const int width = pixels.width();
        Row& spans = m_rows[row];
        int begin = 0;
        while (begin < width && qAlpha(line[begin]) == 0)
            ++begin;
        int end = width;
        while (end > begin && qAlpha(line[end - 1]) == 0)
            --end;
        spans = { begin, end, begin, begin };
        // The longest run of opaque pixels.
        for (int column = begin; column < end;) {
            if (qAlpha(line[column]) != 255) {
                ++column;
                continue;
            }
            int runEnd = column;
            while (runEnd < end && qAlpha(line[runEnd]) == 255)
                ++runEnd;
            if (runEnd - column > spans.opaqueEnd - spans.opaqueBegin) {
                spans.opaqueBegin = column;
                spans.opaqueEnd = runEnd;
            }
            column = runEnd;
        }
    }
}

Rect AlphaMaskRows::opaqueBand() const
{
    if (m_rows.empty())
        return Rect::null();
    const std::size_t middle = m_rows.size() / 2;
    const int begin = m_rows[middle].opaqueBegin;
    const int end = m_rows[middle].opaqueEnd;
    if (end <= begin)
        return Rect::null();
    const auto opaqueThroughout = [&](std::size_t row) { return m_rows[row].opaqueBegin <= begin && m_rows[row].opaqueEnd >= end; };
    std::size_t top = middle;
    while (top > 0 && opaqueThroughout(top - 1))
        --top;
    std::size_t bottom = middle + 1;
    while (bottom < m_rows.size() && opaqueThroughout(bottom))
        ++bottom;
    const Rect extent = m_mask.extent();
    return { extent.minX() + begin, extent.maxY() - double(bottom), double(end - begin), double(bottom - top) };
}

void keepUnderAlphaMaskWithin(QImage& pixels, Point origin, const AlphaMaskRows& maskRows)
{
    const ExtentImage& mask = maskRows.mask();
    if (pixels.isNull() || pixels.format() != imagePixelFormat || mask.isNull())
        return;
    const Rect extent { std::floor(origin.x), std::floor(origin.y), double(pixels.width()), double(pixels.height()) };
    const Rect maskExtent = mask.extent();
    const Rect over = extent.intersection(maskExtent);
    if (over.isEmpty())
        return;
    const int firstColumn = whole(over.minX() - extent.minX());
    const int endColumn = whole(over.maxX() - extent.minX());
    const int firstRow = whole(extent.maxY() - over.maxY());
    const int endRow = whole(extent.maxY() - over.minY());
    // Image column = mask column − columnOffset; mask row = image row + rowOffset.
    const int columnOffset = whole(extent.minX() - maskExtent.minX());
    const int rowOffset = whole(maskExtent.maxY() - extent.maxY());
    auto image = [&](int maskColumn) { return std::clamp(maskColumn - columnOffset, firstColumn, endColumn); };
    for (int row = firstRow; row < endRow; ++row) {
        auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(row));
        const auto* maskLine = reinterpret_cast<const QRgb*>(mask.pixels().constScanLine(row + rowOffset)) + columnOffset;
        const AlphaMaskRows::Row& spans = maskRows.rows()[std::size_t(row + rowOffset)];
        const int begin = image(spans.begin);
        const int end = std::max(image(spans.end), begin);
        const int opaqueBegin = std::clamp(image(spans.opaqueBegin), begin, end);
        const int opaqueEnd = std::clamp(image(spans.opaqueEnd), opaqueBegin, end);
        std::fill(line + firstColumn, line + begin, 0u);
        for (int column = begin; column < opaqueBegin; ++column)
            line[column] = keptUnder(line[column], qAlpha(maskLine[column]));
        for (int column = opaqueEnd; column < end; ++column)
            line[column] = keptUnder(line[column], qAlpha(maskLine[column]));
        std::fill(line + end, line + endColumn, 0u);
    }
}

ExtentImage maskedByAlpha(const ExtentImage& image, const ExtentImage& mask)
{
    if (image.isNull() || mask.isNull())
        return {};
    const Rect kept = image.extent().intersection(mask.extent());
    if (kept.isEmpty())
        return {};
    ExtentImage part = image.cropped(kept);
    if (part.isNull())
        return {};
    // A detached copy: the crop may share the caller's pixels.
    QImage pixels = part.pixels().copy();
    if (pixels.isNull())
        return {};
    keepUnderAlphaMask(pixels, part.extent().origin(), mask);
    return ExtentImage(std::move(pixels), part.extent().origin());
}

}
