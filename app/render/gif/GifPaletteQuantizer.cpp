#include "app/render/gif/GifPaletteQuantizer.h"

#include "app/storage/durable/ExportError.h"

#include <algorithm>
#include <array>

namespace kestrovane {

namespace {

struct Box {
    std::size_t lo = 0;
    std::size_t hi = 0;
    int widestChannel = 0;
    int widestRange = -255;
};

int channelValue(std::uint32_t sample, int channel)
{
    return static_cast<int>((sample >> (16 - 8 * channel)) & 0xFF);
}

Box makeBox(const std::vector<std::uint32_t>& samples, std::size_t lo, std::size_t hi)
{
    Box box { lo, hi };
    if (lo >= hi)
        return box;
    std::array<int, 3> minimum { 255, 255, 255 };
    std::array<int, 3> maximum { 0, 0, 0 };
    for (std::size_t index = lo; index < hi; ++index) {
        for (int channel = 0; channel < 3; ++channel) {
            const int value = channelValue(samples[index], channel);
            minimum[channel] = std::min(minimum[channel], value);
            maximum[channel] = std::max(maximum[channel], value);
        }
    }
    const int red = maximum[0] - minimum[0];
    const int green = maximum[1] - minimum[1];
    const int blue = maximum[2] - minimum[2];
    if (red >= green && red >= blue)
        box.widestChannel = 0;
    else if (green >= blue)
        box.widestChannel = 1;
    else
        box.widestChannel = 2;
    box.widestRange = std::array { red, green, blue }[box.widestChannel];
    return box;
}

// The box to split next: the widest of those with two samples or more, the earliest on a tie.
std::optional<std::size_t> boxToSplit(const std::vector<Box>& boxes)
{
    std::optional<std::size_t> chosen;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        const Box& box = boxes[index];
        if (box.hi - box.lo < 2 || box.widestRange <= 0)
            continue;
        if (!chosen || box.widestRange > boxes[*chosen].widestRange)
            chosen = index;
    }
    return chosen;
}

void splitBoxes(std::vector<std::uint32_t>& samples, std::vector<Box>& boxes, std::size_t maxColors, const std::function<bool()>& isCancelled)
{
    for (long iteration = 1;; ++iteration) {
        if (iteration % 32 == 0 && isCancelled())
            throw ExportError::cancelled();
        const auto chosen = boxToSplit(boxes);
        if (!chosen)
            return;
        const Box box = boxes[*chosen];
        std::stable_sort(samples.begin() + static_cast<std::ptrdiff_t>(box.lo), samples.begin() + static_cast<std::ptrdiff_t>(box.hi),
            [channel = box.widestChannel](std::uint32_t a, std::uint32_t b) { return channelValue(a, channel) < channelValue(b, channel); });
        const std::size_t mid = (box.lo + box.hi) / 2;
        boxes[*chosen] = makeBox(samples, box.lo, mid);
        boxes.push_back(makeBox(samples, mid, box.hi));
        if (boxes.size() >= maxColors)
            return;
    }
}

int clampedChannel(int value)
{
    return std::clamp(value, 0, 255);
}

// Spreads one row's errors: right, below-left, below and below-right in sevenths, thirds and fifths of
// sixteen, each truncated toward zero, the rest going below-right so no error is lost inside the row.
void spreadError(int error, int column, int width, int channel, GifDitherRows& rows)
{
    const int right = error * 7 / 16;
    const int belowLeft = error * 3 / 16;
    const int below = error * 5 / 16;
    const bool last = column == width - 1;
    if (!last)
        rows.current[3 * (column + 1) + channel] += right;
    if (column > 0)
        rows.next[3 * (column - 1) + channel] += belowLeft;
    rows.next[3 * column + channel] += below;
    if (!last)
        rows.next[3 * (column + 1) + channel] += error - (right + belowLeft + below);
}

// Where red, green and blue sit in a pixel's four bytes; alpha is the fourth byte in both layouts.
using ChannelOffsets = std::array<int, 3>;
constexpr ChannelOffsets rgbaOffsets { 0, 1, 2 };
constexpr ChannelOffsets bgraOffsets { 2, 1, 0 };

void ditherRow(std::uint8_t* pixels, int width, const ChannelOffsets& offsets, const GifPalette& palette, GifDitherRows& rows)
{
    for (int column = 0; column < width; ++column) {
        std::uint8_t* pixel = pixels + 4 * column;
        if (pixel[3] != 255)
            continue;
        std::array<int, 3> value {};
        for (int channel = 0; channel < 3; ++channel)
            value[channel] = clampedChannel(pixel[offsets[channel]] + rows.current[3 * column + channel]);
        const int index = palette.nearestIndex(value[0], value[1], value[2]);
        const std::array<int, 3> mapped { palette.red[index], palette.green[index], palette.blue[index] };
        for (int channel = 0; channel < 3; ++channel) {
            pixel[offsets[channel]] = static_cast<std::uint8_t>(mapped[channel]);
            spreadError(value[channel] - mapped[channel], column, width, channel, rows);
        }
    }
}

}

