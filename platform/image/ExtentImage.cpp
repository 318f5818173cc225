#include "platform/image/ExtentImage.h"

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
std::vector<float> spanCoverage(double extentStart, int length, double low, double high)
{
    std::vector<float> shares(static_cast<std::size_t>(length), 0.0f);
    for (int index = 0; index < length; ++index) {
        double start = extentStart + index;
        double overlap = std::min(high, start + 1) - std::max(low, start);
        if (overlap > 0)
            shares[index] = static_cast<float>(std::min(overlap, 1.0));
    }
    return shares;
}

QRgb mixed(QRgb over, QRgb under, float share)
{
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a * share + b * (1.0f - share))); };
    return qRgba(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)), mix(qBlue(over), qBlue(under)),
        mix(qAlpha(over), qAlpha(under)));
}

// Bilinear sample at (u, v) in pixel coordinates (pixel centres at half units), clamped to the edge.
QRgb sampled(const QImage& image, double u, double v)
{
    const int width = image.width();
    const int height = image.height();
    double x = std::clamp(u - 0.5, 0.0, width - 1.0);
    double y = std::clamp(v - 0.5, 0.0, height - 1.0);
    int x0 = static_cast<int>(x);
    int y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, width - 1);
    int y1 = std::min(y0 + 1, height - 1);
    auto fx = static_cast<float>(x - x0);
    auto fy = static_cast<float>(y - y0);
    const auto* top = reinterpret_cast<const QRgb*>(image.constScanLine(y0));
    const auto* bottom = reinterpret_cast<const QRgb*>(image.constScanLine(y1));
    return mixed(mixed(bottom[x1], bottom[x0], fx), mixed(top[x1], top[x0], fx), fy);
}

}

ExtentImage::ExtentImage(QImage pixels, Point origin)
    : m_pixels(inImagePixelFormat(pixels))
    , m_origin { std::floor(origin.x), std::floor(origin.y) }
{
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
        const Rect source = extent();
        for (int row = 0; row < output.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(output.scanLine(row));
            // The source point under this pixel's centre, back through the move and the scale.
            double y = (area.maxY() - row - 0.5 - dy) / scale;
            for (int column = 0; column < output.width(); ++column) {
                double x = (area.minX() + column + 0.5 - dx) / scale;
                bool inside = x >= source.minX() && x < source.maxX() && y >= source.minY() && y < source.maxY();
                line[column] = inside ? sampled(m_pixels, x - source.minX(), source.maxY() - y) : 0;
            }
        }
        return ExtentImage(std::move(output), area.origin());
    } catch (const std::bad_alloc&) {
        return {};
    }
}

ImageMask ImageMask::ofRects(const Rect& extent, const std::vector<Rect>& rects)
{
    ImageMask mask;
    mask.m_extent = extent.integral();
    if (mask.m_extent.isEmpty())
        return mask;
    mask.m_width = whole(mask.m_extent.width);
    mask.m_height = whole(mask.m_extent.height);
    mask.m_coverage.assign(static_cast<std::size_t>(mask.m_width) * mask.m_height, 0.0f);
    for (const Rect& rect : rects) {
        Rect inside = rect.intersection(mask.m_extent);
        if (inside.isEmpty())
            continue;
        auto columns = spanCoverage(mask.m_extent.minX(), mask.m_width, inside.minX(), inside.maxX());
        // Rows count from the top, so they walk down from the top edge.
        auto rows = spanCoverage(-mask.m_extent.maxY(), mask.m_height, -inside.maxY(), -inside.minY());
        for (int row = 0; row < mask.m_height; ++row) {
            if (rows[row] == 0)
                continue;
            for (int column = 0; column < mask.m_width; ++column) {
                float share = rows[row] * columns[column];
                float& value = mask.m_coverage[static_cast<std::size_t>(row) * mask.m_width + column];
                value = share + value * (1 - share);
            }
        }
    }
    return mask;
}

ExtentImage blendedWithMask(const ExtentImage& foreground, const ExtentImage& background, const ImageMask& mask)
{
    if (background.isNull())
        return {};
    QImage output = background.pixels().copy();
    if (output.isNull())
        return {};
    const Rect extent = background.extent();
    const Rect maskExtent = mask.extent();
    const Rect over = foreground.extent();
    for (int row = 0; row < output.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(output.scanLine(row));
        double y = extent.maxY() - row - 0.5;
        int maskRow = whole(std::floor(maskExtent.maxY() - y));
        if (maskExtent.isEmpty() || maskRow < 0 || maskRow >= whole(maskExtent.height))
            continue;
        int overRow = whole(std::floor(over.maxY() - y));
        for (int column = 0; column < output.width(); ++column) {
            double x = extent.minX() + column + 0.5;
            int maskColumn = whole(std::floor(x - maskExtent.minX()));
            if (maskColumn < 0 || maskColumn >= whole(maskExtent.width))
                continue;
            float share = mask.coverage(maskColumn, maskRow);
            if (share <= 0)
                continue;
            int overColumn = whole(std::floor(x - over.minX()));
            QRgb pixel = 0;
            if (!foreground.isNull() && overRow >= 0 && overRow < foreground.pixels().height() && overColumn >= 0
                && overColumn < foreground.pixels().width())
                pixel = reinterpret_cast<const QRgb*>(foreground.pixels().constScanLine(overRow))[overColumn];
            line[column] = share >= 1 ? pixel : mixed(pixel, line[column], share);
        }
    }
    return ExtentImage(std::move(output), extent.origin());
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
