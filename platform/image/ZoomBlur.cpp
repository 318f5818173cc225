#include "platform/image/ZoomBlur.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

// The mean of 2^n copies scaled by 1, b, b², ... about the centre costs n passes: each pass averages
// the picture with itself scaled by the next power b^(2^k), doubling the copies it holds. More than
// 256 copies would not change an 8-bit pixel.
constexpr int maximumPasses = 8;

// Per-channel means of two premultiplied pixels without unpacking them; rounding up on one pass and
// down on the next keeps the passes from drifting darker or lighter.
QRgb meanRoundingUp(QRgb a, QRgb b)
{
    return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

QRgb meanRoundingDown(QRgb a, QRgb b)
{
    return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// Pixel index of the point at pixel centre `index` scaled by `factor` about `centre`, held to the line.
int scaledIndex(int index, double factor, double centre, int length)
{
    const double position = centre + (index + 0.5 - centre) * factor - 0.5;
    return static_cast<int>(std::clamp(std::floor(position + 0.5), 0.0, double(length - 1)));
}

void averageWithScaledCopy(const QImage& source, QImage& target, double factor, QPointF centre, bool roundUp, std::vector<int>& columns)
{
    const int width = source.width();
    const int height = source.height();
    for (int x = 0; x < width; ++x)
        columns[x] = scaledIndex(x, factor, centre.x(), width);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const auto* sampled = reinterpret_cast<const QRgb*>(source.constScanLine(scaledIndex(y, factor, centre.y(), height)));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        if (roundUp) {
            for (int x = 0; x < width; ++x)
                out[x] = meanRoundingUp(line[x], sampled[columns[x]]);
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = meanRoundingDown(line[x], sampled[columns[x]]);
        }
    }
}

}

QImage zoomBlurred(const QImage& input, QPointF centre, double amount)
{
    if (input.isNull())
        return {};
    const QImage source = inImagePixelFormat(input);
    if (source.isNull() || !std::isfinite(amount) || !std::isfinite(centre.x()) || !std::isfinite(centre.y()) || std::abs(amount) < 0.5)
        return source;
    // The passes alternate between the result and a scratch image that each thread keeps, so a frame
    // costs one new image whatever the number of passes.
    thread_local ZoomBlurBuffers buffers;
    QImage result;
    if (!zoomBlurredInto(source, centre, amount, result, buffers))
        return {};
    return result;
}

bool zoomBlurredInto(const QImage& source, QPointF centre, double amount, QImage& target, ZoomBlurBuffers& buffers)
{
    if (source.isNull() || source.format() != imagePixelFormat || &source == &target || &source == &buffers.scratch || !std::isfinite(amount)
        || !std::isfinite(centre.x()) || !std::isfinite(centre.y()) || std::abs(amount) < 0.5)
        return false;
    const double farthest = std::max({ std::hypot(centre.x(), centre.y()), std::hypot(source.width() - centre.x(), centre.y()),
        std::hypot(centre.x(), source.height() - centre.y()), std::hypot(source.width() - centre.x(), source.height() - centre.y()), 1.0 });
    // The scale of the last copy: the streak at the farthest pixel spans `amount` pixels.
    const double endScale = std::max(1 - amount / farthest, 0.0);
    // Copies at most a pixel and a half apart where they are farthest apart blend into a smooth streak.
    const int passes = std::clamp(static_cast<int>(std::ceil(std::log2(std::abs(amount) / 1.5 + 1))), 1, maximumPasses);
    const int copies = 1 << passes;
    const double step = endScale > 0 ? std::pow(endScale, 1.0 / (copies - 1)) : 0;
    try {
        // The passes alternate between the target and the scratch image; the last pass writes the target.
        QImage& scratch = buffers.scratch;
        if (target.size() != source.size() || target.format() != imagePixelFormat)
            target = QImage(source.size(), imagePixelFormat);
        if (passes > 1 && (scratch.size() != source.size() || scratch.format() != imagePixelFormat))
            scratch = QImage(source.size(), imagePixelFormat);
        if (target.isNull() || (passes > 1 && scratch.isNull()))
            return false;
        buffers.columns.resize(std::size_t(source.width()));
        double factor = step;
        const QImage* input = &source;
        for (int pass = 0; pass < passes; ++pass) {
            QImage& output = (passes - 1 - pass) % 2 == 0 ? target : scratch;
            averageWithScaledCopy(*input, output, factor, centre, pass % 2 == 0, buffers.columns);
            input = &output;
            factor *= factor;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}
