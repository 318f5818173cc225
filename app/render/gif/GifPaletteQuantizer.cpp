#include "app/render/gif/GifPaletteQuantizer.h"

#include "app/storage/durable/ExportError.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>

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

// The colour more than half of the box's samples have, if one has: flat areas of a screen (a window's
// background, a bar, a button) are one exact colour, and an average with the pixels of text edges
// that fall into its box would leave the whole area a little off, dithered in every frame.
std::optional<std::uint32_t> colorHeldByMost(std::vector<std::uint32_t>& samples, const Box& box)
{
    const auto first = samples.begin() + static_cast<std::ptrdiff_t>(box.lo);
    const auto last = samples.begin() + static_cast<std::ptrdiff_t>(box.hi);
    std::sort(first, last);
    const std::size_t count = box.hi - box.lo;
    std::size_t mostHeld = 0;
    std::uint32_t color = 0;
    for (auto run = first; run != last;) {
        const auto end = std::upper_bound(run, last, *run);
        if (static_cast<std::size_t>(end - run) > mostHeld) {
            mostHeld = static_cast<std::size_t>(end - run);
            color = *run;
        }
        run = end;
    }
    if (mostHeld * 2 > count)
        return color;
    return std::nullopt;
}

// A colour at least one sample in 512 has, and that no entry comes within a few levels of, takes the
// place of the entry of the smallest box that holds fewer samples than it: a flat area that covers a
// little of the screen (the selected row of a list, a badge) lies in a box with the shades around it
// that are more common, and would otherwise be dithered between them in every frame.
void keepFrequentColors(std::vector<std::uint32_t> samples, const std::vector<std::size_t>& held, std::vector<std::uint8_t>& red,
    std::vector<std::uint8_t>& green, std::vector<std::uint8_t>& blue)
{
    constexpr int distinctLevels = 4;
    const std::size_t least = std::max<std::size_t>(2, samples.size() / 512);
    std::sort(samples.begin(), samples.end());
    std::vector<std::pair<std::size_t, std::uint32_t>> frequent;
    for (auto run = samples.begin(); run != samples.end();) {
        const auto end = std::upper_bound(run, samples.end(), *run);
        if (static_cast<std::size_t>(end - run) >= least)
            frequent.emplace_back(static_cast<std::size_t>(end - run), *run);
        run = end;
    }
    std::stable_sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<bool> replaced(held.size(), false);
    for (const auto& [count, color] : frequent) {
        bool near = false;
        for (std::size_t entry = 0; entry < red.size() && !near; ++entry) {
            near = std::abs(channelValue(color, 0) - red[entry]) <= distinctLevels && std::abs(channelValue(color, 1) - green[entry]) <= distinctLevels
                && std::abs(channelValue(color, 2) - blue[entry]) <= distinctLevels;
        }
        if (near)
            continue;
        std::optional<std::size_t> smallest;
        for (std::size_t entry = 0; entry < held.size(); ++entry) {
            if (!replaced[entry] && held[entry] < count && (!smallest || held[entry] < held[*smallest]))
                smallest = entry;
        }
        if (!smallest)
            return;
        replaced[*smallest] = true;
        red[*smallest] = static_cast<std::uint8_t>(channelValue(color, 0));
        green[*smallest] = static_cast<std::uint8_t>(channelValue(color, 1));
        blue[*smallest] = static_cast<std::uint8_t>(channelValue(color, 2));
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

bool isCloseTo(const std::uint8_t* pixel, const std::uint8_t* shown, int unchangedTolerance)
{
    if (pixel[3] != shown[3])
        return false;
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(pixel[channel] - shown[channel]) > unchangedTolerance)
            return false;
    }
    return true;
}

// Where red, green and blue sit in a pixel's four bytes; alpha is the fourth byte in both layouts.
using ChannelOffsets = std::array<int, 3>;
constexpr ChannelOffsets rgbaOffsets { 0, 1, 2 };
constexpr ChannelOffsets bgraOffsets { 2, 1, 0 };

// How far a pixel may be from an entry and be shown as it without dithering: a level, the rounding of
// a scaler or a coder. Further would leave whole stretches of antialiased text and soft shades a few
// levels off, which the eye sees as a change of shade and which costs more fidelity than the dither.
constexpr int snapTolerance = 1;
// How far an entry kept for a pixel within noise of its colour may be from the pixel: about the steps
// between neighbouring entries of a gradient, so a dither keeps its entries but a stray dot does not.
constexpr int keepDistance = 12;

