#include "platform/image/LanczosScaling.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

namespace kestrovane {

namespace {

constexpr double lobes = 3;

double lanczos(double x)
{
    x = std::abs(x);
    if (x < 1e-9)
        return 1;
    if (x >= lobes)
        return 0;
    const double px = std::numbers::pi * x;
    return lobes * std::sin(px) * std::sin(px / lobes) / (px * px);
}

// For each target position along one axis: the first source index and the normalised weights of the
// taps from there. Source indices beyond the line repeat its edge, so their weights fold onto it.
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // `span` entries per target position
    int span = 0;
    std::vector<bool> covered;  // whether the target centre lies on the scaled line
    // The taps under the kernel's central lobe, relative to `first`: the result is held within their
    // range, so the outer lobes sharpen edges without ringing (no faint halo around a shape).
    std::vector<int> coreFirst;
    std::vector<int> coreCount;
};

AxisTaps makeAxisTaps(int sourceLength, int targetLength, double scale)
{
    const double stretch = std::max(1.0, 1 / scale); // kernel widening when shrinking
    const double support = lobes * stretch;
    AxisTaps taps;
    taps.span = static_cast<int>(std::ceil(2 * support)) + 1;
    taps.first.resize(targetLength);
    taps.count.resize(targetLength);
    taps.covered.resize(targetLength);
    taps.coreFirst.resize(targetLength);
    taps.coreCount.resize(targetLength);
    taps.weights.assign(std::size_t(targetLength) * taps.span, 0.f);
    std::vector<double> raw(taps.span);
    for (int target = 0; target < targetLength; ++target) {
        const double centre = (target + 0.5) / scale - 0.5;
        taps.covered[target] = (target + 0.5) / scale <= sourceLength;
        const int begin = static_cast<int>(std::ceil(centre - support));
        const int end = std::min(static_cast<int>(std::floor(centre + support)), begin + taps.span - 1);
        // Clamped source indices stay in order, so the taps collapse onto [first, last] of the line.
        const int first = std::clamp(begin, 0, sourceLength - 1);
        const int last = std::clamp(end, 0, sourceLength - 1);
        std::fill(raw.begin(), raw.end(), 0.0);
        double total = 0;
        for (int index = begin; index <= end; ++index) {
            const double weight = lanczos((index - centre) / stretch);
            raw[std::clamp(index, 0, sourceLength - 1) - first] += weight;
            total += weight;
        }
        taps.first[target] = first;
        taps.count[target] = last - first + 1;
        const int coreBegin = std::clamp(static_cast<int>(std::ceil(centre - stretch)), first, last);
        const int coreEnd = std::clamp(static_cast<int>(std::floor(centre + stretch)), first, last);
        taps.coreFirst[target] = coreBegin - first;
        taps.coreCount[target] = std::max(coreEnd - coreBegin + 1, 1);
        for (int k = 0; k < taps.count[target]; ++k)
            taps.weights[std::size_t(target) * taps.span + k] = static_cast<float>(total != 0 ? raw[k] / total : 0);
    }
    return taps;
}

// Holds each channel of the filtered value within the range of the central taps, `stride` floats apart.
void holdWithinCore(float* sum, const float* core, int count, std::size_t stride)
{
    for (int c = 0; c < imageChannelCount; ++c) {
        float low = core[c];
        float high = core[c];
        for (int k = 1; k < count; ++k) {
            low = std::min(low, core[k * stride + c]);
            high = std::max(high, core[k * stride + c]);
        }
        sum[c] = std::clamp(sum[c], low, high);
    }
}

// Rounded half away from zero and held to 0...ceiling, as lround and a clamp would, without a call: in
// double, adding a half to a float is exact.
quint8 toByte(float value, float ceiling)
{
    return static_cast<quint8>(static_cast<int>(static_cast<double>(std::clamp(value, 0.f, ceiling)) + 0.5));
}

}

