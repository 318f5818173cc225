// Finding a window's body in a window capture from its alpha.
#include "app/model/look/WindowCornerFit.h"
#include "app/model/look/WindowScreenshotGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kestrovane {

namespace {

constexpr double lineShare = 0.02;
constexpr double insetShare = 0.005;
constexpr int minimumLineCount = 2;
constexpr int minimumInset = 2;
constexpr int stabilityRun = 8;
constexpr int stabilityTolerance = 2;
constexpr int clippedMarginFactor = 4;
constexpr int cancellationStride = 32;
constexpr double smallestSurfaceShare = 0.05;
constexpr int largestCornerWindow = 96;
constexpr int largestWindowBelowCap = 191;
constexpr int smallestRatioSide = 4;
// Columns are read in bands this wide, so every row contributes one contiguous run of bytes.
constexpr int columnBand = 32;

using Histogram = std::array<int, 256>;

struct SurfaceCandidate {
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    int alphaThreshold = 0;

    long long area() const { return static_cast<long long>(maxX - minX + 1) * (maxY - minY + 1); }
    bool isNear(const SurfaceCandidate& other) const
    {
        return std::abs(minX - other.minX) <= stabilityTolerance && std::abs(minY - other.minY) <= stabilityTolerance
            && std::abs(maxX - other.maxX) <= stabilityTolerance && std::abs(maxY - other.maxY) <= stabilityTolerance;
    }
};

// Only alpha is read, premultiplied or not, so a picture whose alpha already sits in the fourth byte of
// every 4-byte pixel is read as it is rather than drawn into a copy.
bool hasAlphaInFourthByte(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    default:
        return false;
    }
}

struct LineStrengths {
    std::vector<int> rows;
    std::vector<int> columns;
};

std::optional<std::vector<int>> rowStrengths(const QImage& bitmap, int requiredCount, const std::stop_token& stop)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    const qsizetype rowBytes = bitmap.bytesPerLine();
    const std::uint8_t* bits = bitmap.constBits();
    std::vector<int> strengths(static_cast<std::size_t>(height));
    // Neighbouring pixels mostly share their alpha; counting them into four interleaved histograms
    // keeps one increment from waiting on the one before.
    std::array<Histogram, 4> partial;
    Histogram histogram;
    for (int y = 0; y < height; ++y) {
        if (y % cancellationStride == 0 && stop.stop_requested())
            return std::nullopt;
        for (auto& part : partial)
            part.fill(0);
        const std::uint8_t* line = bits + static_cast<qsizetype>(y) * rowBytes;
        for (int x = 0; x < width; ++x)
            ++partial[static_cast<std::size_t>(x & 3)][line[static_cast<std::size_t>(x) * 4 + 3]];
        for (std::size_t level = 0; level < histogram.size(); ++level)
            histogram[level] = partial[0][level] + partial[1][level] + partial[2][level] + partial[3][level];
        strengths[static_cast<std::size_t>(y)] = WindowScreenshotGeometry::coverageStrength(histogram, requiredCount);
    }
    return strengths;
}

std::optional<std::vector<int>> columnStrengths(const QImage& bitmap, int requiredCount, const std::stop_token& stop)
{
    const int width = bitmap.width();
    const int height = bitmap.height();
    const qsizetype rowBytes = bitmap.bytesPerLine();
    const std::uint8_t* bits = bitmap.constBits();
    std::vector<int> strengths(static_cast<std::size_t>(width));
    std::array<Histogram, columnBand> histograms;
    for (int band = 0; band < width; band += columnBand) {
        if (band % cancellationStride == 0 && stop.stop_requested())
            return std::nullopt;
        const int count = std::min(columnBand, width - band);
        for (int i = 0; i < count; ++i)
            histograms[static_cast<std::size_t>(i)].fill(0);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* line = bits + static_cast<qsizetype>(y) * rowBytes + static_cast<qsizetype>(band) * 4;
            for (int i = 0; i < count; ++i)
                ++histograms[static_cast<std::size_t>(i)][line[i * 4 + 3]];
        }
        for (int i = 0; i < count; ++i)
            strengths[static_cast<std::size_t>(band + i)] = WindowScreenshotGeometry::coverageStrength(histograms[static_cast<std::size_t>(i)], requiredCount);
    }
    return strengths;
}

