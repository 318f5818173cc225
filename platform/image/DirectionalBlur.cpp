#include "platform/image/DirectionalBlur.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <ranges>

namespace kestrovane {

namespace {

// Lines blurred together: at one step along the major axis their pixels sit side by side across it,
// so a step reads and writes one short run of memory instead of a pixel on each of many rows.
constexpr int bandWidth = 64;
// Steps of gathered samples a band keeps: enough for boxes of up to 63 pixels.
constexpr int keptSteps = 64;

// The image seen along its major axis (the axis the blur line advances one pixel per step on) and its
// minor axis, so one loop serves near-horizontal and near-vertical lines alike. The lines are the
// family minor = line + offset(major); each pixel lies on exactly one.
struct LineFamily {
    const QRgb* source = nullptr;
    QRgb* target = nullptr;
    std::ptrdiff_t majorStride = 0;
    std::ptrdiff_t minorStride = 0;
    int majorLength = 0;
    int minorLength = 0;
    double slope = 0;

    int offset(int major) const { return static_cast<int>(std::floor(major * slope + 0.5)); }
};

// The channel mean of a box of up to 257 pixels, whose sums fit 16 bits. Every quotient lies at least
// half of 1/count from a rounding boundary, far more than the error of a single-precision product, so
// this rounds exactly as integer division would, and unlike a table it vectorises.
struct NarrowMean {
    using Lane = std::uint16_t;
    static constexpr int largestBox = 257;
    float inverse;

    explicit NarrowMean(int count)
        : inverse(1.0f / static_cast<float>(count))
    {
    }
    std::uint8_t operator()(Lane sum) const { return static_cast<std::uint8_t>(static_cast<float>(sum) * inverse + 0.5f); }
};

// The same for boxes of up to 16 million pixels, in 32-bit fixed point with rounding; the reciprocal
// is rounded down, so a box of 255 stays 255.
struct WideMean {
    using Lane = std::uint32_t;
    std::uint64_t reciprocal;

    explicit WideMean(int count)
        : reciprocal(4294967295u / std::uint32_t(count))
    {
    }
    std::uint8_t operator()(Lane sum) const { return static_cast<std::uint8_t>((sum * reciprocal + 0x80000000u) >> 32); }
};

// Which of the band's lines, the first at `firstMinor`, are on the image at one step: [low, high).
struct BandRun {
    int low = 0;
    int high = 0;
};

BandRun runOnImage(const LineFamily& lines, int firstMinor)
{
    const int low = std::clamp(-firstMinor, 0, bandWidth);
    return { low, std::clamp(lines.minorLength - firstMinor, low, bandWidth) };
}

// The pixels of the band's lines at one step, the first line at `firstMinor`. Past the image's ends
// and sides the edge pixels repeat. Points into the image where the pixels lie side by side in memory
// and gathers them into `scratch` otherwise.
const QRgb* bandSamples(const LineFamily& lines, int major, int firstMinor, QRgb* scratch)
{
    const QRgb* row = lines.source + std::clamp(major, 0, lines.majorLength - 1) * lines.majorStride;
    if (lines.minorStride == 1 && firstMinor >= 0 && firstMinor + bandWidth <= lines.minorLength)
        return row + firstMinor;
    // Clamping once per run keeps the per-pixel loop free of branches.
    const BandRun run = runOnImage(lines, firstMinor);
    std::fill(scratch, scratch + run.low, row[0]);
    for (int k = run.low; k < run.high; ++k)
        scratch[k] = row[(firstMinor + k) * lines.minorStride];
    std::fill(scratch + run.high, scratch + bandWidth, row[(lines.minorLength - 1) * lines.minorStride]);
    return scratch;
}

// Channel by channel in memory order, so that the compiler can update many lanes at once.
template<typename Lane>
using BandSums = std::array<Lane, 4 * bandWidth>;

template<typename Lane>
void slide(BandSums<Lane>& sums, const QRgb* entering, const QRgb* leaving)
{
    const auto* added = reinterpret_cast<const std::uint8_t*>(entering);
    const auto* removed = reinterpret_cast<const std::uint8_t*>(leaving);
    for (std::size_t lane = 0; lane < sums.size(); ++lane)
        sums[lane] = static_cast<Lane>(sums[lane] + added[lane] - removed[lane]);
}

template<typename Mean>
void writeMeans(const BandSums<typename Mean::Lane>& sums, const Mean& mean, BandRun run, QRgb* target)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(target);
    for (int lane = 4 * run.low; lane < 4 * run.high; ++lane)
        bytes[lane - 4 * run.low] = mean(sums[lane]);
}

// The steps [begin, end) at which any line of the band that starts at `firstLine` is on the image.
struct Steps {
    int begin = 0;
    int end = 0;
};

Steps stepsOnImage(const LineFamily& lines, int firstLine)
{
    auto firstMinor = [&](int major) { return firstLine + lines.offset(major); };
    // Offsets are monotonic in the major index, so the steps before and after the image are runs.
    auto belowImage = [&](int major) { return firstMinor(major) + bandWidth <= 0; };
    auto aboveImage = [&](int major) { return firstMinor(major) >= lines.minorLength; };
    const bool rising = lines.slope >= 0;
    auto before = [&](int major) { return rising ? belowImage(major) : aboveImage(major); };
    auto after = [&](int major) { return rising ? aboveImage(major) : belowImage(major); };
    auto firstStepNot = [&](int from, auto predicate) {
        const auto steps = std::views::iota(from, lines.majorLength);
        return from + static_cast<int>(std::ranges::partition_point(steps, predicate) - steps.begin());
    };
    const int begin = firstStepNot(0, before);
    return { begin, firstStepNot(begin, [&](int major) { return !after(major); }) };
}

// One band of lines, followed in lockstep over the steps where any of them crosses the image. Lines
// that are off the image at a step still keep their sums, so that they are right when they enter it.
template<typename Mean>
void blurBand(const LineFamily& lines, int firstLine, int reach, const Mean& mean)
{
    const auto [begin, end] = stepsOnImage(lines, firstLine);
    if (begin >= end)
        return;
    auto firstMinor = [&](int major) { return firstLine + lines.offset(major); };

    std::array<QRgb, bandWidth> entering, leaving, means;
    // Where the band's pixels lie across rows, gathering them costs a cache line a pixel; so the
    // samples of a step are kept from when they enter the box until they leave it, if it is short
    // enough: a step gathers the samples reach + 1 ahead before those reach behind leave.
    std::array<std::array<QRgb, bandWidth>, keptSteps> kept;
    const bool keeps = lines.minorStride != 1 && 2 * reach + 2 <= keptSteps;
    auto keptSamples = [&](int major) { return kept[(major - begin + reach) % keptSteps].data(); };
    auto enteringScratch = [&](int major) { return keeps ? keptSamples(major) : entering.data(); };
    auto leavingSamples = [&](int major) {
        return keeps ? keptSamples(major) : bandSamples(lines, major, firstMinor(major), leaving.data());
    };
    BandSums<typename Mean::Lane> sums {};
    static const std::array<QRgb, bandWidth> nothing {};
    for (int major = begin - reach; major <= begin + reach; ++major)
        slide(sums, bandSamples(lines, major, firstMinor(major), enteringScratch(major)), nothing.data());
    for (int major = begin;; ++major) {
        const int first = firstMinor(major);
        const BandRun run = runOnImage(lines, first);
        QRgb* target = lines.target + major * lines.majorStride + (first + run.low) * lines.minorStride;
        if (lines.minorStride == 1) {
            writeMeans(sums, mean, run, target);
        } else {
            writeMeans(sums, mean, run, means.data());
            for (int k = 0; k < run.high - run.low; ++k)
                target[k * lines.minorStride] = means[k];
        }
        if (major + 1 >= end)
            break;
        const int enteringMajor = major + reach + 1;
        const int leavingMajor = major - reach;
        const QRgb* added = bandSamples(lines, enteringMajor, firstMinor(enteringMajor), enteringScratch(enteringMajor));
        slide(sums, added, leavingSamples(leavingMajor));
    }
}

template<typename Mean>
void blurAlongLines(const LineFamily& lines, int reach)
{
    const Mean mean(2 * reach + 1);
    const int lowOffset = std::min(lines.offset(0), lines.offset(lines.majorLength - 1));
    const int highOffset = std::max(lines.offset(0), lines.offset(lines.majorLength - 1));
    for (int line = -highOffset; line < lines.minorLength - lowOffset; line += bandWidth)
        blurBand(lines, line, reach, mean);
}

}

