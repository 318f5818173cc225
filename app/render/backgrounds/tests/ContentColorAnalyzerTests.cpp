#include "app/render/backgrounds/ContentColorAnalyzer.h"

#include <QColor>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kestrovane::contentColorAnalyzerTests {
namespace {

struct Band {
    QColor color;
    int rows = 1;
};

// Horizontal bands, ten pixels wide, top to bottom.
QImage bands(const std::vector<Band>& list, int width = 10)
{
    int height = 0;
    for (const auto& band : list)
        height += band.rows;
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    int y = 0;
    for (const auto& band : list) {
        for (int row = 0; row < band.rows; ++row, ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixelColor(x, y, band.color);
        }
    }
    return image;
}

RGBAColor bytes(int r, int g, int b)
{
    return { r / 255.0, g / 255.0, b / 255.0, 1 };
}

TEST(ContentColorAnalyzerTests, PaletteTakesDistinctColoursFirstAndCloseOnesInLaterPasses)
{
    const RGBAColor a = bytes(200, 40, 40);
    const RGBAColor close = bytes(200, 66, 40);
    const RGBAColor green = bytes(40, 200, 40);
    const RGBAColor blue = bytes(40, 40, 200);
    const double difference = ContentColorAnalyzer::deltaE76(a, close);
    ASSERT_GE(difference, 7);
    ASSERT_LT(difference, 12);
    // The close colour covers more than green and blue, and still comes after them. Green and blue score
    // alike; blue's bucket has the lower key.
    QImage image = bands({ { QColor(200, 40, 40), 4 }, { QColor(200, 66, 40), 3 }, { QColor(40, 200, 40), 1 }, { QColor(40, 40, 200), 1 } });
    EXPECT_EQ(ContentColorAnalyzer::dominantColors(image, 12), (std::vector<RGBAColor> { a, blue, green, close }));
    EXPECT_EQ(ContentColorAnalyzer::dominantColors(image, 2), (std::vector<RGBAColor> { a, blue }));
    EXPECT_TRUE(ContentColorAnalyzer::dominantColors(image, 0).empty());
}

TEST(ContentColorAnalyzerTests, PaletteOfOneColourAndOfNothing)
{
    QImage flat(400, 300, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(16, 128, 240));
    EXPECT_EQ(ContentColorAnalyzer::dominantColors(flat, 12), (std::vector<RGBAColor> { bytes(16, 128, 240) }));
    EXPECT_EQ(ContentColorAnalyzer::averageColor(flat), bytes(16, 128, 240));

    // Pixels at or below a fifth of full alpha do not count, but they still have an average.
    QImage faint(20, 20, QImage::Format_ARGB32_Premultiplied);
    faint.fill(QColor(255, 255, 255, 51));
    EXPECT_TRUE(ContentColorAnalyzer::dominantColors(faint, 12).empty());
    auto average = ContentColorAnalyzer::averageColor(faint);
    ASSERT_TRUE(average);
    EXPECT_NEAR(average->a, 0.2, 1e-9);

    QImage clear(20, 20, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(ContentColorAnalyzer::dominantColors(clear, 12).empty());
    EXPECT_EQ(ContentColorAnalyzer::averageColor(clear), (RGBAColor { 0, 0, 0, 0 }));
    EXPECT_FALSE(ContentColorAnalyzer::averageColor(QImage()));
    EXPECT_TRUE(ContentColorAnalyzer::dominantColors(QImage(), 12).empty());
}

TEST(ContentColorAnalyzerTests, EqualScoresKeepTheOrderOfTheirBuckets)
{
    // Same brightness, same saturation, same area: equal scores. Green's bucket has the lower key,
    // so it leads although red comes first in the picture.
    QImage image = bands({ { QColor(224, 32, 32), 1 }, { QColor(32, 224, 32), 1 } });
    const std::vector<RGBAColor> expected { bytes(32, 224, 32), bytes(224, 32, 32) };
    for (int run = 0; run < 20; ++run)
        ASSERT_EQ(ContentColorAnalyzer::dominantColors(image, 12), expected);
}

}
}
