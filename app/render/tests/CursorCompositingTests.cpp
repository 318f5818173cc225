#include "app/render/ExportFrameCompositor.h"

#include "app/render/tests/RenderTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace kestrovane::cursorCompositingTests {
namespace {

using ExportFrameCompositor::FrameRenderResources;

CursorSample at(double time, double x, double y, bool pressed = false)
{
    CursorSample sample;
    sample.timestamp = time;
    sample.x = x;
    sample.y = y;
    sample.isPressed = pressed;
    return sample;
}

// The pointer held still at (x, y) from 0 to 2 s, over a 200 × 100 render with a card of half the size.
std::shared_ptr<const FrameRenderResources> resourcesWithPointer(double x, double y, CursorStyle style = CursorStyle::defaultArrow)
{
    Project project = test::plainProject();
    project.look.canvasScale = 0.5;
    project.cursorStyle = style;
    project.cursorMotionSmoothingEnabled = false;
    project.cursorRecording = CursorRecording(60, { 200, 100 }, { 200, 100 }, std::nullopt, { at(0, x, y), at(2, x, y) });
    return ExportFrameCompositor::makeFrameRenderResources(project, { 200, 100 }, { 200, 100 }, { 200, 100 }, std::nullopt,
        BlurBackgroundExportMode::followStandard, 0);
}

const Rect canvas { 0, 0, 200, 100 };

QImage drawn(const FrameRenderResources& resources, double time, const ZoomTransform& zoom, bool zoomed, const Rect& visible)
{
    QImage frame(200, 100, imagePixelFormat);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    ExportFrameCompositor::renderingCursorAndClicks(painter, canvas, time, resources, zoom, zoomed, visible);
    painter.end();
    return frame;
}

// The pixel columns and rows (y down) that something was drawn in, as a rectangle of the image.
QRect drawnBounds(const QImage& image, int alphaAbove = 128)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alphaAbove)
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

TEST(CursorCompositingTests, ACursorJustOutsideTheVisibleRectIsPulledOntoItsBorder)
{
    // Zoomed 2× about the card's centre, the content spans the whole 200-pixel render; the card is x 50...150.
    const ZoomTransform zoom { 2, 0, 0 };
    auto border = resourcesWithPointer(0.25, 0.5);
    const Rect card = border->layout.contentMaskRect;
    ASSERT_EQ(card, (Rect { 50, 25, 100, 50 }));
    QImage onBorder = drawn(*border, 1, zoom, true, card);
    ASSERT_FALSE(drawnBounds(onBorder).isEmpty());
    test::writeComposedFrame(ExtentImage(onBorder), "cursor-border");
    EXPECT_EQ(drawn(*resourcesWithPointer(0.248, 0.5), 1, zoom, true, card), onBorder);
    EXPECT_TRUE(drawnBounds(drawn(*resourcesWithPointer(0.247, 0.5), 1, zoom, true, card), 0).isEmpty());
    // Nothing is drawn outside the card.
    EXPECT_GE(drawnBounds(onBorder, 0).left(), 50);
}

TEST(CursorCompositingTests, ZoomMovesTheCursorWithTheContentButKeepsItsSize)
{
    auto resources = resourcesWithPointer(0.6, 0.5);
    const Rect card = resources->layout.contentMaskRect;
    QRect flat = drawnBounds(drawn(*resources, 1, {}, false, card));
    QRect zoomed = drawnBounds(drawn(*resources, 1, { 2, 0, 0 }, true, card));
    ASSERT_FALSE(flat.isEmpty());
    EXPECT_EQ(zoomed.size(), flat.size());
    // The hotspot moves from 110 to 120 pixels across.
    EXPECT_EQ(zoomed.left() - flat.left(), 10);
}

TEST(CursorCompositingTests, CircleCursorsStayWhollyInsideTheVisibleRect)
{
    auto resources = resourcesWithPointer(0.001, 0.5, CursorStyle::circle);
    const Rect card = resources->layout.contentMaskRect;
    QRect inside = drawnBounds(drawn(*resources, 1, {}, false, card), 0);
    ASSERT_FALSE(inside.isEmpty());
    EXPECT_GE(inside.left(), 50);
    // A visible rectangle narrower than the circle: the circle is centred in it.
    const Rect narrow { 98, 25, 4, 50 };
    QRect centred = drawnBounds(drawn(*resourcesWithPointer(0.51, 0.5, CursorStyle::circle), 1, {}, false, narrow), 0);
    ASSERT_FALSE(centred.isEmpty());
    EXPECT_EQ(centred.left(), 98);
    EXPECT_EQ(centred.right(), 101);
    // Centred vertically on the hotspot's row as well: the circle's middle is at y 50.
    EXPECT_NEAR((centred.top() + centred.bottom()) / 2.0, 49.5, 1.5);
}

// Resources with click rings only: no recording, the given radius and clicks, a red highlight.
std::shared_ptr<const FrameRenderResources> ringResources(double radius, std::vector<ClickEvent> clicks)
{
    Project project = test::plainProject();
    ExportFrameCompositor::PreviewCursorResources cursor;
    cursor.clickHighlightEnabled = true;
    cursor.clickHighlightRadius = radius;
    cursor.clickHighlightColor = { 1, 0, 0, 1 };
    cursor.clickEvents = std::move(clicks);
    auto layout = ExportFrameCompositor::makePreviewLayoutResources(project, { 200, 100 }, { 200, 100 }, { 200, 100 }, std::nullopt, false);
    auto background = ExportFrameCompositor::makePreviewBackgroundResources(project, canvas, BlurBackgroundExportMode::followStandard);
    return std::make_shared<const FrameRenderResources>(layout, background, cursor, project, Size { 200, 100 }, 0);
}

