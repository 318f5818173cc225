#include "platform/image/GaussianBlur.h"

#include "platform/exec/ForkJoinPool.h"
#include "platform/exec/ProcessorFeatures.h"
#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <new>
#include <numbers>
#include <vector>

namespace kestrovane {

namespace {

constexpr double maximumSigma = 1e9;

// The weights of one side of a symmetric kernel, normalised over the whole (infinitely extended)
// line. Taps that reach past the far end of the line land on an edge pixel whatever their exact
// offset, so their weights are folded into one tail weight per side; that keeps the kernel no longer
// than the line even for a huge sigma.
struct GaussianKernel {
    std::vector<float> weights; // offsets 0 ... reach
    float tailWeight = 0;       // offsets beyond reach, on each side

    int reach() const { return static_cast<int>(weights.size()) - 1; }
};

GaussianKernel makeGaussianKernel(double sigma, int lineLength)
{
    // Beyond three standard deviations a tap carries too little weight to change an 8-bit value.
    const double fullReach = std::ceil(3 * sigma);
    const int reach = fullReach >= lineLength - 1 ? lineLength - 1 : static_cast<int>(fullReach);
    std::vector<double> weights(static_cast<std::size_t>(reach) + 1);
    // Set apart: for a vanishing sigma 0 / (2 sigma squared) would be 0 / 0.
    weights[0] = 1;
    for (int offset = 1; offset <= reach; ++offset)
        weights[offset] = std::exp(-double(offset) * offset / (2 * sigma * sigma));
    double tail = 0;
    if (fullReach > reach) {
        const double scale = sigma * std::numbers::sqrt2;
        tail = sigma * std::sqrt(std::numbers::pi / 2) * (std::erf((fullReach + 0.5) / scale) - std::erf((reach + 0.5) / scale));
    }
    double total = weights[0] + 2 * tail;
    for (int offset = 1; offset <= reach; ++offset)
        total += 2 * weights[offset];
    GaussianKernel kernel;
    kernel.weights.reserve(weights.size());
    for (double weight : weights)
        kernel.weights.push_back(static_cast<float>(weight / total));
    kernel.tailWeight = static_cast<float>(tail / total);
    return kernel;
}

// Convolves the rows [firstRow, endRow) into a float image of the image's size (channels interleaved),
// `result`, already sized; `padded` is working memory. Both passes are built for AVX2 as well: every
// value is summed in the same order at either width, so the pixels are the same.
KV_AVX2_CLONES void blurRows(const QImage& image, const GaussianKernel& kernel, std::vector<float>& result, std::vector<float>& padded, int firstRow, int endRow)
{
    const int width = image.width();
    const int reach = kernel.reach();
    const std::size_t rowFloats = std::size_t(width) * imageChannelCount;
    // One row extended by its edge pixels on both sides.
    padded.resize((std::size_t(width) + 2 * reach) * imageChannelCount);
    for (int y = firstRow; y < endRow; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = -reach; x < width + reach; ++x) {
            QRgb pixel = line[std::clamp(x, 0, width - 1)];
            float* target = &padded[std::size_t(x + reach) * imageChannelCount];
            target[0] = qRed(pixel);
            target[1] = qGreen(pixel);
            target[2] = qBlue(pixel);
            target[3] = qAlpha(pixel);
        }
        float* out = &result[rowFloats * y];
        const float* centre = &padded[std::size_t(reach) * imageChannelCount];
        for (std::size_t index = 0; index < rowFloats; ++index)
            out[index] = kernel.weights[0] * centre[index];
        for (int offset = 1; offset <= reach; ++offset) {
            const float weight = kernel.weights[offset];
            const float* before = centre - std::ptrdiff_t(offset) * imageChannelCount;
            const float* after = centre + std::ptrdiff_t(offset) * imageChannelCount;
            for (std::size_t index = 0; index < rowFloats; ++index)
                out[index] += weight * (before[index] + after[index]);
        }
        if (kernel.tailWeight > 0) {
            const float* first = &padded[std::size_t(reach) * imageChannelCount];
            const float* last = &padded[std::size_t(reach + width - 1) * imageChannelCount];
            for (std::size_t index = 0; index < rowFloats; ++index)
                out[index] += kernel.tailWeight * (first[index % imageChannelCount] + last[index % imageChannelCount]);
        }
    }
}

// Inlined by force: called for every pixel from the passes built for AVX2 as well, which would otherwise
// call it out of line.
[[gnu::always_inline]] inline QRgb packPremultiplied(const float* channels)
{
    // Rounded half away from zero and held to 0...255 without a library call per channel: a float plus
    // one half is exact in a double, so truncating the sum rounds as std::lround does.
    auto level = [](float value) { return value >= 0.5f ? static_cast<int>(std::min(double(value) + 0.5, 255.0)) : 0; };
    const int alpha = level(channels[3]);
    // Rounding may lift a colour a hair above its alpha; premultiplied pixels must never have that.
    return qRgba(std::min(level(channels[0]), alpha), std::min(level(channels[1]), alpha), std::min(level(channels[2]), alpha), alpha);
}

// The pixels the column pass writes, taken once from a detached image.
struct PixelRows {
    uchar* bits;
    qsizetype bytesPerLine;
    int width;
    int height;
};

// Convolves the columns of the row-blurred floats and writes the pixels of the rows [firstRow, endRow);
// `sum` is working memory.
KV_AVX2_CLONES void blurColumns(const std::vector<float>& rows, const GaussianKernel& kernel, const PixelRows& output, std::vector<float>& sum, int firstRow, int endRow)
{
    const int width = output.width;
    const int height = output.height;
    const int reach = kernel.reach();
    const std::size_t rowFloats = std::size_t(width) * imageChannelCount;
    auto row = [&](int y) { return &rows[rowFloats * std::clamp(y, 0, height - 1)]; };
    sum.resize(rowFloats);
    for (int y = firstRow; y < endRow; ++y) {
        const float* centre = row(y);
        for (std::size_t index = 0; index < rowFloats; ++index)
            sum[index] = kernel.weights[0] * centre[index];
        for (int offset = 1; offset <= reach; ++offset) {
            const float weight = kernel.weights[offset];
            const float* above = row(y - offset);
            const float* below = row(y + offset);
            for (std::size_t index = 0; index < rowFloats; ++index)
                sum[index] += weight * (above[index] + below[index]);
        }
        if (kernel.tailWeight > 0) {
            const float* first = row(0);
            const float* last = row(height - 1);
            for (std::size_t index = 0; index < rowFloats; ++index)
                sum[index] += kernel.tailWeight * (first[index] + last[index]);
        }
        auto* line = reinterpret_cast<QRgb*>(output.bits + std::ptrdiff_t(y) * output.bytesPerLine);
        for (int x = 0; x < width; ++x)
            line[x] = packPremultiplied(&sum[std::size_t(x) * imageChannelCount]);
    }
}

// Runs `work(first, end)` on `bands` bands of the rows [0, height), the first on the calling thread and
// the others on threads of their own, and returns once all are done. A band whose thread cannot be
// started runs on the calling thread.
void inBands(int height, unsigned bands, const std::function<void(int, int)>& work)
{
    bands = std::clamp<unsigned>(bands, 1, unsigned(std::max(height, 1)));
    auto edge = [&](unsigned band) { return int(std::int64_t(height) * band / bands); };
    std::vector<std::jthread> threads;
    for (unsigned band = 1; band < bands; ++band) {
        try {
            threads.emplace_back(work, edge(band), edge(band + 1));
        } catch (const std::system_error&) {
            work(edge(band), edge(band + 1));
        }
    }
    work(0, edge(1));
}

}