struct LineSpan {
    int first = -1;
    int last = -1;
};

LineSpan spanAtThreshold(const std::vector<int>& strengths, int threshold)
{
    LineSpan span;
    for (int i = 0; i < static_cast<int>(strengths.size()); ++i) {
        if (strengths[static_cast<std::size_t>(i)] >= threshold) {
            if (span.first < 0)
                span.first = i;
            span.last = i;
        }
    }
    return span;
}

// The body at one threshold: all four edges inside the inset margin, or, when allowed, one or more
// clipped edges (touching the border) that the inner margins dwarf; clipped edges go onto the border.
std::optional<SurfaceCandidate> candidateAt(const LineStrengths& strengths, int threshold, int inset, bool allowingClippedEdge)
{
    const auto rows = spanAtThreshold(strengths.rows, threshold);
    const auto columns = spanAtThreshold(strengths.columns, threshold);
    if (rows.first < 0 || columns.first < 0)
        return std::nullopt;
    const int width = static_cast<int>(strengths.columns.size());
    const int height = static_cast<int>(strengths.rows.size());
    const std::array<int, 4> margins { columns.first, rows.first, width - 1 - columns.last, height - 1 - rows.last };
    int innerCount = 0;
    int smallestInner = 0;
    std::optional<int> clipped;
    for (const int margin : margins) {
        if (margin >= inset) {
            smallestInner = innerCount == 0 ? margin : std::min(smallestInner, margin);
            ++innerCount;
        } else if (!clipped) {
            clipped = margin;
        }
    }
    if (innerCount <= 1 || innerCount < (allowingClippedEdge ? 3 : 4))
        return std::nullopt;
    if (smallestInner < clippedMarginFactor * clipped.value_or(0))
        return std::nullopt;
    SurfaceCandidate candidate { columns.first, rows.first, columns.last, rows.last, threshold };
    if (margins[0] < inset)
        candidate.minX = 0;
    if (margins[1] < inset)
        candidate.minY = 0;
    if (margins[2] < inset)
        candidate.maxX = width - 1;
    if (margins[3] < inset)
        candidate.maxY = height - 1;
    return candidate;
}

// The largest body that holds still over a run of thresholds; then the higher threshold, then the
// first found.
std::optional<SurfaceCandidate> stableSurfaceCandidate(const LineStrengths& strengths, int inset, bool allowingClippedEdge)
{
    std::array<std::optional<SurfaceCandidate>, 256> entries;
    for (int k = 1; k <= 255; ++k)
        entries[static_cast<std::size_t>(k)] = candidateAt(strengths, k, inset, allowingClippedEdge);
    std::optional<SurfaceCandidate> best;
    for (int k = 1; k + stabilityRun <= 255; ++k) {
        const auto& entry = entries[static_cast<std::size_t>(k)];
        if (!entry)
            continue;
        bool stable = true;
        for (int next = k + 1; next <= k + stabilityRun && stable; ++next) {
            const auto& other = entries[static_cast<std::size_t>(next)];
            stable = other && other->isNear(*entry);
        }
        if (!stable)
            continue;
        if (!best || entry->area() > best->area() || (entry->area() == best->area() && entry->alphaThreshold > best->alphaThreshold))
            best = entry;
    }
    return best;
}

}

WindowScreenshotGeometry::SurfaceDetectionLimits WindowScreenshotGeometry::surfaceDetectionLimits(int width, int height)
{
    auto required = [](int length) { return std::max(minimumLineCount, static_cast<int>(std::ceil(lineShare * length))); };
    return { .rowRequiredCount = required(width),
        .columnRequiredCount = required(height),
        .inset = std::max(minimumInset, static_cast<int>(std::ceil(insetShare * std::min(width, height)))) };
}

