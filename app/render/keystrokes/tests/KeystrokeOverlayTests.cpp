#include "app/render/keystrokes/KeystrokeDisplayPlanner.h"
#include "app/render/keystrokes/KeystrokeOverlayRenderer.h"

#include "app/render/ExportFrameCompositor.h"
#include "app/render/tests/RenderTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

namespace kestrovane::keystrokeOverlayTests {
namespace {

using test::notANumber;
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;

KeystrokeEvent event(double time, std::string label, std::uint32_t modifiers = command)
{
    return KeystrokeEvent { time, 0, modifiers, std::move(label) };
}

Clip clip(double start, double end)
{
    Clip result;
    result.sourceStart = start;
    result.sourceEnd = end;
    return result;
}

TEST(KeystrokeOverlayTests, MetricsFollowTheChipHeightOfTheReferenceFrame)
{
    auto m = KeystrokeOverlayRenderer::metrics({ "K" }, 1080, 1);
    EXPECT_DOUBLE_EQ(m.chipHeight, 59.4);
    EXPECT_DOUBLE_EQ(m.fontSize, 29.7);
    EXPECT_DOUBLE_EQ(m.cornerRadius, 16.632);
    EXPECT_DOUBLE_EQ(m.spacing, 9.504);
    EXPECT_DOUBLE_EQ(m.strokeWidth, 1.485);
    EXPECT_DOUBLE_EQ(m.bottomMargin, 59.4);
    EXPECT_NEAR(m.shadowPadding, 30.888, 1e-9);
    ASSERT_EQ(m.chipWidths.size(), 1u);
    EXPECT_DOUBLE_EQ(m.chipWidths[0], 59.4);
    EXPECT_DOUBLE_EQ(m.totalWidth, 59.4);
    auto row = KeystrokeOverlayRenderer::renderCG({ "K" }, 1, 1080, 1, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->height(), 122);

    auto three = KeystrokeOverlayRenderer::metrics({ "\u21E7", "", "Delete" }, 1080, 1);
    EXPECT_DOUBLE_EQ(three.chipWidths[1], 59.4);
    EXPECT_GT(three.chipWidths[2], 59.4);
    EXPECT_NEAR(three.totalWidth, three.chipWidths[0] + three.chipWidths[1] + three.chipWidths[2] + 2 * 9.504, 1e-9);
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::metrics({}, 1080, 1).totalWidth, 0);
}

TEST(KeystrokeOverlayTests, OverlayScaleIsHeldWithinHalfToDouble)
{
    struct Case {
        double scale;
        double chipHeight;
    };
    for (const Case& test : { Case { 5, 118.8 }, Case { 0.1, 29.7 }, Case { notANumber, 59.4 }, Case { 1.5, 89.1 } }) {
        SCOPED_TRACE(test.scale);
        EXPECT_NEAR(KeystrokeOverlayRenderer::metrics({ "K" }, 1080, test.scale).chipHeight, test.chipHeight, 1e-9);
    }
    // A reference height of 1 or less, or not a number, gives the unit base.
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::metrics({ "K" }, notANumber, 1).bottomMargin, 0.055);
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::metrics({ "K" }, notANumber, 1).chipHeight, 1);
}

TEST(KeystrokeOverlayTests, PlannerFadesInPopsAndFadesOut)
{
    const std::vector events { event(10, "K", command | shift) };
    auto first = KeystrokeDisplayPlanner::state(events, 10);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tokens, (std::vector<std::string> { "Super", "Shift", "K" }));
    EXPECT_DOUBLE_EQ(first->opacity, 0);
    EXPECT_DOUBLE_EQ(first->scale, 0.82);
    auto early = KeystrokeDisplayPlanner::state(events, 10.05);
    EXPECT_NEAR(early->opacity, 0.5, 1e-9);
    EXPECT_NEAR(early->scale, 0.893, 0.001);
    EXPECT_NEAR(KeystrokeDisplayPlanner::state(events, 10.2)->scale, 1.0086, 0.0005);
    EXPECT_DOUBLE_EQ(KeystrokeDisplayPlanner::state(events, 11)->scale, 1);
    EXPECT_NEAR(KeystrokeDisplayPlanner::state({ event(0, "K") }, 1.775)->opacity, 0.5, 1e-9);
    auto last = KeystrokeDisplayPlanner::state({ event(0, "K") }, 1.95);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->opacity, 0, 1e-9);
    EXPECT_FALSE(KeystrokeDisplayPlanner::state({ event(0, "K") }, 1.951));
    EXPECT_FALSE(KeystrokeDisplayPlanner::state(events, 9.99));
    EXPECT_FALSE(KeystrokeDisplayPlanner::state(events, notANumber));
    EXPECT_FALSE(KeystrokeDisplayPlanner::state({ event(0, "", 0) }, 0.5));
}