namespace {

// Rows of a pass handed to a pool's threads at a time.
constexpr int rowsPerPart = 16;

// Runs `pass(first, end, line)` over the rows [0, height): at once on the calling thread without a
// pool, else in parts on the pool's threads, each with the working line of the thread it runs on.
template<typename Pass>
void overRows(int height, GaussianBlurBuffers& buffers, ForkJoinPool* pool, const Pass& pass)
{
    if (!pool) {
        pass(0, height, buffers.line);
        return;
    }
    buffers.helperLines.resize(pool->threadCount() - 1);
    pool->run((height + rowsPerPart - 1) / rowsPerPart, [&](int part, unsigned participant) {
        const int first = part * rowsPerPart;
        pass(first, std::min(first + rowsPerPart, height), participant == 0 ? buffers.line : buffers.helperLines[participant - 1]);
    });
}

bool blurInPlace(QImage& image, double sigma, GaussianBlurBuffers& buffers, ForkJoinPool* pool)
{
    if (image.isNull() || image.format() != imagePixelFormat)
        return false;
    if (!(sigma > 0) || !std::isfinite(sigma))
        return true;
    // Far beyond any image's size the result no longer changes visibly, and the tail weights would
    // overflow a double.
    sigma = std::min(sigma, maximumSigma);
    try {
        // The rows are read into floats before any pixel is written, so the image may be its own target.
        buffers.rows.resize(std::size_t(image.width()) * imageChannelCount * std::size_t(image.height()));
        const GaussianKernel rowKernel = makeGaussianKernel(sigma, image.width());
        const QImage& source = image;
        overRows(image.height(), buffers, pool, [&](int first, int end, std::vector<float>& line) { blurRows(source, rowKernel, buffers.rows, line, first, end); });
        // Detached here, once, so that the parts below write their own rows of one unshared image.
        image.detach();
        if (image.isNull())
            return false;
        const GaussianKernel columnKernel = makeGaussianKernel(sigma, image.height());
        const PixelRows output { image.bits(), image.bytesPerLine(), image.width(), image.height() };
        overRows(image.height(), buffers, pool, [&](int first, int end, std::vector<float>& line) { blurColumns(buffers.rows, columnKernel, output, line, first, end); });
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}

bool gaussianBlurInPlace(QImage& image, double sigma, GaussianBlurBuffers& buffers)
{
    return blurInPlace(image, sigma, buffers, nullptr);
}

bool gaussianBlurInPlace(QImage& image, double sigma, GaussianBlurBuffers& buffers, ForkJoinPool& pool)
{
    return blurInPlace(image, sigma, buffers, &pool);
}

QImage gaussianBlurred(const QImage& image, double sigma)
{
    QImage blurred = inImagePixelFormat(image);
    GaussianBlurBuffers buffers;
    if (!gaussianBlurInPlace(blurred, sigma, buffers))
        return QImage();
    return blurred;
}

QImage gaussianBlurred(const QImage& image, double sigma, unsigned threads)
{
    if (threads <= 1 || !(sigma > 0) || !std::isfinite(sigma))
        return gaussianBlurred(image, sigma);
    QImage blurred = inImagePixelFormat(image);
    if (blurred.isNull())
        return QImage();
    sigma = std::min(sigma, maximumSigma);
    try {
        const GaussianKernel rowKernel = makeGaussianKernel(sigma, blurred.width());
        const GaussianKernel columnKernel = makeGaussianKernel(sigma, blurred.height());
        std::vector<float> rows(std::size_t(blurred.width()) * imageChannelCount * std::size_t(blurred.height()));
        std::mutex failureLock;
        bool failed = false;
        // Each band keeps its own line; memory running out in one fails the whole blur.
        auto guarded = [&](auto pass) {
            return [&, pass](int first, int end) {
                try {
                    std::vector<float> line;
                    pass(line, first, end);
                } catch (const std::bad_alloc&) {
                    std::lock_guard guard(failureLock);
                    failed = true;
                }
            };
        };
        inBands(blurred.height(), threads, guarded([&](std::vector<float>& line, int first, int end) { blurRows(blurred, rowKernel, rows, line, first, end); }));
        // Detached here, once, so that the bands below write their own rows of one unshared image.
        uchar* bits = blurred.bits();
        if (failed || !bits)
            return QImage();
        const PixelRows output { bits, blurred.bytesPerLine(), blurred.width(), blurred.height() };
        inBands(blurred.height(), threads, guarded([&](std::vector<float>& line, int first, int end) { blurColumns(rows, columnKernel, output, line, first, end); }));
        return failed ? QImage() : blurred;
    } catch (const std::bad_alloc&) {
        return QImage();
    }
}

}
