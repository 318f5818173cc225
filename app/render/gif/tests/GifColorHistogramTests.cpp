#include "app/render/gif/GifColorHistogram.h"
#include "app/render/gif/GifFrameMapper.h"
#include "app/storage/durable/ExportError.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace gifColorHistogramTests {

using namespace kestrovane;

namespace {

const auto never = [] { return false; };

std::set<QRgb> paletteColors(const GifPalette& palette)
{
    std::set<QRgb> colors;
    for (std::size_t index = 0; index < palette.colorCount(); ++index)
        colors.insert(qRgb(palette.red[index], palette.green[index], palette.blue[index]));
    return colors;
}

// Pixels of the colours given (premultiplied 0xAARRGGBB), each as many times as its count, row by row;
// what is left of the last row is fully transparent, which is not counted.
using Counted = std::vector<std::pair<QRgb, int>>;

QImage frameOf(const Counted& counted)
{
    std::vector<QRgb> pixels;
    for (const auto& [color, count] : counted)
        pixels.insert(pixels.end(), static_cast<std::size_t>(count), color);
    const int width = static_cast<int>(std::min<std::size_t>(pixels.size(), 1024));
    const int height = static_cast<int>((pixels.size() + 1023) / 1024);
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    for (std::size_t index = 0; index < pixels.size(); ++index)
        reinterpret_cast<QRgb*>(frame.scanLine(static_cast<int>(index / 1024)))[index % 1024] = pixels[index];
    return frame;
}

Counted greys(int step)
{
    Counted counted;
    for (int value = 0; value < 256; value += step)
        counted.emplace_back(qRgb(value, value, value), 1);
    return counted;
}

// A frame of a screen: on the left a gradient of some 16,000 colours that moves by `shift` pixels, on
// the right a flat button touching it, and a one-pixel dark border around the button.
QImage gradientBesideButton(int shift, QRgb button)
{
    QImage frame(320, 96, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < 200; ++x)
            row[x] = qRgb((x + shift) % 200 * 255 / 199, y * 255 / 95, 255 - (x + shift) % 200 * 255 / 199 / 2);
    }
    QPainter painter(&frame);
    painter.fillRect(200, 0, 120, 96, QColor(button));
    painter.fillRect(200, 0, 120, 1, QColor(30, 30, 30));
    painter.fillRect(200, 95, 120, 1, QColor(30, 30, 30));
    return frame;
}

}

TEST(GifColorHistogram, APaletteHoldsEveryColourSeenWhenThereAreNoMoreThanItsSize)
{
    struct Case {
        const char* name;
        int colors;
        int maxColors;
    };
    const std::vector<Case> cases {
        { "one colour", 1, 255 },
        { "200 colours", 200, 255 },
        { "exactly as many as the palette", 255, 255 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Colours of very different counts, one column each, most of them a step of a few levels apart.
        QImage image(test.colors, 40, QImage::Format_ARGB32_Premultiplied);
        std::set<QRgb> expected;
        for (int x = 0; x < test.colors; ++x) {
            const QRgb color = qRgb(x % 7 * 3, x, 255 - x / 2);
            expected.insert(color);
            for (int y = 0; y < image.height(); ++y)
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = y <= x % 40 ? color : qRgb(0, 0, 255);
        }
        expected.insert(qRgb(0, 0, 255));
        if (static_cast<int>(expected.size()) > test.maxColors)
            expected.erase(qRgb(0, 0, 255));
        GifColorHistogram histogram;
        EXPECT_TRUE(histogram.isEmpty());
        histogram.addFrame(image);
        const auto palette = histogram.palette(static_cast<int>(expected.size()), never);
        ASSERT_TRUE(palette);
        EXPECT_EQ(paletteColors(*palette), expected);
    }
    EXPECT_FALSE(GifColorHistogram().palette(255, never)) << "nothing counted";
}

TEST(GifColorHistogram, TheMedianCutAsksForCancellationBeforeItCutsAndEvery16thSplit)
{
    GifColorHistogram histogram;
    histogram.addFrame(frameOf(greys(1)));
    int asked = 0;
    const auto palette = histogram.palette(256, [&] { return ++asked, false; });
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->colorCount(), 256u);
    // Once before the first cut, then at the splits 16, 32, …, 240 of the 255 that make 256 boxes.
    EXPECT_EQ(asked, 1 + 15);

    struct Case {
        const char* name;
        int cancelledAt;
    };
    const std::vector<Case> cases {
        { "before the first cut", 1 },
        { "at the 16th split", 2 },
        { "at the last split asked", 16 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        int asks = 0;
        try {
            histogram.palette(256, [&] { return ++asks == test.cancelledAt; });
            ADD_FAILURE() << "no cancellation";
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), ExportError::Kind::cancelled);
        }
        EXPECT_EQ(asks, test.cancelledAt);
    }
}