bool isNear(const std::uint8_t* pixel, const ChannelOffsets& offsets, const GifPalette& palette, int entry, int distance)
{
    return std::abs(pixel[offsets[0]] - palette.red[entry]) <= distance && std::abs(pixel[offsets[1]] - palette.green[entry]) <= distance
        && std::abs(pixel[offsets[2]] - palette.blue[entry]) <= distance;
}

// The nearest entry when no channel is further from it than the snap tolerance; -1 otherwise.
int snappedEntry(const std::uint8_t* pixel, const ChannelOffsets& offsets, const GifPalette& palette, GifDitherRows& rows)
{
    const int nearest = GifPaletteQuantizer::nearestEntry(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]], palette, rows);
    return isNear(pixel, offsets, palette, nearest, snapTolerance) ? nearest : -1;
}

int searchedNearest(int red, int green, int blue, const GifPalette& palette)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (std::size_t index = 0; index < palette.colorCount(); ++index) {
        const int dr = red - palette.red[index];
        const int dg = green - palette.green[index];
        const int db = blue - palette.blue[index];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = static_cast<int>(index);
            bestDistance = distance;
        }
    }
    return best;
}

}

void GifDitherRows::NearestEntries::Release::operator()(std::uint16_t* entries) const
{
    std::free(entries);
}

int GifPaletteQuantizer::nearestEntry(int red, int green, int blue, const GifPalette& palette, GifDitherRows& rows)
{
    if (const int exact = palette.exactIndex(red, green, blue); exact >= 0)
        return exact;
    auto& nearest = rows.nearest;
    if (!nearest || nearest->palette != &palette || nearest->colorCount != palette.colorCount()) {
        auto* entries = static_cast<std::uint16_t*>(std::calloc(std::size_t { 1 } << 24, sizeof(std::uint16_t)));
        if (!entries)
            throw std::bad_alloc();
        nearest = std::make_shared<GifDitherRows::NearestEntries>();
        nearest->palette = &palette;
        nearest->colorCount = palette.colorCount();
        nearest->entries.reset(entries);
    }
    std::uint16_t& known = nearest->entries.get()[(static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) | static_cast<std::uint32_t>(blue)];
    if (known == 0)
        known = static_cast<std::uint16_t>(searchedNearest(red, green, blue, palette) + 1);
    return known - 1;
}

void GifPaletteQuantizer::ditherRowToIndices(const std::uint8_t* pixels, std::uint8_t* shown, std::uint8_t* indices, int width, bool bgra,
    const GifPalette& palette, GifDitherRows& rows)
{
    const ChannelOffsets& offsets = bgra ? bgraOffsets : rgbaOffsets;
    const auto* words = reinterpret_cast<const std::uint32_t*>(pixels);
    auto* shownWords = reinterpret_cast<std::uint32_t*>(shown);
    for (int column = 0; column < width; ++column) {
        const std::uint8_t* pixel = pixels + 4 * column;
        // What did not change keeps its entry, and neither takes nor gives error.
        if (shownWords && words[column] == shownWords[column])
            continue;
        const bool opaque = pixel[3] == 255;
        const int exact = opaque ? palette.exactIndex(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]]) : -1;
        // Nor does what changed within a video coder's noise while its entry is still near it, so a
        // dither stays as it was rather than flickering from frame to frame. A pixel that is now a
        // palette colour keeps only an entry that is all but that colour: a dot dithered for the edge
        // of a glyph that has since scrolled away does not stay in the background it left.
        if (shownWords && isCloseTo(pixel, shown + 4 * column, rows.unchangedTolerance)
            && isNear(pixel, offsets, palette, indices[column], exact < 0 ? keepDistance : snapTolerance))
            continue;
        if (shownWords)
            shownWords[column] = words[column];
        if (!opaque) {
            // Premultiplied: the colour it shows over black, as it is.
            indices[column] = palette.indexOf(pixel[offsets[0]], pixel[offsets[1]], pixel[offsets[2]]);
            continue;
        }
        // A pixel of a palette colour, or within a few levels of one, is that colour, and the error that
        // reached it ends there: flat areas and the solid strokes of text stay clean, and the error of
        // an antialiased edge does not trail into the background below it as dots in the shape of the
        // text.
        if (const int near = exact >= 0 ? exact : snappedEntry(pixel, offsets, palette, rows); near >= 0) {
            indices[column] = static_cast<std::uint8_t>(near);
            continue;
        }
        std::array<int, 3> value {};
        for (int channel = 0; channel < 3; ++channel)
            value[channel] = clampedChannel(pixel[offsets[channel]] + rows.current[3 * column + channel]);
        const int index = nearestEntry(value[0], value[1], value[2], palette, rows);
        indices[column] = static_cast<std::uint8_t>(index);
        const std::array<int, 3> mapped { palette.red[index], palette.green[index], palette.blue[index] };
        for (int channel = 0; channel < 3; ++channel)
            spreadError(value[channel] - mapped[channel], column, width, channel, rows);
    }
}

