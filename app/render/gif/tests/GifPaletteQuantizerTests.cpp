#include "app/render/gif/GifColorSampleAccumulator.h"
#include "app/render/gif/GifFrameMapper.h"
#include "app/render/gif/GifPalette.h"
#include "app/render/gif/GifPaletteQuantizer.h"
#include "app/storage/durable/ExportError.h"

#include <QImage>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace gifPaletteQuantizerTests {

using namespace kestrovane;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// An RGBA image with premultiplied alpha whose bytes are exactly the pixels given, row by row.
QImage rgbaImage(int width, int height, const std::vector<Rgba>& pixels)
{
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            std::copy_n(pixels[static_cast<std::size_t>(y * width + x)].begin(), 4, image.scanLine(y) + 4 * x);
    }
    return image;
}

QImage greyImage(int width, int height, const std::vector<std::uint8_t>& values)
{
    std::vector<Rgba> pixels;
    for (auto value : values)
        pixels.push_back({ value, value, value, 255 });
    return rgbaImage(width, height, pixels);
}

std::vector<Rgba> pixelsOf(const QImage& image)
{
    std::vector<Rgba> pixels;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            const auto* pixel = rgba.constScanLine(y) + 4 * x;
            pixels.push_back({ pixel[0], pixel[1], pixel[2], pixel[3] });
        }
    }
    return pixels;
}

GifPalette blackAndWhite()
{
    return *GifPalette::make({ 0, 255 }, { 0, 255 }, { 0, 255 });
}

const auto never = [] { return false; };

}

TEST(GifColorSampleAccumulator, TakesOpaquePixelsFromTheCentresOfEqualStretches)
{
    // Pixel k of a 10 × 10 image holds the colour k, so a sample names the index it was read from.
    std::vector<Rgba> numbered;
    for (int k = 0; k < 100; ++k)
        numbered.push_back({ 0, 0, static_cast<std::uint8_t>(k), 255 });
    std::vector<Rgba> partlyTransparent = numbered;
    partlyTransparent[15] = { 0, 0, 0, 128 };
    partlyTransparent[55] = { 0, 0, 0, 0 };

    struct Case {
        const char* name;
        QImage image;
        int maxDimension;
        int sampleLimit;
        int capacity;
        std::vector<std::uint32_t> expected;
    };
    const std::vector<Case> cases {
        { "ten of a hundred", rgbaImage(10, 10, numbered), 160, 10, 1000, { 5, 15, 25, 35, 45, 55, 65, 75, 85, 95 } },
        { "capacity limits", rgbaImage(10, 10, numbered), 160, 10, 3, { 16, 50, 83 } },
        { "transparent pixels skipped, not replaced", rgbaImage(10, 10, partlyTransparent), 160, 10, 1000, { 5, 25, 35, 45, 65, 75, 85, 95 } },
        { "fully transparent", rgbaImage(2, 2, std::vector<Rgba>(4, Rgba { 0, 0, 0, 0 })), 160, 10, 1000, {} },
        { "one pixel", rgbaImage(1, 1, { { 10, 20, 30, 255 } }), 160, 10, 1000, { 0x0A141E } },
        { "no limit", rgbaImage(10, 10, numbered), 160, 0, 1000, {} },
        { "no dimension", rgbaImage(10, 10, numbered), 0, 10, 1000, {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifColorSampleAccumulator accumulator { {}, test.capacity };
        accumulator.addSample(test.image, test.maxDimension, test.sampleLimit);
        EXPECT_EQ(accumulator.samples, test.expected);
    }
}

TEST(GifColorSampleAccumulator, ReducesLargeImagesAndNeverExceedsItsCapacity)
{
    const QImage large = greyImage(400, 100, std::vector<std::uint8_t>(40000, 77));
    GifColorSampleAccumulator accumulator { {}, 1000 };
    // Reduced to 160 × 40 = 6400 pixels, of which 600 are read; later calls fill the room and stop there.
    accumulator.addSample(large, 160, 600);
    EXPECT_EQ(accumulator.samples.size(), 600u);
    for (int call = 0; call < 3; ++call)
        accumulator.addSample(large, 160, 600);
    EXPECT_EQ(accumulator.samples.size(), 1000u);
    EXPECT_EQ(accumulator.samples.back(), 0x4D4D4Du);
    // A reduced image has no more pixels to give than it holds.
    GifColorSampleAccumulator small { {}, 100000 };
    small.addSample(large, 8, 100000);
    EXPECT_EQ(small.samples.size(), 8u * 2u);
}

TEST(GifPalette, RefusesEmptyUnequalOrOversizedArrays)
{
    EXPECT_FALSE(GifPalette::make({}, {}, {}));
    EXPECT_FALSE(GifPalette::make({ 1, 2 }, { 1 }, { 1, 2 }));
    EXPECT_FALSE(GifPalette::make(std::vector<std::uint8_t>(257), std::vector<std::uint8_t>(257), std::vector<std::uint8_t>(257)));
    const auto full = GifPalette::make(std::vector<std::uint8_t>(256), std::vector<std::uint8_t>(256), std::vector<std::uint8_t>(256));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->lookup.size(), 32768u);
}

TEST(GifPalette, LooksUpTheNearestColourOfEachCellCentreWithTheLowestIndexOnATie)
{
    // The cell of (0, 0, 0) has the centre (4, 4, 4), as far from (0, 4, 4) as from (8, 4, 4).
    const auto palette = GifPalette::make({ 200, 8, 0, 0 }, { 200, 4, 4, 4 }, { 200, 4, 4, 4 });
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->nearestIndex(0, 0, 0), 1);
    EXPECT_EQ(palette->nearestIndex(7, 7, 7), 1);
    EXPECT_EQ(palette->nearestIndex(255, 255, 255), 0);
    const auto duplicated = GifPalette::make({ 9, 9 }, { 9, 9 }, { 9, 9 });
    ASSERT_TRUE(duplicated);
    for (std::uint8_t entry : duplicated->lookup)
        ASSERT_EQ(entry, 0);
}