TEST(GifColorHistogram, EachBoxTakesTheColourMoreThanHalfItsPixelsHaveElseTheirMean)
{
    std::set<QRgb> sixteenGreys;
    for (int value = 8; value < 256; value += 16)
        sixteenGreys.insert(qRgb(value, value, value));
    struct Case {
        const char* name;
        Counted counted;
        int maxColors;
        std::set<QRgb> expected;
    };
    const std::vector<Case> cases {
        { "one colour", { { qRgb(0x40, 0x50, 0x60), 50 } }, 256, { qRgb(0x40, 0x50, 0x60) } },
        { "fewer colours than asked", { { qRgb(0, 0, 0), 1 }, { qRgb(255, 255, 255), 1 } }, 256, { qRgb(0, 0, 0), qRgb(255, 255, 255) } },
        // Only green differs: the cut sorts by green, the dark greens stay in one box.
        { "the channel that varies is cut",
            { { qRgb(0, 0xF0, 0), 1 }, { qRgb(0, 0x10, 0), 1 }, { qRgb(0, 0xE0, 0), 1 }, { qRgb(0, 0x20, 0), 1 } }, 2,
            { qRgb(0, 0x18, 0), qRgb(0, 0xE8, 0) } },
        // Red and green vary as much: red decides, so each box keeps one red but both greens.
        { "red on a tie", { { qRgb(0xFF, 0, 0), 1 }, { qRgb(0, 0xFF, 0), 1 }, { qRgb(0, 0, 0), 1 }, { qRgb(0xFF, 0xFF, 0), 1 } }, 2,
            { qRgb(0, 0x80, 0), qRgb(0xFF, 0x80, 0) } },
        { "one colour wanted", { { qRgb(0, 0, 0), 1 }, { qRgb(0x0A, 0x0B, 0x0C), 1 }, { qRgb(0x14, 0x16, 0x18), 1 } }, 1,
            { qRgb(0x0A, 0x0B, 0x0C) } },
        // A flat background with a little text in its box stays its own colour, not the mean 0x2E.
        { "a colour more than half the box has", { { qRgb(0x1E, 0x1E, 0x1E), 3 }, { qRgb(0x5E, 0x5E, 0x5E), 1 } }, 1, { qRgb(0x1E, 0x1E, 0x1E) } },
        { "half is not more than half", { { qRgb(0x1E, 0x1E, 0x1E), 2 }, { qRgb(0x5E, 0x5E, 0x5E), 2 } }, 1, { qRgb(0x3E, 0x3E, 0x3E) } },
        // 256 greys in 16 boxes of 16 neighbours each, whose means lie half-way between two levels.
        { "more colours than asked", greys(1), 16, sixteenGreys },
        { "pixels that are not opaque are not counted", { { qRgba(0, 0, 0, 0), 10 }, { qRgba(64, 64, 64, 128), 10 }, { qRgb(0x10, 0x20, 0x30), 1 } },
            256, { qRgb(0x10, 0x20, 0x30) } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifColorHistogram histogram;
        histogram.addFrame(frameOf(test.counted));
        const auto palette = histogram.palette(test.maxColors, never);
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->colorCount(), test.expected.size());
        EXPECT_EQ(paletteColors(*palette), test.expected);
    }
    GifColorHistogram transparent;
    transparent.addFrame(frameOf({ { qRgba(0, 0, 0, 0), 4 }, { qRgba(20, 20, 20, 200), 4 } }));
    EXPECT_TRUE(transparent.isEmpty());
    EXPECT_FALSE(transparent.palette(256, never)) << "nothing opaque";
    GifColorHistogram counted;
    counted.addFrame(frameOf(greys(1)));
    EXPECT_FALSE(counted.palette(0, never)) << "no colours asked";
}

