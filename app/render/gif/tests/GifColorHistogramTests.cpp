#include "app/render/gif/GifColorHistogram.h"
#include "app/render/gif/GifFrameMapper.h"
#include "app/storage/durable/ExportError.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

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

TEST(GifColorHistogram, TheMedianCutAsksForCancellation)
{
    GifColorHistogram histogram;
    histogram.addFrame(gradientBesideButton(0, qRgb(90, 160, 230)));
    EXPECT_THROW(histogram.palette(255, [] { return true; }), ExportError);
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