TEST(GifPaletteQuantizer, MedianCutSplitsTheWidestChannelAndGivesEachBoxTheColourMostOfItHoldsElseItsAverage)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> samples;
        int maxColors;
        std::vector<std::uint8_t> red, green, blue;
    };
    const std::vector<Case> cases {
        { "one sample", { 0x102030 }, 256, { 0x10 }, { 0x20 }, { 0x30 } },
        { "one colour", std::vector<std::uint32_t>(50, 0x405060), 256, { 0x40 }, { 0x50 }, { 0x60 } },
        // Only green differs: the first split sorts by green, the dark greens stay in the first box.
        { "green only", { 0x00F000, 0x001000, 0x00E000, 0x002000 }, 2, { 0, 0 }, { 0x18, 0xE8 }, { 0, 0 } },
        // Red and green ranges are equal: red decides, so each box keeps one red but both greens.
        { "red on a tie", { 0xFF0000, 0x00FF00, 0x000000, 0xFFFF00 }, 2, { 0x00, 0xFF }, { 0x7F, 0x7F }, { 0, 0 } },
        { "one colour wanted", { 0x000000, 0x0A0B0C, 0x141618 }, 1, { 0x0A }, { 0x0B }, { 0x0C } },
        { "fewer colours than asked", { 0x000000, 0xFFFFFF }, 256, { 0x00, 0xFF }, { 0x00, 0xFF }, { 0x00, 0xFF } },
        // A flat background with a little text in its box stays its own colour, not the average 0x2E.
        { "a colour most of the box holds", { 0x1E1E1E, 0x5E5E5E, 0x1E1E1E, 0x1E1E1E }, 1, { 0x1E }, { 0x1E }, { 0x1E } },
        { "half is not most", { 0x1E1E1E, 0x5E5E5E, 0x1E1E1E, 0x5E5E5E }, 1, { 0x3E }, { 0x3E }, { 0x3E } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto palette = GifPaletteQuantizer::medianCut(test.samples, test.maxColors, never);
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->red, test.red);
        EXPECT_EQ(palette->green, test.green);
        EXPECT_EQ(palette->blue, test.blue);
    }
    EXPECT_FALSE(GifPaletteQuantizer::medianCut({}, 256, never));
}