int WindowScreenshotGeometry::coverageStrength(std::span<const int, 256> histogram, int requiredCount)
{
    long long total = 0;
    for (int threshold = 255; threshold >= 1; --threshold) {
        total += histogram[static_cast<std::size_t>(threshold)];
        if (total >= requiredCount)
            return threshold;
    }
    return 0;
}

std::optional<WindowCaptureSurface> WindowScreenshotGeometry::detectSurface(const QImage& image, std::stop_token stop)
{
    if (stop.stop_requested() || image.width() <= 0 || image.height() <= 0 || !image.hasAlphaChannel())
        return std::nullopt;
    const QImage bitmap = hasAlphaInFourthByte(image.format()) ? image : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull() || stop.stop_requested())
        return std::nullopt;
    const auto limits = surfaceDetectionLimits(bitmap.width(), bitmap.height());
    auto rows = rowStrengths(bitmap, limits.rowRequiredCount, stop);
    if (!rows)
        return std::nullopt;
    auto columns = columnStrengths(bitmap, limits.columnRequiredCount, stop);
    if (!columns)
        return std::nullopt;
    const LineStrengths strengths { std::move(*rows), std::move(*columns) };
    auto candidate = stableSurfaceCandidate(strengths, limits.inset, false);
    if (!candidate)
        candidate = stableSurfaceCandidate(strengths, limits.inset, true);
    if (!candidate)
        return std::nullopt;
    const QRect pixels(candidate->minX, candidate->minY, candidate->maxX - candidate->minX + 1, candidate->maxY - candidate->minY + 1);
    const double width = bitmap.width();
    const double height = bitmap.height();
    const Rect unit { pixels.x() / width, pixels.y() / height, pixels.width() / width, pixels.height() / height };
    if (unit.width < smallestSurfaceShare || unit.height < smallestSurfaceShare)
        return std::nullopt;
    const auto rect = sanitizedSurfaceRect(unit);
    if (!rect)
        return std::nullopt;
    const auto ratio = estimateCornerRadiusRatio(bitmap.constBits(), bitmap.bytesPerLine(), pixels, candidate->alphaThreshold, stop);
    return WindowCaptureSurface { .isResolved = true, .rect = CodableRect { rect->x, rect->y, rect->width, rect->height }, .cornerRadiusRatio = ratio };
}

std::optional<double> WindowScreenshotGeometry::estimateCornerRadiusRatio(const std::uint8_t* pixels, qsizetype rowBytes, QRect surface,
    int alphaThreshold, const std::stop_token& stop)
{
    if (stop.stop_requested() || !pixels || surface.isEmpty())
        return std::nullopt;
    const int shorter = std::min(surface.width(), surface.height());
    if (shorter < smallestRatioSide)
        return std::nullopt;
    const int window = shorter > largestWindowBelowCap ? largestCornerWindow : shorter / 2;
    struct Corner {
        int x;
        int y;
        int stepX;
        int stepY;
    };
    const std::array<Corner, 4> corners { Corner { surface.left(), surface.top(), 1, 1 }, Corner { surface.right(), surface.top(), -1, 1 },
        Corner { surface.left(), surface.bottom(), 1, -1 }, Corner { surface.right(), surface.bottom(), -1, -1 } };
    std::array<int, 4> radii {};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (stop.stop_requested())
            return std::nullopt;
        const Corner corner = corners[i];
        const auto radius = bestCornerRadius(window, [&](int x, int y) {
            const std::uint8_t* line = pixels + static_cast<qsizetype>(corner.y + y * corner.stepY) * rowBytes;
            return line[static_cast<std::size_t>(corner.x + x * corner.stepX) * 4 + 3] >= alphaThreshold ? 255 : 0;
        }, stop);
        if (!radius)
            return std::nullopt;
        radii[i] = *radius;
    }
    const double ratio = static_cast<double>(representativeCornerRadius(radii)) / shorter;
    return isValidCornerRadiusRatio(ratio) ? std::optional(ratio) : std::nullopt;
}

}
