#include "platform/image/DirectionalBlur.h"

#include "platform/image/ImageFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

// The image seen along its major axis (the axis the blur line advances one pixel per step on) and its
// minor axis, so one loop serves near-horizontal and near-vertical lines alike.
struct AxisView {
    const QRgb* source = nullptr;
    QRgb* target = nullptr;
    std::ptrdiff_t majorStride = 0;
    std::ptrdiff_t minorStride = 0;
    int majorLength = 0;
    int minorLength = 0;
};

// The means of a box of `count` pixels: the rounded quotient of every channel sum it can hold.
class BoxMeans {
public:
    explicit BoxMeans(int count)
        : m_table(std::size_t(255) * count + 1)
    {
        for (std::size_t sum = 0; sum < m_table.size(); ++sum)
            m_table[sum] = static_cast<std::uint8_t>((2 * sum + count) / (2 * std::size_t(count)));
    }
    int operator()(std::uint64_t sum) const { return m_table[sum]; }

private:
    std::vector<std::uint8_t> m_table;
};

// The same by one multiplication per channel, for boxes too long for a table.
class BoxReciprocal {
public:
    explicit BoxReciprocal(int count)
        : m_reciprocal(4294967295u / std::uint32_t(count))
    {
    }
    // 32-bit fixed point with rounding; the reciprocal is rounded down, so a box of 255 stays 255.
    int operator()(std::uint64_t sum) const { return static_cast<int>((sum * m_reciprocal + 0x80000000u) >> 32); }

private:
    std::uint64_t m_reciprocal;
};

// Running sums of the four channels in the four 16-bit lanes of one word, so a step along the line
// is one addition and one subtraction. Lanes hold boxes of up to 257 pixels of 255.
struct NarrowSum {
    using Means = BoxMeans;
    static constexpr int largestBox = 257;
    std::uint64_t lanes = 0; // blue, red, green, alpha from the lowest lane

    static std::uint64_t spread(QRgb pixel)
    {
        const std::uint64_t value = pixel;
        return (value | (value << 24)) & 0x00FF00FF00FF00FFull;
    }
    void add(QRgb pixel) { lanes += spread(pixel); }
    void remove(QRgb pixel) { lanes -= spread(pixel); }
    QRgb mean(const Means& means) const
    {
        return qRgba(means((lanes >> 16) & 0xFFFF), means((lanes >> 32) & 0xFFFF), means(lanes & 0xFFFF), means(lanes >> 48));
    }
};

// The same in two words of two 32-bit lanes each, for boxes of up to 16 million pixels.
struct WideSum {
    using Means = BoxReciprocal;
    std::uint64_t redBlue = 0;
    std::uint64_t alphaGreen = 0;

    static std::uint64_t spread(std::uint32_t pair) { return (std::uint64_t(pair >> 16) << 32) | (pair & 0xFFu); }

    void add(QRgb pixel)
    {
        redBlue += spread(pixel & 0x00FF00FFu);
        alphaGreen += spread((pixel >> 8) & 0x00FF00FFu);
    }
    void remove(QRgb pixel)
    {
        redBlue -= spread(pixel & 0x00FF00FFu);
        alphaGreen -= spread((pixel >> 8) & 0x00FF00FFu);
    }
    QRgb mean(const Means& means) const
    {
        return qRgba(means(redBlue >> 32), means(alphaGreen & 0xFFFFFFFFu), means(redBlue & 0xFFFFFFFFu), means(alphaGreen >> 32));
    }
};