TEST(GifPaletteQuantizer, AFlatColourFewSamplesHaveTakesTheEntryOfASmallerBox)
{
    // Two backgrounds, a selected row's grey 0x37373D between them on every channel, and 256 light
    // colours scattered over the upper half of the cube, one sample each: the first cut falls in the
    // row, whose larger part shares a box with the background that most of that box has, and the
    // later cuts keep splitting the wide boxes of the light colours into small ones.
    const auto withRow = [](std::size_t background) {
        std::vector<std::uint32_t> samples(background, 0x1E1E1E);
        samples.insert(samples.end(), background, 0x505050);
        samples.insert(samples.end(), 600, 0x37373D);
        for (std::uint32_t index = 0; index < 256; ++index)
            samples.push_back((0x80 + index * 37 % 128) << 16 | (0x80 + index * 91 % 128) << 8 | (0x80 + index % 128));
        return samples;
    };
    const auto hasRow = [](const GifPalette& palette) {
        for (std::size_t entry = 0; entry < palette.colorCount(); ++entry) {
            if (palette.red[entry] == 0x37 && palette.green[entry] == 0x37 && palette.blue[entry] == 0x3D)
                return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::size_t background;
        bool rowHasAnEntry;
    };
    const std::vector<Case> cases {
        { "one sample in 8", 2000, true },
        // Rarer than one sample in 512, the row stays in its boxes.
        { "one sample in 520", 155000, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto palette = GifPaletteQuantizer::medianCut(withRow(test.background), 8, never);
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->colorCount(), 8u);
        EXPECT_EQ(hasRow(*palette), test.rowHasAnEntry);
    }
}

TEST(GifPaletteQuantizer, MedianCutAsksForCancellationEvery32ndSplitAndPerBox)
{
    std::vector<std::uint32_t> greys;
    for (std::uint32_t value = 0; value < 256; ++value)
        greys.push_back(value * 0x010101);
    int asked = 0;
    const auto palette = GifPaletteQuantizer::medianCut(greys, 256, [&] { return ++asked, false; });
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->colorCount(), 256u);
    // 255 splits ask at 32, 64, …, 224, then once for each of the 256 boxes.
    EXPECT_EQ(asked, 7 + 256);

    struct Case {
        const char* name;
        std::vector<std::uint32_t> samples;
        int expectedAsks;
    };
    const std::vector<Case> cases {
        { "reaches the 32nd split", greys, 1 },
        { "stops splitting first", { 0x000000, 0xFFFFFF }, 1 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        int asks = 0;
        try {
            GifPaletteQuantizer::medianCut(test.samples, 256, [&] { return ++asks, true; });
            ADD_FAILURE() << "no cancellation";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), ExportError::Kind::cancelled);
        }
        EXPECT_EQ(asks, test.expectedAsks);
    }
}

TEST(GifPaletteQuantizer, DithersWithErrorsTruncatedTowardZero)
{
    // By hand, black and white: row 0 is white (174, 200 − 35, 167 − 39 = 128); its errors −81, −90 and
    // −127 leave row 1 with −41, −57 and −46, so 120 − 41 = 79 is black, 150 − 57 + 34 = 127 black and
    // 90 − 46 + 55 = 99 black. Rounding down instead would turn 167 − 40 = 127 black and 150 white.
    const auto mapped = GifPaletteQuantizer::quantize(greyImage(3, 2, { 174, 200, 167, 120, 150, 90 }), blackAndWhite());
    ASSERT_TRUE(mapped);
    EXPECT_EQ(pixelsOf(*mapped), pixelsOf(greyImage(3, 2, { 255, 255, 255, 0, 0, 0 })));
}