TEST(KeystrokeOverlayTests, ALaterShortcutReplacesTheFirstAndCutAwayOnesYield)
{
    const std::vector events { event(1, "A"), event(1.5, "B") };
    auto replaced = KeystrokeDisplayPlanner::state(events, 1.6);
    EXPECT_EQ(replaced->tokens.back(), "B");
    EXPECT_DOUBLE_EQ(replaced->opacity, 1);

    const std::vector clips { clip(0, 1.2), clip(2, 5) };
    auto earlier = KeystrokeDisplayPlanner::state(events, 2.5, clips);
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->tokens.back(), "A");
    EXPECT_FALSE(KeystrokeDisplayPlanner::state(events, 3.0, clips));
    EXPECT_FALSE(KeystrokeDisplayPlanner::state(events, 1.6, std::vector<Clip> {}));
    // The clip test allows a microsecond either side.
    EXPECT_TRUE(KeystrokeDisplayPlanner::state({ event(1.2000005, "C") }, 1.5, clips));
    EXPECT_FALSE(KeystrokeDisplayPlanner::state({ event(1.2000015, "C") }, 1.5, clips));
}

TEST(KeystrokeOverlayTests, TooWideRowsShrinkAtMostFourTimesAndNeverBelowHalf)
{
    const std::vector<std::string> tokens { "\u2318", "\u21E7", "Space" };
    const double natural = KeystrokeOverlayRenderer::metrics(tokens, 1080, 1).totalWidth;
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::fittedOverlayScale(tokens, { 1920, 1080 }, 1), 1);
    double fitted = KeystrokeOverlayRenderer::fittedOverlayScale(tokens, { natural * 0.8, 1080 }, 1);
    EXPECT_LT(fitted, 1);
    EXPECT_GT(fitted, 0.5);
    EXPECT_LE(KeystrokeOverlayRenderer::metrics(tokens, 1080, fitted).totalWidth, natural * 0.8);
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::fittedOverlayScale(tokens, { natural * 0.1, 1080 }, 1), 0.5);
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::fittedOverlayScale(tokens, { 0, 1080 }, 3), 2);
    EXPECT_DOUBLE_EQ(KeystrokeOverlayRenderer::fittedOverlayScale({ "" }, { 1, 1080 }, 1), 1);
}

TEST(KeystrokeOverlayTests, ContinuousCornersSpanAllButHalfTheShorterSide)
{
    const Rect rect { 0, 0, 100, 40 };
    QPainterPath path = KeystrokeOverlayRenderer::continuousRoundedRectPath(rect, 10);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 40));
    EXPECT_TRUE(path.contains(QPointF(50, 20)));
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    // 1.5288 × 10 is 15.288: the straight top edge starts there.
    EXPECT_TRUE(path.contains(QPointF(15.5, 0.2)));
    EXPECT_FALSE(path.contains(QPointF(5, 0.5)));
    QPainterPath square = KeystrokeOverlayRenderer::continuousRoundedRectPath(rect, 0);
    EXPECT_TRUE(square.contains(QPointF(0.5, 0.5)));
}

TEST(KeystrokeOverlayTests, PopGrowsAboutTheRowsCentre)
{
    auto plain = KeystrokeOverlayRenderer::popTransform(1, { 10, 20 }, { 100, 40 });
    EXPECT_EQ(plain, (ExportFrameCompositor::PlacementTransform { 1, 10, 20 }));
    auto pop = KeystrokeOverlayRenderer::popTransform(0.82, { 10, 20 }, { 100, 40 });
    Point centre = pop.apply({ 50, 20 });
    EXPECT_NEAR(centre.x, 60, 1e-9);
    EXPECT_NEAR(centre.y, 40, 1e-9);
    EXPECT_NEAR(pop.apply({ 0, 0 }).x, 60 - 0.82 * 50, 1e-9);
    EXPECT_EQ(KeystrokeOverlayRenderer::popTransform(notANumber, { 10, 20 }, { 100, 40 }), plain);
}