QImage directionallyBlurred(const QImage& input, double radius, double angle)
{
    if (input.isNull())
        return {};
    const QImage source = inImagePixelFormat(input);
    if (source.isNull() || !std::isfinite(radius) || !std::isfinite(angle) || radius < 0.5)
        return source;
    QImage result;
    if (!directionallyBlurredInto(source, radius, angle, result))
        return {};
    return result;
}

bool directionallyBlurredInto(const QImage& input, double radius, double angle, QImage& target)
{
    if (input.isNull() || input.format() != imagePixelFormat || &input == &target || !std::isfinite(radius) || !std::isfinite(angle) || radius < 0.5)
        return false;
    const int reach = static_cast<int>(std::min(std::lround(radius), 30000L));
    try {
        // The lines step through source and target alike, so both need rows of the same length.
        const QImage source = input.bytesPerLine() == qsizetype(input.width()) * 4 ? input : input.copy();
        if (target.size() != source.size() || target.format() != imagePixelFormat)
            target = QImage(source.size(), imagePixelFormat);
        if (target.isNull() || source.isNull() || target.bytesPerLine() != source.bytesPerLine())
            return false;
        const std::ptrdiff_t row = source.bytesPerLine() / 4;
        // Rows run downwards, so the upward angle of the compositor's space turns into a negative slope.
        const double dx = std::cos(angle);
        const double dy = -std::sin(angle);
        LineFamily lines;
        lines.source = reinterpret_cast<const QRgb*>(source.constBits());
        lines.target = reinterpret_cast<QRgb*>(target.bits());
        if (std::abs(dx) >= std::abs(dy)) {
            lines.majorStride = 1;
            lines.minorStride = row;
            lines.majorLength = source.width();
            lines.minorLength = source.height();
            lines.slope = dy / dx;
        } else {
            lines.majorStride = row;
            lines.minorStride = 1;
            lines.majorLength = source.height();
            lines.minorLength = source.width();
            lines.slope = dx / dy;
        }
        if (2 * reach + 1 <= NarrowMean::largestBox)
            blurAlongLines<NarrowMean>(lines, reach);
        else
            blurAlongLines<WideMean>(lines, reach);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}