TEST(GifPaletteQuantizer, KeepsPaletteColoursAndNonOpaquePixels)
{
    struct Case {
        const char* name;
        QImage image;
        QImage expected;
    };
    const std::vector<Case> cases {
        { "black", greyImage(4, 3, std::vector<std::uint8_t>(12, 0)), greyImage(4, 3, std::vector<std::uint8_t>(12, 0)) },
        { "white", greyImage(4, 3, std::vector<std::uint8_t>(12, 255)), greyImage(4, 3, std::vector<std::uint8_t>(12, 255)) },
        // The half-transparent pixel keeps its value and passes nothing on: its neighbour at 100 stays black.
        { "not opaque", rgbaImage(2, 1, { { 120, 120, 120, 128 }, { 100, 100, 100, 255 } }),
            rgbaImage(2, 1, { { 120, 120, 120, 128 }, { 0, 0, 0, 255 } }) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto mapped = GifPaletteQuantizer::quantize(test.image, blackAndWhite());
        ASSERT_TRUE(mapped);
        EXPECT_EQ(pixelsOf(*mapped), pixelsOf(test.expected));
    }
    EXPECT_FALSE(GifPaletteQuantizer::quantize(QImage(), blackAndWhite()));
}

TEST(GifPaletteQuantizer, GreyFieldBecomesTheSameDitherEveryTimeWithSharedRows)
{
    const QImage grey = greyImage(16, 16, std::vector<std::uint8_t>(256, 128));
    const auto first = GifPaletteQuantizer::quantize(grey, blackAndWhite());
    ASSERT_TRUE(first);
    GifDitherRows rows;
    // Rows left over from a wider frame must not leak error into the next one.
    ASSERT_TRUE(GifPaletteQuantizer::quantize(greyImage(32, 2, std::vector<std::uint8_t>(64, 77)), blackAndWhite(), rows));
    const auto second = GifPaletteQuantizer::quantize(grey, blackAndWhite(), rows);
    ASSERT_TRUE(second);
    const auto pixels = pixelsOf(*first);
    EXPECT_EQ(pixels, pixelsOf(*second));
    int white = 0;
    for (const auto& pixel : pixels) {
        ASSERT_TRUE(pixel[0] == 0 || pixel[0] == 255);
        white += pixel[0] == 255;
    }
    // Mid-grey dithers to about half white, half black.
    EXPECT_GT(white, 100);
    EXPECT_LT(white, 156);
}

TEST(GifPaletteQuantizer, MappingInPlaceGivesTheSamePixelsInEveryLayout)
{
    // A colourful field with a few pixels that are not opaque, mapped to a palette of six colours.
    std::vector<Rgba> pixels;
    for (int index = 0; index < 24 * 10; ++index) {
        const auto value = static_cast<std::uint8_t>(index * 37 % 256);
        pixels.push_back(index % 29 == 0 ? Rgba { 40, 20, 10, 128 } : Rgba { value, static_cast<std::uint8_t>(255 - value), static_cast<std::uint8_t>(index % 256), 255 });
    }
    const QImage source = rgbaImage(24, 10, pixels);
    const GifPalette palette = *GifPalette::make({ 0, 255, 0, 0, 255, 128 }, { 0, 0, 255, 0, 255, 128 }, { 0, 0, 0, 255, 255, 128 });
    const auto expected = GifPaletteQuantizer::quantize(source, palette);
    ASSERT_TRUE(expected);
    for (const auto format : { QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGB32 }) {
        SCOPED_TRACE(static_cast<int>(format));
        QImage image = source.convertToFormat(format);
        GifDitherRows rows;
        ASSERT_TRUE(GifPaletteQuantizer::quantizeInPlace(image, palette, rows));
        if (format == QImage::Format_RGB32)
            EXPECT_EQ(pixelsOf(image), pixelsOf(*GifPaletteQuantizer::quantize(source.convertToFormat(format), palette)));
        else
            EXPECT_EQ(pixelsOf(image), pixelsOf(*expected));
    }
    QImage empty;
    GifDitherRows rows;
    EXPECT_FALSE(GifPaletteQuantizer::quantizeInPlace(empty, palette, rows));
}

}