TEST(KeystrokeOverlayTests, RenderedRowsShowOnlyWhatCanBeSeen)
{
    EXPECT_FALSE(KeystrokeOverlayRenderer::renderCG({ "" }, 1, 1080, 1, 1));
    EXPECT_FALSE(KeystrokeOverlayRenderer::renderCG({ "K" }, 0, 1080, 1, 1));
    EXPECT_FALSE(KeystrokeOverlayRenderer::renderCG({ "K" }, notANumber, 1080, 1, 1));
    EXPECT_FALSE(KeystrokeOverlayRenderer::renderCG({ "K" }, 1, 1e6, 1, 1));
    auto doubled = KeystrokeOverlayRenderer::renderCG({ "K" }, 1, 100, 2, 1);
    auto single = KeystrokeOverlayRenderer::renderCG({ "K" }, 1, 100, notANumber, 1);
    ASSERT_TRUE(doubled && single);
    // A pixel scale that is not a number counts as 1; the bitmap holds the row and its shadow margin.
    auto m = KeystrokeOverlayRenderer::metrics({ "K" }, 100, 1);
    EXPECT_EQ(single->height(), static_cast<int>(std::ceil(m.chipHeight + 2 * m.shadowPadding)));
    EXPECT_EQ(doubled->height(), static_cast<int>(std::ceil(2 * (m.chipHeight + 2 * m.shadowPadding))));
    EXPECT_EQ(doubled->width(), static_cast<int>(std::ceil(2 * (m.totalWidth + 2 * m.shadowPadding))));
    // The chip's middle is the dark gradient; its label is near white.
    auto row = KeystrokeOverlayRenderer::renderCG({ "M" }, 1, 1080, 1, 1);
    const int middleRow = row->height() / 2;
    int brightest = 0;
    for (int x = 0; x < row->width(); ++x)
        brightest = std::max(brightest, qRed(row->pixel(x, middleRow)));
    EXPECT_GT(brightest, 200);
    QRgb edge = row->pixel(static_cast<int>(30.888 + 3), middleRow);
    EXPECT_LT(qRed(edge), 120);
    EXPECT_GT(qAlpha(edge), 150);
}

TEST(KeystrokeOverlayTests, ExportFramesShowTheShortcutCentredNearTheBottom)
{
    Project project = test::plainProject();
    project.keystrokeOverlayEnabled = true;
    project.keystrokeRecording = KeystrokeRecording {};
    project.keystrokeRecording->events = { event(0.2, "K") };
    project.clips = { clip(0, 1) };
    const Size render { 320, 180 };
    auto resources = ExportFrameCompositor::makeFrameRenderResources(project, render, render, render, std::nullopt, BlurBackgroundExportMode::followStandard, 0);
    auto frameAt = [&](double time) {
        QImage frame(320, 180, imagePixelFormat);
        frame.fill(Qt::black);
        QPainter painter(&frame);
        ExportFrameCompositor::compositingKeystrokes(painter, time, *resources);
        painter.end();
        return ExtentImage(frame);
    };
    ExtentImage shown = frameAt(1.0);
    test::writeComposedFrame(shown, "keystrokes");
    // Two chips (Super, K) 9.9 high with their bottom 9.9 above the frame's bottom, either side of the centre.
    EXPECT_NE(test::pixelAt(shown, 155, 15), qRgb(0, 0, 0));
    EXPECT_NE(test::pixelAt(shown, 165, 15), qRgb(0, 0, 0));
    EXPECT_EQ(test::pixelAt(shown, 160, 40), qRgb(0, 0, 0));
    EXPECT_EQ(test::pixelAt(shown, 100, 15), qRgb(0, 0, 0));
    EXPECT_EQ(frameAt(0.1).pixels(), frameAt(5).pixels());
    EXPECT_EQ(test::pixelAt(frameAt(5), 160, 15), qRgb(0, 0, 0));
    // Fading: the row at half opacity is darker than at full.
    ExtentImage fading = frameAt(0.2 + 1.775);
    EXPECT_LT(qGray(test::pixelAt(fading, 165, 15)), qGray(test::pixelAt(shown, 165, 15)));
}

}
}
