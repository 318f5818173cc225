#include "app/render/gif/GifFrameMapper.h"
#include "app/render/gif/GifPalette.h"
#include "app/render/gif/GifPaletteQuantizer.h"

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
