#include "app/render/gif/GifColorHistogram.h"

#include "app/storage/durable/ExportError.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace kestrovane {

namespace {

constexpr std::size_t histogramSize = std::size_t { 1 } << 24;

struct CountedColor {
    std::uint32_t color;
    std::uint32_t count;
};

int channelOf(std::uint32_t color, int channel)
{
    return static_cast<int>((color >> (16 - 8 * channel)) & 0xFF);
}

// A range of the counted colours with its weight, its squared error along its widest channel and that
// channel.
struct WeightedBox {
    std::size_t lo = 0;
    std::size_t hi = 0;
    std::uint64_t weight = 0;
    double error = 0;
    int channel = 0;
};

WeightedBox makeWeightedBox(const std::vector<CountedColor>& colors, std::size_t lo, std::size_t hi)
{
    WeightedBox box { lo, hi };
    std::array<double, 3> sum {}, squares {};
    for (std::size_t index = lo; index < hi; ++index) {
        const double count = colors[index].count;
        box.weight += colors[index].count;
        for (int channel = 0; channel < 3; ++channel) {
            const double value = channelOf(colors[index].color, channel);
            sum[channel] += count * value;
            squares[channel] += count * value * value;
        }
    }
    if (box.weight == 0 || hi - lo < 2)
        return box;
    const double weight = static_cast<double>(box.weight);
    for (int channel = 0; channel < 3; ++channel) {
        const double error = squares[channel] - sum[channel] * sum[channel] / weight;
        if (error > box.error) {
            box.error = error;
            box.channel = channel;
        }
    }
    return box;
}

// The box's colour: the one that holds more than half its pixels, else their mean.
std::uint32_t colorOf(const std::vector<CountedColor>& colors, const WeightedBox& box)
{
    std::array<double, 3> sum {};
    for (std::size_t index = box.lo; index < box.hi; ++index) {
        if (2 * static_cast<std::uint64_t>(colors[index].count) > box.weight)
            return colors[index].color;
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += static_cast<double>(colors[index].count) * channelOf(colors[index].color, channel);
    }
    std::uint32_t color = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const auto value = static_cast<std::uint32_t>(std::clamp(std::lround(sum[channel] / static_cast<double>(box.weight)), 0L, 255L));
        color |= value << (16 - 8 * channel);
    }
    return color;
}

void splitWeightedBoxes(std::vector<CountedColor>& colors, std::vector<WeightedBox>& boxes, std::size_t maxColors, const std::function<bool()>& isCancelled)
{
    for (long split = 1; boxes.size() < maxColors; ++split) {
        if (split % 16 == 0 && isCancelled())
            throw ExportError::cancelled();
        const auto chosen = std::max_element(boxes.begin(), boxes.end(), [](const WeightedBox& a, const WeightedBox& b) { return a.error < b.error; });
        if (chosen->error <= 0)
            return;
        const WeightedBox box = *chosen;
        const auto first = colors.begin() + static_cast<std::ptrdiff_t>(box.lo);
        const auto last = colors.begin() + static_cast<std::ptrdiff_t>(box.hi);
        std::sort(first, last, [channel = box.channel](const CountedColor& a, const CountedColor& b) {
            return channelOf(a.color, channel) < channelOf(b.color, channel);
        });
        // The weighted median, kept inside the box so that both halves hold a colour.
        std::uint64_t below = 0;
        std::size_t middle = box.lo;
        while (middle < box.hi - 1 && 2 * (below + colors[middle].count) <= box.weight)
            below += colors[middle++].count;
        middle = std::clamp(middle, box.lo + 1, box.hi - 1);
        *chosen = makeWeightedBox(colors, box.lo, middle);
        boxes.push_back(makeWeightedBox(colors, middle, box.hi));
    }
}

}

GifColorHistogram::GifColorHistogram()
    : m_counts(static_cast<std::uint32_t*>(std::calloc(histogramSize, sizeof(std::uint32_t))))
{
    if (!m_counts)
        throw std::bad_alloc();
}

void GifColorHistogram::addFrame(const QImage& frame)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const bool readable = frame.format() == QImage::Format_ARGB32_Premultiplied || frame.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage converted = readable ? QImage() : frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const QImage& pixels = readable ? frame : converted;
    const bool bgra = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    std::uint32_t* counts = m_counts.get();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const std::uint32_t word = row[x];
            if ((word >> 24) != 0xFF)
                continue;
            // 0xAARRGGBB in an ARGB32 word; 0xAABBGGRR in an RGBA one.
            const std::uint32_t color = bgra ? (word & 0xFFFFFF) : ((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF);
            if (counts[color] != UINT32_MAX)
                ++counts[color];
            ++m_total;
        }
    }
}

std::optional<GifPalette> GifColorHistogram::palette(int maxColors, const std::function<bool()>& isCancelled) const
{
    if (m_total == 0 || maxColors < 1)
        return std::nullopt;
    std::vector<CountedColor> colors;
    const std::uint32_t* counts = m_counts.get();
    for (std::uint32_t color = 0; color < histogramSize; ++color) {
        if (counts[color] != 0)
            colors.push_back({ color, counts[color] });
    }
    if (isCancelled())
        throw ExportError::cancelled();
    std::vector<WeightedBox> boxes { makeWeightedBox(colors, 0, colors.size()) };
    splitWeightedBoxes(colors, boxes, static_cast<std::size_t>(maxColors), isCancelled);
    // The most common colours first: the order costs nothing and reads well in a file's colour map.
    std::sort(boxes.begin(), boxes.end(), [](const WeightedBox& a, const WeightedBox& b) { return a.weight > b.weight; });
    std::vector<std::uint8_t> red, green, blue;
    for (const WeightedBox& box : boxes) {
        const std::uint32_t color = colorOf(colors, box);
        red.push_back(static_cast<std::uint8_t>(channelOf(color, 0)));
        green.push_back(static_cast<std::uint8_t>(channelOf(color, 1)));
        blue.push_back(static_cast<std::uint8_t>(channelOf(color, 2)));
    }
    return GifPalette::make(std::move(red), std::move(green), std::move(blue));
}

}
