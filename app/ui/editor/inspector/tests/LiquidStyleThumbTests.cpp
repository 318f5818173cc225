#include "app/ui/editor/inspector/LiquidStyleThumb.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrovane::LiquidStyleThumbTests {

namespace Background = CanvasPolishBackground;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr RGBAColor red { 1, 0, 0, 1 };
constexpr RGBAColor blue { 0, 0, 1, 1 };

using LiquidStyleThumbTest = test::InspectorTest;

// The thumbnail drawn in the inspector's 42 × 28 frame at scale 2; pixels are read by point.
struct Drawn {
    QImage image;

    explicit Drawn(const CanvasPolishThumbnail& thumbnail, const QImage* picture = nullptr, QSizeF frame = LiquidStyleThumb::frameSize)
        : image((frame * 2).toSize(), QImage::Format_ARGB32_Premultiplied)
    {
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiquidStyleThumb::paint(painter, QRectF(QPointF(), frame), thumbnail, picture);
    }
    QColor at(double x, double y) const { return image.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2)); }
};

TEST(LiquidStyleThumbGeometry, TheScreenCardIsCentredAndProportionalInAnyFrame)
{
    const struct {
        const char* name;
        QRectF frame;
        QRectF screen;
    } cases[] = {
        { "the inspector's frame", { 0, 0, 42, 28 }, { 7.56, 6.02, 26.88, 15.96 } },
        { "a wider frame elsewhere", { 10, 20, 100, 50 }, { 28, 30.75, 64, 28.5 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QRectF screen = LiquidStyleThumb::screenRect(entry.frame);
        EXPECT_NEAR(screen.x(), entry.screen.x(), 1e-9);
        EXPECT_NEAR(screen.y(), entry.screen.y(), 1e-9);
        EXPECT_NEAR(screen.width(), entry.screen.width(), 1e-9);
        EXPECT_NEAR(screen.height(), entry.screen.height(), 1e-9);
    }
}

// The transparent look of `original`: a clear ground, the light card in the middle, the edge stroke and
// nothing past the rounded corners.
TEST_F(LiquidStyleThumbTest, ATransparentSolidShowsOnlyTheCardAndTheEdge)
{
    const Drawn drawn({ Background::Solid { { 0, 0, 0, 0 } } });
    EXPECT_EQ(drawn.at(21, 14).rgba(), DS::Colors::toQColor(DS::Glass::presetScreenClean).rgba());
    EXPECT_EQ(drawn.at(3, 14).alpha(), 0) << "the ground between edge and card";
    EXPECT_EQ(drawn.at(21, 2.5).alpha(), 0);
    EXPECT_EQ(drawn.at(0.2, 0.2).alpha(), 0) << "outside the rounded corner";
    EXPECT_GT(drawn.at(0.2, 14).alpha(), 0) << "the edge stroke";
    EXPECT_GT(drawn.at(21, 22.6).alpha(), 0) << "the card's shadow below it";
}

TEST_F(LiquidStyleThumbTest, AGradientRunsFromItsFirstColourAlongTheAngle)
{
    const struct {
        const char* name;
        double angle;
        QPointF firstEnd;
        QPointF lastEnd;
    } cases[] = {
        { "0° from bottom to top", 0, { 21, 26 }, { 21, 2 } },
        { "90° from left to right", 90, { 2.5, 14 }, { 39.5, 14 } },
        { "180° from top to bottom", 180, { 21, 2 }, { 21, 26 } },
        { "270° from right to left", 270, { 39.5, 14 }, { 2.5, 14 } },
        { "135° from the top left", 135, { 4, 4 }, { 38, 24 } },
        { "no number reads as 135°", nan, { 4, 4 }, { 38, 24 } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Drawn drawn({ Background::Gradient { { red, blue }, entry.angle } });
        const QColor first = drawn.at(entry.firstEnd.x(), entry.firstEnd.y());
        const QColor last = drawn.at(entry.lastEnd.x(), entry.lastEnd.y());
        EXPECT_GT(first.red(), first.blue() + 100);
        EXPECT_GT(last.blue(), last.red() + 100);
    }
}

TEST_F(LiquidStyleThumbTest, ColoursAreNormalizedAndAnEmptyListIsTheWash)
{
    const QColor wash = DS::Colors::toQColor(DS::Colors::neutralWash());
    const struct {
        const char* name;
        CanvasPolishBackgroundValue background;
        QColor expected;
    } cases[] = {
        { "over 1, under 0 and no number", Background::Solid { { 2, -1, nan, nan } }, QColor(255, 0, 0, 255) },
        { "an empty gradient", Background::Gradient { {}, 90 }, wash },
        { "a gradient with colours out of range", Background::Gradient { { { 0, 5, -2, 9 } }, 45 }, QColor(0, 255, 0, 255) },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const Drawn drawn({ entry.background });
        for (const QPointF point : { QPointF(3, 14), QPointF(21, 2.5), QPointF(38, 3) })
            EXPECT_EQ(drawn.at(point.x(), point.y()).rgba(), entry.expected.rgba()) << point.x() << ", " << point.y();
    }
}

// The blur's own radius plays no part; its edges fade towards clear, under the veil.
TEST_F(LiquidStyleThumbTest, ABlurIsTheSameWhateverItsRadiusAndFadesAtItsEdges)
{
    const Drawn none({ Background::Blur { 0, { red, blue } } });
    const Drawn wide({ Background::Blur { 500, { red, blue } } });
    const Drawn unknown({ Background::Blur { nan, { red, blue } } });
    EXPECT_EQ(none.image, wide.image);
    EXPECT_EQ(none.image, unknown.image);
    const Drawn gradient({ Background::Gradient { { red, blue }, 135 } });
    EXPECT_NE(none.image, gradient.image);
    EXPECT_LT(none.at(1.6, 14).alpha(), none.at(5, 14).alpha()) << "the edge is more transparent than inside";
    EXPECT_LT(none.at(5, 14).red(), 200) << "the veil darkens the colours";
    EXPECT_GT(none.at(5, 14).red(), none.at(5, 14).blue()) << "the first colour at the top left, at 135°";

    const Drawn empty({ Background::Blur { 8, {} } });
    const QColor inside = empty.at(5, 14);
    EXPECT_GT(inside.alpha(), 200);
    const QColor mirrored = empty.at(36.5, 14);
    for (const auto& [left, right] : { std::pair { inside.red(), mirrored.red() }, std::pair { inside.blue(), mirrored.blue() } })
        EXPECT_NEAR(left, right, 2) << "one flat colour, no gradient";
}

// A blur's ground is made once and kept; each look and size still draws its own.
TEST_F(LiquidStyleThumbTest, AKeptBlurIsTheOneOfItsColoursAndSize)
{
    const Drawn first({ Background::Blur { 3, { red, blue } } });
    const Drawn turned({ Background::Blur { 3, { blue, red } } });
    EXPECT_GT(turned.at(5, 14).blue(), turned.at(5, 14).red()) << "the other colours' own blur";
    const QSizeF wider(84, 56);
    const Drawn larger({ Background::Blur { 3, { red, blue } } }, nullptr, wider);
    EXPECT_GT(larger.at(80, 28).alpha(), 200) << "the larger card's blur fills it";
    EXPECT_GT(larger.at(80, 28).blue(), larger.at(80, 28).red());
    const Drawn again({ Background::Blur { 3, { red, blue } } });
    EXPECT_EQ(again.image, first.image);
}

// A picture four times as wide as high fills the 3 : 2 card by its height; its sides are cut.
TEST_F(LiquidStyleThumbTest, APresetPictureFillsTheCardAndIsCropped)
{
    QImage picture(400, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    QPainter(&picture).fillRect(100, 0, 200, 100, Qt::red);
    const CanvasPolishThumbnail thumbnail { Background::Preset { CanvasBackgroundPreset::gloss0 } };
    const Drawn drawn(thumbnail, &picture);
    for (const QPointF point : { QPointF(21, 2), QPointF(21, 26), QPointF(2.5, 14), QPointF(39.5, 14) }) {
        const QColor colour = drawn.at(point.x(), point.y());
        EXPECT_EQ(colour.alpha(), 255) << "never letterboxed at " << point.x() << ", " << point.y();
        EXPECT_GT(colour.red(), 200);
        EXPECT_LT(colour.green(), 60) << "the sides are cut";
    }
    const Drawn missing(thumbnail, nullptr);
    EXPECT_EQ(missing.at(3, 14).rgba(), DS::Colors::toQColor(DS::Colors::neutralWash()).rgba()) << "no picture draws the wash";
}

}