// Lines are the family minor = line + offset[major]; each pixel lies on exactly one, and a running sum
// along a line yields the box of every pixel on it with one addition and one removal per step.
template<typename Sum>
void blurAlongLines(const AxisView& view, int reach, double slope)
{
    const int length = view.majorLength;
    std::vector<int> offset(std::size_t(length) + 2 * reach + 1);
    std::vector<int> majorIndex(offset.size());
    for (int m = -reach; m <= length + reach; ++m) {
        offset[m + reach] = static_cast<int>(std::floor(m * slope + 0.5));
        majorIndex[m + reach] = std::clamp(m, 0, length - 1);
    }
    // Where each step of a line lies, less the line's own start: lines differ only by that start.
    std::vector<std::ptrdiff_t> place(offset.size());
    for (std::size_t index = 0; index < offset.size(); ++index)
        place[index] = majorIndex[index] * view.majorStride + offset[index] * view.minorStride;
    auto at = [&](int line, int m) {
        const int minor = line + offset[m + reach];
        if (static_cast<unsigned>(minor) < static_cast<unsigned>(view.minorLength))
            return view.source[line * view.minorStride + place[m + reach]];
        // Past the image's side: the edge pixel repeats.
        return view.source[majorIndex[m + reach] * view.majorStride + std::clamp(minor, 0, view.minorLength - 1) * view.minorStride];
    };
    const typename Sum::Means means(2 * reach + 1);
    const int lowOffset = std::min(offset[reach], offset[reach + length - 1]);
    const int highOffset = std::max(offset[reach], offset[reach + length - 1]);
    const bool rising = slope >= 0;
    for (int line = -highOffset; line < view.minorLength - lowOffset; ++line) {
        // The stretch of the line that lies on the image: offsets are monotonic in the major index.
        auto inside = [&](int m) { int minor = line + offset[m + reach]; return minor >= 0 && minor < view.minorLength; };
        int begin = 0;
        int end = length;
        {
            int lo = 0, hi = length;
            while (lo < hi) { // first m that is not before the stretch
                int mid = (lo + hi) / 2;
                int minor = line + offset[mid + reach];
                if (rising ? minor < 0 : minor >= view.minorLength) lo = mid + 1; else hi = mid;
            }
            begin = lo;
            hi = length;
            while (lo < hi) { // first m past the stretch
                int mid = (lo + hi) / 2;
                if (inside(mid)) lo = mid + 1; else hi = mid;
            }
            end = lo;
        }
        if (begin >= end)
            continue;
        Sum sum;
        for (int m = begin - reach; m <= begin + reach; ++m)
            sum.add(at(line, m));
        for (int m = begin;; ++m) {
            view.target[line * view.minorStride + place[m + reach]] = sum.mean(means);
            if (m + 1 >= end)
                break;
            sum.add(at(line, m + reach + 1));
            sum.remove(at(line, m - reach));
        }
    }
}

}

QImage directionallyBlurred(const QImage& input, double radius, double angle)
{
    if (input.isNull())
        return {};
    const QImage source = inImagePixelFormat(input);
    if (source.isNull() || !std::isfinite(radius) || !std::isfinite(angle) || radius < 0.5)
        return source;
    const int reach = static_cast<int>(std::min(std::lround(radius), 30000L));
    try {
        QImage result(source.size(), imagePixelFormat);
        if (result.isNull())
            return {};
        const std::ptrdiff_t row = source.bytesPerLine() / 4;
        // Rows run downwards, so the upward angle of the compositor's space turns into a negative slope.
        const double dx = std::cos(angle);
        const double dy = -std::sin(angle);
        auto blur = 2 * reach + 1 <= NarrowSum::largestBox ? blurAlongLines<NarrowSum> : blurAlongLines<WideSum>;
        AxisView view;
        view.source = reinterpret_cast<const QRgb*>(source.constBits());
        view.target = reinterpret_cast<QRgb*>(result.bits());
        if (std::abs(dx) >= std::abs(dy)) {
            view.majorStride = 1;
            view.minorStride = row;
            view.majorLength = source.width();
            view.minorLength = source.height();
            blur(view, reach, dy / dx);
        } else {
            view.majorStride = row;
            view.minorStride = 1;
            view.majorLength = source.height();
            view.minorLength = source.width();
            blur(view, reach, dx / dy);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}
