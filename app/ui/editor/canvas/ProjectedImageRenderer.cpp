#include "app/ui/editor/canvas/ProjectedImageRenderer.h"

#include "platform/exec/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kestrovane::ProjectedImageRenderer {

namespace {

constexpr int rowsPerBand = 32;

// The work of one projection, shared with the pool's tasks, which may start after it is done.
struct Projection {
    const std::uint32_t* source = nullptr;
    qsizetype sourceStride = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::uint32_t* target = nullptr;
    qsizetype targetStride = 0;
    int targetWidth = 0;
    int bands = 0;
    int firstRow = 0;
    int lastRow = 0;
    QTransform inverse;

    std::atomic<int> nextBand { 0 };
    std::mutex lock;
    std::condition_variable finished;
    int bandsDone = 0;

    void drawBands()
    {
        for (int band = nextBand.fetch_add(1); band < bands; band = nextBand.fetch_add(1)) {
            const int from = firstRow + band * rowsPerBand;
            drawRows(from, std::min(from + rowsPerBand, lastRow));
            std::lock_guard hold(lock);
            if (++bandsDone == bands)
                finished.notify_all();
        }
    }

    void drawRows(int from, int to) const
    {
        const double m11 = inverse.m11(), m12 = inverse.m12(), m13 = inverse.m13();
        const double m21 = inverse.m21(), m22 = inverse.m22(), m23 = inverse.m23();
        const double m31 = inverse.m31(), m32 = inverse.m32(), m33 = inverse.m33();
        for (int y = from; y < to; ++y) {
            std::uint32_t* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) + y * targetStride);
            const double cy = y + 0.5;
            // The homogeneous source point of the row's first pixel centre, stepped by one pixel in x.
            double u = 0.5 * m11 + cy * m21 + m31;
            double v = 0.5 * m12 + cy * m22 + m32;
            double w = 0.5 * m13 + cy * m23 + m33;
            for (int x = 0; x < targetWidth; ++x, u += m11, v += m12, w += m13) {
                std::uint32_t pixel = 0;
                if (std::fabs(w) > 1e-12) {
                    const double reciprocal = 1 / w;
                    const double sx = u * reciprocal - 0.5;
                    const double sy = v * reciprocal - 0.5;
                    if (sx > -1 && sy > -1 && sx < sourceWidth && sy < sourceHeight)
                        pixel = sample(sx, sy);
                }
                row[x] = pixel;
            }
        }
    }

    std::uint32_t texel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= sourceWidth || y >= sourceHeight)
            return 0;
        return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(source) + y * sourceStride)[x];
    }

    // Bilinear between the four texels about the point, outside the source clear: the four channels of
    // premultiplied pixels two at a time, 16 bits of room for each, in 8-bit weights.
    static std::uint32_t lerp(std::uint32_t p, std::uint32_t q, std::uint32_t t)
    {
        const std::uint32_t rb = (((p & 0x00ff00ffu) * (256 - t) + (q & 0x00ff00ffu) * t) >> 8) & 0x00ff00ffu;
        const std::uint32_t ag = ((((p >> 8) & 0x00ff00ffu) * (256 - t) + ((q >> 8) & 0x00ff00ffu) * t) >> 8) & 0x00ff00ffu;
        return rb | (ag << 8);
    }

    // The point is above −1 on both axes, so truncating it shifted by one floors it without a call.
    std::uint32_t sample(double sx, double sy) const
    {
        const int x0 = static_cast<int>(sx + 1) - 1;
        const int y0 = static_cast<int>(sy + 1) - 1;
        const auto wx = static_cast<std::uint32_t>((sx - x0) * 256);
        const auto wy = static_cast<std::uint32_t>((sy - y0) * 256);
        std::uint32_t a, b, c, d;
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < sourceWidth && y0 + 1 < sourceHeight) {
            // Inside, the four texels are read without checks.
            const auto* top = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(source) + y0 * sourceStride) + x0;
            const auto* bottom = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(top) + sourceStride);
            a = top[0], b = top[1], c = bottom[0], d = bottom[1];
        } else {
            a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
        }
        if ((a | b | c | d) == 0)
            return 0;
        return lerp(lerp(a, b, wx), lerp(c, d, wx), wy);
    }
};

}

QImage project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, WorkerPool& pool)
{
    if (targetSize.isEmpty())
        return {};
    QImage target(targetSize, QImage::Format_ARGB32_Premultiplied);
    if (target.isNull())
        return {};
    target.setDevicePixelRatio(source.devicePixelRatio());
    bool invertible = false;
    const QTransform inverse = sourceToTarget.inverted(&invertible);
    if (!invertible || source.isNull()) {
        target.fill(Qt::transparent);
        return target;
    }
    const QImage pixels = source.format() == QImage::Format_ARGB32_Premultiplied ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // Only the rows the projected picture touches.
    const QRectF touched = sourceToTarget.mapRect(QRectF(pixels.rect())).intersected(QRectF(target.rect()));
    if (touched.isEmpty()) {
        target.fill(Qt::transparent);
        return target;
    }
    auto work = std::make_shared<Projection>();
    work->source = reinterpret_cast<const std::uint32_t*>(pixels.constBits());
    work->sourceStride = pixels.bytesPerLine();
    work->sourceWidth = pixels.width();
    work->sourceHeight = pixels.height();
    work->target = reinterpret_cast<std::uint32_t*>(target.bits());
    work->targetStride = target.bytesPerLine();
    work->targetWidth = target.width();
    work->firstRow = std::max(0, static_cast<int>(std::floor(touched.top())));
    work->lastRow = std::min(target.height(), static_cast<int>(std::ceil(touched.bottom())));
    work->bands = (work->lastRow - work->firstRow + rowsPerBand - 1) / rowsPerBand;
    // The bands write every pixel of their rows; the rows above and below are cleared here.
    const auto clearRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(target.scanLine(y)), target.width(), 0u);
    };
    clearRows(0, work->firstRow);
    clearRows(work->lastRow, target.height());
    work->inverse = inverse;
    const int helpers = std::min<int>(static_cast<int>(pool.threadCount()), work->bands - 1);
    for (int helper = 0; helper < helpers; ++helper)
        pool.submit([work] { work->drawBands(); });
    work->drawBands();
    // Bands a worker took are finished before the pictures they read and write go.
    std::unique_lock hold(work->lock);
    work->finished.wait(hold, [&] { return work->bandsDone == work->bands; });
    return target;
}

}