QImage lanczosScaled(const QImage& input, double scale, int width, int height)
{
    if (input.isNull() || !std::isfinite(scale) || scale <= 0 || width < 1 || height < 1)
        return {};
    const QImage source = inImagePixelFormat(input);
    if (source.isNull())
        return {};
    try {
        const AxisTaps columns = makeAxisTaps(source.width(), width, scale);
        const AxisTaps rows = makeAxisTaps(source.height(), height, scale);
        // Horizontal pass over every source row into floats, then the vertical pass into the target.
        std::vector<float> horizontal(std::size_t(width) * source.height() * imageChannelCount);
        std::vector<float> unpacked(std::size_t(source.width()) * imageChannelCount);
        for (int y = 0; y < source.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                float* channels = &unpacked[std::size_t(x) * imageChannelCount];
                channels[0] = qRed(line[x]);
                channels[1] = qGreen(line[x]);
                channels[2] = qBlue(line[x]);
                channels[3] = qAlpha(line[x]);
            }
            float* out = &horizontal[std::size_t(y) * width * imageChannelCount];
            for (int x = 0; x < width; ++x) {
                const float* weights = &columns.weights[std::size_t(x) * columns.span];
                float sum[imageChannelCount] = {};
                for (int k = 0; k < columns.count[x]; ++k) {
                    const float* in = &unpacked[std::size_t(columns.first[x] + k) * imageChannelCount];
                    for (int c = 0; c < imageChannelCount; ++c)
                        sum[c] += weights[k] * in[c];
                }
                const float* core = &unpacked[std::size_t(columns.first[x] + columns.coreFirst[x]) * imageChannelCount];
                holdWithinCore(sum, core, columns.coreCount[x], imageChannelCount);
                std::copy(sum, sum + imageChannelCount, out + std::size_t(x) * imageChannelCount);
            }
        }
        QImage result(width, height, imagePixelFormat);
        if (result.isNull())
            return {};
        // The vertical pass a whole row at a time: each tap adds its weight times a row of the horizontal
        // pass, in the order the taps come, which vector code does many values at once.
        const std::size_t rowLength = std::size_t(width) * imageChannelCount;
        std::vector<float> sums(rowLength), lows(rowLength), highs(rowLength);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
            if (!rows.covered[y]) {
                std::fill_n(line, width, 0u);
                continue;
            }
            const float* weights = &rows.weights[std::size_t(y) * rows.span];
            std::fill(sums.begin(), sums.end(), 0.f);
            for (int k = 0; k < rows.count[y]; ++k) {
                const float weight = weights[k];
                const float* in = &horizontal[std::size_t(rows.first[y] + k) * rowLength];
                for (std::size_t index = 0; index < rowLength; ++index)
                    sums[index] += weight * in[index];
            }
            const float* core = &horizontal[std::size_t(rows.first[y] + rows.coreFirst[y]) * rowLength];
            std::copy(core, core + rowLength, lows.begin());
            std::copy(core, core + rowLength, highs.begin());
            for (int k = 1; k < rows.coreCount[y]; ++k) {
                const float* in = core + std::size_t(k) * rowLength;
                for (std::size_t index = 0; index < rowLength; ++index) {
                    lows[index] = std::min(lows[index], in[index]);
                    highs[index] = std::max(highs[index], in[index]);
                }
            }
            for (int x = 0; x < width; ++x) {
                if (!columns.covered[x]) {
                    line[x] = 0;
                    continue;
                }
                const std::size_t at = std::size_t(x) * imageChannelCount;
                float sum[imageChannelCount];
                for (int c = 0; c < imageChannelCount; ++c)
                    sum[c] = std::clamp(sums[at + c], lows[at + c], highs[at + c]);
                // Lanczos lobes overshoot; premultiplied colour may never exceed its alpha.
                const quint8 alpha = toByte(sum[3], 255);
                line[x] = qRgba(toByte(sum[0], alpha), toByte(sum[1], alpha), toByte(sum[2], alpha), alpha);
            }
        }
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

double lanczosShareWithin(double position, int first, int end)
{
    if (!std::isfinite(position) || end <= first)
        return 0;
    const int begin = static_cast<int>(std::ceil(position - 0.5 - lobes));
    const int last = static_cast<int>(std::floor(position - 0.5 + lobes));
    if (begin >= first && last < end)
        return 1;
    double inside = 0;
    double total = 0;
    for (int index = begin; index <= last; ++index) {
        const double weight = lanczos(index + 0.5 - position);
        total += weight;
        if (index >= first && index < end)
            inside += weight;
    }
    return total != 0 ? std::clamp(inside / total, 0.0, 1.0) : 0;
}

}