TEST(GifColorHistogram, AFlatColourFewPixelsHaveBetweenCommonerOnesGetsAnEntry)
{
    // Two dark backgrounds, a selected row's grey 0x37373D between them on every channel, and 256 light
    // colours scattered over the upper half of the cube, one pixel each: the box that holds the row with
    // a background has the larger error for as long as the row is a few hundred pixels, so it is cut
    // before the light colours are cut any finer, however common the backgrounds are.
    struct Case {
        const char* name;
        int background;
    };
    const std::vector<Case> cases {
        { "one pixel in 8", 2000 },
        { "one pixel in 520", 155000 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Counted counted { { qRgb(0x1E, 0x1E, 0x1E), test.background }, { qRgb(0x50, 0x50, 0x50), test.background }, { qRgb(0x37, 0x37, 0x3D), 600 } };
        for (int index = 0; index < 256; ++index)
            counted.emplace_back(qRgb(0x80 + index * 37 % 128, 0x80 + index * 91 % 128, 0x80 + index % 128), 1);
        GifColorHistogram histogram;
        histogram.addFrame(frameOf(counted));
        const auto palette = histogram.palette(8, never);
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->colorCount(), 8u);
        const auto colors = paletteColors(*palette);
        for (const QRgb flat : { qRgb(0x37, 0x37, 0x3D), qRgb(0x1E, 0x1E, 0x1E), qRgb(0x50, 0x50, 0x50) })
            EXPECT_TRUE(colors.count(flat)) << std::hex << flat;
    }
}

TEST(GifColorHistogram, AFlatButtonBesideAGradientIsShownWithoutErrorInEveryFrame)
{
    // The gradient has far more colours than the palette and is dithered; the error spread from its
    // edge must end at the button, whose colour the palette holds exactly, in the first frame and in
    // the frames after it, where the gradient moves and the button stands still.
    struct Case {
        const char* name;
        QRgb button;
    };
    const std::vector<Case> cases {
        { "a colour far from the gradient's", qRgb(240, 240, 240) },
        { "a colour among the gradient's", qRgb(128, 128, 191) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GifColorHistogram histogram;
        for (const int shift : { 0, 40, 80 })
            histogram.addFrame(gradientBesideButton(shift, test.button));
        const auto palette = histogram.palette(255, never);
        ASSERT_TRUE(palette);
        GifFrameMapper mapper(*palette);
        for (const int shift : { 0, 20, 40, 60 }) {
            SCOPED_TRACE("shifted by " + std::to_string(shift));
            const QImage frame = gradientBesideButton(shift, test.button);
            const QImage& mapped = mapper.map(frame);
            ASSERT_EQ(mapped.format(), QImage::Format_Indexed8);
            int wrongInButton = 0;
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 200; x < frame.width(); ++x)
                    wrongInButton += mapped.color(mapped.pixelIndex(x, y)) != frame.pixel(x, y);
            }
            EXPECT_EQ(wrongInButton, 0) << "the button and its border are shown exactly";
            // The gradient is dithered: each 8 × 8 block of it looks, on average, as the source does, within
            // a few levels (the most at its edges, where the error that reached them ends).
            double worstBlock = 0;
            for (int top = 0; top < frame.height(); top += 8) {
                for (int left = 0; left < 200; left += 8) {
                    std::array<double, 3> difference {};
                    for (int y = top; y < top + 8; ++y) {
                        for (int x = left; x < left + 8; ++x) {
                            const QRgb shown = mapped.color(mapped.pixelIndex(x, y));
                            const QRgb source = frame.pixel(x, y);
                            difference[0] += qRed(shown) - qRed(source);
                            difference[1] += qGreen(shown) - qGreen(source);
                            difference[2] += qBlue(shown) - qBlue(source);
                        }
                    }
                    for (const double channel : difference)
                        worstBlock = std::max(worstBlock, std::abs(channel) / 64);
                }
            }
            EXPECT_LT(worstBlock, 5);
        }
    }
}

}