TEST(CursorCompositingTests, RingsGrowAndFadeOverTheirLife)
{
    auto resources = ringResources(40, { ClickEvent { 1, 0.5, 0.5 } });
    EXPECT_TRUE(drawnBounds(drawn(*resources, 1.4, {}, false, canvas), 0).isEmpty());
    EXPECT_TRUE(drawnBounds(drawn(*resources, 1, {}, false, canvas), 0).isEmpty());
    QImage half = drawn(*resources, 1.2, {}, false, canvas);
    // Radius 20 about (100, 50), line width 2, at half opacity.
    QRect ring = drawnBounds(half, 0);
    EXPECT_NEAR(ring.width(), 42, 2);
    EXPECT_NEAR(qAlpha(half.pixel(120, 50)), 128, 40);
    EXPECT_EQ(qAlpha(half.pixel(100, 50)), 0);
    EXPECT_GT(qRed(half.pixel(120, 50)), 0);
}

TEST(CursorCompositingTests, RingLinesAreTwoToFourPixelsWide)
{
    struct Case {
        double radius;
        int width;
    };
    for (const Case& test : { Case { 50, 2 }, Case { 100, 4 }, Case { 400, 4 } }) {
        SCOPED_TRACE(test.radius);
        // At 0.2 s a ring has half its radius; read the stroke's width across the row through its centre.
        auto resources = ringResources(test.radius, { ClickEvent { 1, 0.5, 0.5 } });
        QImage image = drawn(*resources, 1.0 + 0.4 * (std::min(test.radius, 80.0) / test.radius) * 0.5, {}, false, canvas);
        int covered = 0;
        for (int x = 100; x < 200; ++x)
            covered += qAlpha(image.pixel(x, 50));
        // Total coverage along the row is the stroke's width times its opacity.
        const double progress = std::min(test.radius, 80.0) / test.radius * 0.5;
        EXPECT_NEAR(covered / 255.0 / (1 - progress), test.width, 0.6);
    }
}

TEST(CursorCompositingTests, RingsOutsideTheCardAreLeftOut)
{
    auto resources = ringResources(40, { ClickEvent { 1, 0.01, 0.5 } });
    const Rect card { 50, 25, 100, 50 };
    EXPECT_TRUE(drawnBounds(drawn(*resources, 1.2, {}, false, card), 0).isEmpty());
    EXPECT_FALSE(drawnBounds(drawn(*resources, 1.2, {}, false, canvas), 0).isEmpty());
}

// Resources over a 400 × 200 render whose card fills it, with the given samples.
std::shared_ptr<const FrameRenderResources> resourcesWithSamples(std::vector<CursorSample> samples, CursorStyle style)
{
    Project project = test::plainProject();
    project.cursorStyle = style;
    project.cursorMotionSmoothingEnabled = false;
    project.cursorRecording = CursorRecording(60, { 400, 200 }, { 400, 200 }, std::nullopt, std::move(samples));
    return ExportFrameCompositor::makeFrameRenderResources(project, { 400, 200 }, { 400, 200 }, { 400, 200 }, std::nullopt,
        BlurBackgroundExportMode::followStandard, 0);
}

QImage drawnOnLargeCanvas(const FrameRenderResources& resources, double time)
{
    const Rect large { 0, 0, 400, 200 };
    QImage frame(400, 200, imagePixelFormat);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    ExportFrameCompositor::renderingCursorAndClicks(painter, large, time, resources, {}, false, large);
    painter.end();
    return frame;
}

double alphaSum(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST(CursorCompositingTests, APressShrinksTheCursorByUpToEightPercentOfItsHeight)
{
    // Still at the middle; the button goes down at 1 s and stays down. The press ramps in over 0.11 s
    // along a smootherstep, so its depth is 0.5 at 1.055 s.
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 180; ++index)
        samples.push_back(at(index / 60.0, 0.5, 0.5, index >= 60));
    auto resources = resourcesWithSamples(samples, CursorStyle::defaultArrow);
    const CursorRecording& recording = *resources->cursor.cursorRecording;
    struct Case {
        double time;
        double depth;
        double heightShare;
    };
    const double unpressed = alphaSum(drawnOnLargeCanvas(*resources, 0.5));
    ASSERT_GT(unpressed, 0);
    for (const Case& test : { Case { 0.5, 0, 1 }, Case { 1.055, 0.5, 0.96 }, Case { 2.5, 1, 0.92 } }) {
        SCOPED_TRACE(test.time);
        ASSERT_NEAR(recording.clickInteractionDepth(test.time), test.depth, 0.01);
        // Drawn area, shadow included, grows with the square of the size.
        EXPECT_NEAR(std::sqrt(alphaSum(drawnOnLargeCanvas(*resources, test.time)) / unpressed), test.heightShare, 0.006);
    }
}

TEST(CursorCompositingTests, OverTextTheMinimalCursorKeepsItsPointer)
{
    auto withKind = [](CursorKind kind, CursorStyle style) {
        CursorSample first = at(0, 0.5, 0.5);
        CursorSample last = at(2, 0.5, 0.5);
        first.kind = last.kind = kind;
        return drawnOnLargeCanvas(*resourcesWithSamples({ first, last }, style), 1);
    };
    const QImage minimalPointer = withKind(CursorKind::pointer, CursorStyle::minimal);
    ASSERT_GT(alphaSum(minimalPointer), 0);
    EXPECT_EQ(withKind(CursorKind::text, CursorStyle::minimal), minimalPointer);
    // The default arrow does change to its text cursor there.
    EXPECT_NE(withKind(CursorKind::text, CursorStyle::defaultArrow), withKind(CursorKind::pointer, CursorStyle::defaultArrow));
}

}
}