void GifPaletteQuantizer::resetRows(GifDitherRows& rows, int width)
{
    const std::size_t rowLength = 3 * static_cast<std::size_t>(width);
    rows.current.assign(rowLength, 0);
    rows.next.assign(rowLength, 0);
    rows.indices.resize(static_cast<std::size_t>(width));
}

void GifPaletteQuantizer::advanceRows(GifDitherRows& rows)
{
    std::swap(rows.current, rows.next);
    std::fill(rows.next.begin(), rows.next.end(), 0);
}

std::optional<GifPalette> GifPaletteQuantizer::medianCut(std::vector<std::uint32_t> samples, int maxColors, const std::function<bool()>& isCancelled)
{
    if (samples.empty())
        return std::nullopt;
    std::vector<Box> boxes { makeBox(samples, 0, samples.size()) };
    if (maxColors >= 2)
        splitBoxes(samples, boxes, static_cast<std::size_t>(maxColors), isCancelled);

    std::vector<std::uint8_t> red, green, blue;
    std::vector<std::size_t> held;
    for (const Box& box : boxes) {
        if (isCancelled())
            throw ExportError::cancelled();
        if (box.hi <= box.lo)
            continue;
        held.push_back(box.hi - box.lo);
        std::array<std::uint64_t, 3> sums {};
        for (std::size_t index = box.lo; index < box.hi; ++index) {
            for (int channel = 0; channel < 3; ++channel)
                sums[channel] += static_cast<std::uint64_t>(channelValue(samples[index], channel));
        }
        const std::uint64_t count = box.hi - box.lo;
        if (const auto held = colorHeldByMost(samples, box)) {
            red.push_back(static_cast<std::uint8_t>(channelValue(*held, 0)));
            green.push_back(static_cast<std::uint8_t>(channelValue(*held, 1)));
            blue.push_back(static_cast<std::uint8_t>(channelValue(*held, 2)));
            continue;
        }
        red.push_back(static_cast<std::uint8_t>(sums[0] / count));
        green.push_back(static_cast<std::uint8_t>(sums[1] / count));
        blue.push_back(static_cast<std::uint8_t>(sums[2] / count));
    }
    keepFrequentColors(samples, held, red, green, blue);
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
    const bool bgra = image.format() == QImage::Format_ARGB32_Premultiplied;
    const ChannelOffsets& offsets = bgra ? bgraOffsets : rgbaOffsets;
    const int width = image.width();
    resetRows(rows, width);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* pixels = image.scanLine(y);
        ditherRowToIndices(pixels, nullptr, rows.indices.data(), width, bgra, palette, rows);
        for (int column = 0; column < width; ++column) {
            std::uint8_t* pixel = pixels + 4 * column;
            if (pixel[3] != 255)
                continue;
            const std::uint8_t index = rows.indices[static_cast<std::size_t>(column)];
            pixel[offsets[0]] = palette.red[index];
            pixel[offsets[1]] = palette.green[index];
            pixel[offsets[2]] = palette.blue[index];
        }
        advanceRows(rows);
    }
    return true;
}

std::optional<QImage> GifPaletteQuantizer::quantize(const QImage& image, const GifPalette& palette)
{
    GifDitherRows rows;
    return quantize(image, palette, rows);
}

}