std::optional<GifPalette> GifPaletteQuantizer::medianCut(std::vector<std::uint32_t> samples, int maxColors, const std::function<bool()>& isCancelled)
{
    if (samples.empty())
        return std::nullopt;
    std::vector<Box> boxes { makeBox(samples, 0, samples.size()) };
    if (maxColors >= 2)
        splitBoxes(samples, boxes, static_cast<std::size_t>(maxColors), isCancelled);

    std::vector<std::uint8_t> red, green, blue;
    for (const Box& box : boxes) {
        if (isCancelled())
            throw ExportError::cancelled();
        if (box.hi <= box.lo)
            continue;
        std::array<std::uint64_t, 3> sums {};
        for (std::size_t index = box.lo; index < box.hi; ++index) {
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += static_cast<std::uint64_t>(channelValue(samples[index], channel));
        }
        const std::uint64_t count = box.hi - box.lo;
        red.push_back(static_cast<std::uint8_t>(sums[0] / count));
        green.push_back(static_cast<std::uint8_t>(sums[1] / count));
        blue.push_back(static_cast<std::uint8_t>(sums[2] / count));
    }
    return GifPalette::make(std::move(red), std::move(green), std::move(blue));
}

std::optional<QImage> GifPaletteQuantizer::quantize(const QImage& image, const GifPalette& palette, GifDitherRows& rows)
{
    if (image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    QImage mapped = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (mapped.isNull() || !quantizeInPlace(mapped, palette, rows))
        return std::nullopt;
    return mapped;
}

bool GifPaletteQuantizer::quantizeInPlace(QImage& image, const GifPalette& palette, GifDitherRows& rows)
{
    if (image.width() <= 0 || image.height() <= 0)
        return false;
    // A premultiplied ARGB32 pixel is B, G, R, A in memory on this little-endian machine.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    if (image.format() != QImage::Format_RGBA8888_Premultiplied && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    const ChannelOffsets& offsets = image.format() == QImage::Format_ARGB32_Premultiplied ? bgraOffsets : rgbaOffsets;
    const int width = image.width();
    const std::size_t rowLength = 3 * static_cast<std::size_t>(width);
    rows.current.assign(rowLength, 0);
    rows.next.assign(rowLength, 0);
    for (int y = 0; y < image.height(); ++y) {
        ditherRow(image.scanLine(y), width, offsets, palette, rows);
        std::swap(rows.current, rows.next);
        std::fill(rows.next.begin(), rows.next.end(), 0);
    }
    return true;
}

std::optional<QImage> GifPaletteQuantizer::quantize(const QImage& image, const GifPalette& palette)
{
    GifDitherRows rows;
    return quantize(image, palette, rows);
}

}