namespace gifPaletteQuantizerTests {

namespace {

std::vector<std::uint8_t> entriesOf(const QImage& indexed)
{
    std::vector<std::uint8_t> entries;
    for (int y = 0; y < indexed.height(); ++y)
        entries.insert(entries.end(), indexed.constScanLine(y), indexed.constScanLine(y) + indexed.width());
    return entries;
}

}

TEST(GifFrameMapper, PixelsThatStayWithinNoiseKeepTheirEntriesWhileTheRestIsDitheredAfresh)
{
    // Mid-grey between two greys dithers to a pattern that any change ahead of a pixel reshuffles.
    const GifPalette palette = *GifPalette::make({ 120, 136, 255 }, { 120, 136, 255 }, { 120, 136, 255 });
    const QImage grey = greyImage(16, 16, std::vector<std::uint8_t>(256, 128));
    struct Case {
        const char* name;
        int change;
        bool keeps;
    };
    const std::vector<Case> cases {
        { "the same picture", 0, true },
        { "a video coder's noise", 3, true },
        { "a real change", 40, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifFrameMapper mapper(palette);
        const auto first = entriesOf(mapper.map(grey));
        // The top-left pixel turns white, which stops the error there, and the rest moves by the change.
        std::vector<std::uint8_t> values(256, static_cast<std::uint8_t>(128 + test.change));
        values[0] = 255;
        const QImage next = greyImage(16, 16, values);
        const auto second = entriesOf(mapper.map(next));
        EXPECT_EQ(second[0], 2) << "a changed pixel of a palette colour gets its entry";
        const auto fresh = entriesOf(GifFrameMapper(palette).map(next));
        std::size_t kept = 0;
        std::size_t differsFromFresh = 0;
        for (std::size_t index = 1; index < first.size(); ++index) {
            kept += second[index] == first[index];
            differsFromFresh += fresh[index] != first[index];
        }
        // Mapped afresh, the second picture's pattern differs from the first's, so keeping it shows.
        EXPECT_GT(differsFromFresh, 10u);
        if (test.keeps)
            EXPECT_EQ(kept, first.size() - 1);
        else
            EXPECT_EQ(second, fresh);
    }
}

TEST(GifFrameMapper, PaletteColoursAreShownAsThemselvesAndEndTheErrorThatReachesThem)
{
    // 0x1E and 0x1F share a lookup cell; a dither of the light edge column would leave dots in both.
    const GifPalette palette = *GifPalette::make({ 0x1E, 0x1F, 0xFF }, { 0x1E, 0x1F, 0xFF }, { 0x1E, 0x1F, 0xFF });
    std::vector<std::uint8_t> values;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x)
            values.push_back(x == 0 ? 0x90 : (x < 6 ? 0x1E : 0x1F));
    }
    GifFrameMapper mapper(palette);
    const QImage& mapped = mapper.map(greyImage(12, 12, values));
    ASSERT_EQ(mapped.format(), QImage::Format_Indexed8);
    ASSERT_EQ(mapped.colorCount(), 3);
    EXPECT_EQ(mapped.color(2), qRgb(0xFF, 0xFF, 0xFF));
    const auto entries = entriesOf(mapped);
    int lightEdge = 0;
    for (int y = 0; y < 12; ++y) {
        lightEdge += entries[static_cast<std::size_t>(y * 12)] == 2;
        for (int x = 1; x < 12; ++x)
            ASSERT_EQ(entries[static_cast<std::size_t>(y * 12 + x)], x < 6 ? 0 : 1) << "at " << x << ", " << y;
    }
    // The edge itself, between the two ends of the palette, is still dithered.
    EXPECT_GT(lightEdge, 0);
    EXPECT_LT(lightEdge, 12);
}

}

namespace gifPaletteQuantizerTests {

TEST(GifFrameMapper, WithoutCodingNoiseEveryChangedPixelIsMappedAfresh)
{
    // The pattern of the test above, for pictures of a lossless codec: a change of three levels is one
    // a viewer may see, and the second picture is mapped as a mapper that never saw the first maps it.
    const GifPalette palette = *GifPalette::make({ 120, 136, 255 }, { 120, 136, 255 }, { 120, 136, 255 });
    for (const int change : { 1, 3 }) {
        SCOPED_TRACE(change);
        GifFrameMapper mapper(palette, 0);
        const auto first = entriesOf(mapper.map(greyImage(16, 16, std::vector<std::uint8_t>(256, 128))));
        std::vector<std::uint8_t> values(256, static_cast<std::uint8_t>(128 + change));
        values[0] = 255;
        const QImage next = greyImage(16, 16, values);
        const auto second = entriesOf(mapper.map(next));
        const auto fresh = entriesOf(GifFrameMapper(palette, 0).map(next));
        EXPECT_EQ(second, fresh);
        EXPECT_NE(second, first);
    }
}

}
