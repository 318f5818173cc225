#include "app/render/annotations/VideoAnnotationRenderer.h"

#include "app/model/tests/ModelTestSupport.h"
#include "app/render/annotations/tests/RenderTestSupport.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace videoAnnotationRendererTests {

using namespace kestrovane;
using Visible = VideoAnnotationRenderer::VisibleAnnotation;
using Entrance = VideoAnnotationTiming::Entrance;

namespace {

const QRectF content(0, 0, 200, 200);
const QSizeF renderSize(200, 200);

// One clip whose display time equals its source time.
const std::vector<Clip>& clips()
{
    static const std::vector<Clip> identity { testClip(0, 1000) };
    return identity;
}

Annotation timed(Annotation::Kind kind, double start, double end, Entrance entrance = Entrance::none)
{
    return testAnnotation(std::move(kind), start, end, entrance);
}

std::vector<Visible> visibleAt(const std::vector<Annotation>& annotations, double time, bool animate = true)
{
    return VideoAnnotationRenderer::visibleAnnotations(annotations, clips(), time, animate, std::nullopt, std::nullopt);
}

int alphaAt(const AnnotationLayer& layer, int x, int y)
{
    return qAlpha(layer.toImage().pixel(x, y));
}

PlacedImage gradientSource()
{
    return { columnImage(200, 200), content };
}

}

TEST(VideoAnnotationRenderer, VisibleFromTheStartUpToButNotAtTheEnd)
{
    Annotation arrow = timed(Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } }, 2, 5);
    struct Case {
        double time;
        bool visible;
    };
    const Case cases[] = { { 1.999, false }, { 2, true }, { 4.999, true }, { 5, false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        auto visible = visibleAt({ arrow }, testCase.time);
        ASSERT_EQ(visible.size(), testCase.visible ? 1u : 0u);
        if (testCase.visible) {
            EXPECT_EQ(visible[0].frame, VideoAnnotationMotionFrame::resting());
        }
    }
}

TEST(VideoAnnotationRenderer, FadesRunAFifthOfASecondOrHalfTheLength)
{
    struct Case {
        const char* name;
        double start;
        double end;
        double time;
        double opacity;
    };
    const Case cases[] = {
        { "fading in", 10, 20, 10.09, 0.5 },
        { "faded in", 10, 20, 10.18, 1 },
        { "middle", 10, 20, 15, 1 },
        { "fading out", 10, 20, 19.91, 0.5 },
        { "short, fading in", 10, 10.2, 10.05, 0.5 },
        { "short, middle", 10, 10.2, 10.1, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Annotation text = timed(Annotation::Text { "Hi", { 0.1, 0.1 }, 0.05 }, testCase.start, testCase.end, Entrance::fade);
        auto visible = visibleAt({ text }, testCase.time);
        ASSERT_EQ(visible.size(), 1u);
        EXPECT_NEAR(visible[0].frame.opacity, testCase.opacity, 1e-9);
        EXPECT_EQ(visible[0].frame.rise, 0);
    }
    Annotation fading = timed(Annotation::Text { "Hi", { 0.1, 0.1 }, 0.05 }, 10, 20, Entrance::fade);
    EXPECT_TRUE(visibleAt({ fading }, 10).empty());
    EXPECT_EQ(visibleAt({ fading }, 10, false)[0].frame, VideoAnnotationMotionFrame::resting());
}

TEST(VideoAnnotationRenderer, StrokesJustStartingAreLeftOut)
{
    // A 10 s arrow grows its stroke as 1 − (1 − L / 0.35)³.
    auto localFor = [](double progress) { return 0.35 * (1 - std::cbrt(1 - progress)); };
    Annotation arrow = timed(Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } }, 10, 20, Entrance::automatic);
    EXPECT_TRUE(visibleAt({ arrow }, 10 + localFor(0.0009)).empty());
    auto kept = visibleAt({ arrow }, 10 + localFor(0.0011));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NEAR(kept[0].frame.strokeProgress, 0.0011, 1e-9);
}

TEST(VideoAnnotationRenderer, TextOfAChipWithStrokesWaitsForThem)
{
    Annotation arrow = timed(Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } }, 10, 20, Entrance::automatic);
    Annotation text = timed(Annotation::Text { "Hi", { 0.1, 0.1 }, 0.05 }, 10, 20, Entrance::automatic);
    Annotation alone = timed(Annotation::Text { "Hi", { 0.1, 0.1 }, 0.05 }, 10, 21, Entrance::automatic);
    auto visible = visibleAt({ arrow, text, alone }, 10.1);
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0].annotation.id, arrow.id);
    EXPECT_EQ(visible[1].annotation.id, alone.id);
}

TEST(VideoAnnotationRenderer, MosaicsExclusionsAndTheLoupePreview)
{
    Annotation mosaic = timed(Annotation::Mosaic { { 0.1, 0.1 }, { 0.5, 0.5 } }, 0, 10);
    Annotation excluded = timed(Annotation::Line { { 0.1, 0.1 }, { 0.5, 0.5 } }, 0, 10);
    Annotation untimedLoupe;
    untimedLoupe.id = Uuid::random();
    untimedLoupe.kind = Annotation::Loupe { { 0.2, 0.2 }, { 0.4, 0.4 }, 2 };
    Annotation notALoupe = excluded;
    notALoupe.videoTiming.reset();

    auto visible = VideoAnnotationRenderer::visibleAnnotations({ mosaic, excluded }, clips(), 5, true, excluded.id, untimedLoupe);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].annotation, untimedLoupe);
    EXPECT_EQ(visible[0].frame, VideoAnnotationMotionFrame::resting());
    EXPECT_TRUE(VideoAnnotationRenderer::visibleAnnotations({}, clips(), 5, true, std::nullopt, notALoupe).empty());
}

TEST(VideoAnnotationRenderer, SourceRectPlacesTheUncroppedSource)
{
    const QRectF placed(100, 50, 400, 300);
    EXPECT_EQ(VideoAnnotationRenderer::sourceRect(placed, std::nullopt, true), placed);
    EXPECT_EQ(VideoAnnotationRenderer::sourceRect(placed, Rect { 0.1, 0.1, 0, 0.5 }, true), placed);
    QRectF down = VideoAnnotationRenderer::sourceRect(placed, Rect { 0.25, 0.1, 0.5, 0.5 }, true);
    EXPECT_DOUBLE_EQ(down.left(), 100 - 0.5 * 400);
    EXPECT_DOUBLE_EQ(down.top(), 50 - 300 * 0.2);
    EXPECT_DOUBLE_EQ(down.width(), 800);
    EXPECT_DOUBLE_EQ(down.height(), 600);
    QRectF up = VideoAnnotationRenderer::sourceRect(placed, Rect { 0.25, 0.1, 0.5, 0.5 }, false);
    EXPECT_DOUBLE_EQ(up.top(), 50 - 300 * 0.8);
}

TEST(VideoAnnotationRenderer, PlacedFramesAreCroppedAndLaidIntoThePlacement)
{
    QImage frame(100, 80, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::blue);
    auto placed = VideoAnnotationRenderer::placedFrame(frame, Rect { 0, 0, 0.5, 0.5 }, QRectF(10, 20, 300, 200));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->image.size(), QSize(50, 40));
    EXPECT_EQ(placed->rect, QRectF(10, 20, 300, 200));
    EXPECT_FALSE(VideoAnnotationRenderer::placedFrame(QImage(), std::nullopt, QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(VideoAnnotationRenderer::placedFrame(frame, std::nullopt, QRectF(0, 0, std::numeric_limits<double>::infinity(), 10)));
}

TEST(VideoAnnotationRenderer, ZoomStartsAboveTheThreshold)
{
    const QRectF viewport(0, 0, 200, 200);
    EXPECT_TRUE(VideoAnnotationRenderer::zoomMap({ 1.001, 0.0001, 0 }, viewport).isIdentity());
    EXPECT_FALSE(VideoAnnotationRenderer::zoomMap({ 1.0011, 0, 0 }, viewport).isIdentity());
    // The camera centre goes to the middle of the view.
    QTransform map = VideoAnnotationRenderer::zoomMap({ 2, -0.5, 0.5 }, viewport);
    QPointF cameraCentre(0.25 * 200, 0.75 * 200);
    EXPECT_EQ(map.map(cameraCentre), QPointF(100, 100));

    VideoAnnotationRenderer renderer;
    Annotation line = timed(Annotation::Line { { 0.1, 0.2 }, { 0.9, 0.2 } }, 0, 10);
    auto overlay = [&](double scale) { return renderer.render({ { line, {} } }, content, viewport, renderSize, std::nullopt, { scale, 0, 0 }, {})->toImage(); };
    QImage unzoomed = overlay(1);
    EXPECT_EQ(overlay(1.001), unzoomed);
    EXPECT_NE(overlay(1.0011), unzoomed);
}

TEST(VideoAnnotationRenderer, StaticAnnotationsAreDrawnOnceAndOpacityNeverRedraws)
{
    int draws = 0;
    VideoAnnotationRenderer renderer([&](const Annotation&) { ++draws; });
    Annotation line = timed(Annotation::Line { { 0.1, 0.5 }, { 0.9, 0.5 } }, 0, 10);
    const QRectF viewport(0, 0, 200, 200);
    auto render = [&](double opacity, std::optional<Rect> crop = std::nullopt) {
        return renderer.render({ { line, { .opacity = opacity } } }, content, viewport, renderSize, crop, {}, {});
    };
    auto first = render(1);
    ASSERT_TRUE(first);
    EXPECT_GT(alphaAt(*first, 100, 100), 200);
    render(1);
    EXPECT_EQ(draws, 1);
    auto faded = render(0.5);
    EXPECT_EQ(draws, 1);
    EXPECT_NEAR(alphaAt(*faded, 100, 100), alphaAt(*first, 100, 100) / 2, 2);
    render(0.5, Rect { 0, 0, 0.5, 0.5 });
    EXPECT_EQ(draws, 2);
    // A frame with nothing visible empties the cache.
    EXPECT_FALSE(renderer.render({}, content, viewport, renderSize, std::nullopt, {}, {}));
    render(1);
    EXPECT_EQ(draws, 3);
    // Moving annotations are drawn every time and not kept.
    renderer.render({ { line, { .strokeProgress = 0.5 } } }, content, viewport, renderSize, std::nullopt, {}, {});
    renderer.render({ { line, { .strokeProgress = 0.5 } } }, content, viewport, renderSize, std::nullopt, {}, {});
    EXPECT_EQ(draws, 5);
}

TEST(VideoAnnotationRenderer, AnnotationsFollowTheZoomIntoTheBottomRightCorner)
{
    VideoAnnotationRenderer renderer;
    Annotation rectangle = timed(Annotation::Rectangle { { 0.7, 0.7 }, { 0.9, 0.9 } }, 0, 10);
    const QRectF viewport(0, 0, 200, 200);
    // Scale 2 with the camera centred at (0.75, 0.75).
    const ZoomTransform zoom { 2, 0.5, 0.5 };
    auto layer = renderer.render({ { rectangle, {} } }, content, viewport, renderSize, std::nullopt, zoom, {});
    ASSERT_TRUE(layer);
    // The view's left edge shows x = 100: the top edge at y 140 lies at 2 × 140 − 200 = 80, the right
    // edge at x 180 lies at 160.
    EXPECT_GT(alphaAt(*layer, 120, 80), 200);
    EXPECT_GT(alphaAt(*layer, 160, 120), 200);
    EXPECT_GT(alphaAt(*layer, 80, 120), 200);
    EXPECT_EQ(alphaAt(*layer, 120, 140), 0);
    EXPECT_EQ(alphaAt(*layer, 150, 140), 0);
    EXPECT_EQ(alphaAt(*layer, 50, 50), 0);
}

TEST(VideoAnnotationRenderer, HighlightsShareOneVeilThatFadesWithTheMostOpaque)
{
    VideoAnnotationRenderer renderer;
    const QRectF viewport(0, 0, 200, 200);
    Annotation first = timed(Annotation::Highlight { { 0.1, 0.1 }, { 0.3, 0.3 } }, 0, 10);
    Annotation second = timed(Annotation::Highlight { { 0.6, 0.6 }, { 0.8, 0.8 } }, 0, 10);
    const int veil = qRound(0.52 * 255);

    auto lone = renderer.render({ { first, { .opacity = 0.5 } } }, content, viewport, renderSize, std::nullopt, {}, {});
    ASSERT_TRUE(lone);
    EXPECT_NEAR(alphaAt(*lone, 100, 5), veil / 2, 2);
    EXPECT_EQ(alphaAt(*lone, 40, 40), 0);

    auto both = renderer.render({ { first, {} }, { second, { .opacity = 0.25 } } }, content, viewport, renderSize, std::nullopt, {}, {});
    ASSERT_TRUE(both);
    EXPECT_NEAR(alphaAt(*both, 100, 5), veil, 1);
    EXPECT_EQ(alphaAt(*both, 40, 40), 0);
    EXPECT_NEAR(alphaAt(*both, 140, 140), veil * 0.75, 2);
}

TEST(VideoAnnotationRenderer, LoupesNeedASourceAndLieBetweenVeilAndDrawings)
{
    VideoAnnotationRenderer renderer;
    const QRectF viewport(0, 0, 200, 200);
    Annotation loupe = timed(Annotation::Loupe { { 0.25, 0.25 }, { 0.75, 0.75 }, 2 }, 0, 10);
    EXPECT_FALSE(renderer.render({ { loupe, {} } }, content, viewport, renderSize, std::nullopt, {}, {}));
    int asked = 0;
    auto source = [&]() -> std::optional<PlacedImage> {
        ++asked;
        return gradientSource();
    };
    Annotation highlight = timed(Annotation::Highlight { { 0, 0 }, { 0.1, 0.1 } }, 0, 10);
    Annotation line = timed(Annotation::Line { { 0.5, 0.3 }, { 0.5, 0.7 } }, 0, 10);
    auto layer = renderer.render({ { highlight, {} }, { loupe, {} }, { line, {} } }, content, viewport, renderSize, std::nullopt, {}, source);
    ASSERT_TRUE(layer);
    EXPECT_EQ(asked, 1);
    QImage image = layer->toImage();
    // Inside the lens, 20 pixels right of its centre, the source shows 10 pixels right of it.
    EXPECT_NEAR(qRed(image.pixel(120, 120)), 110, 1.5);
    EXPECT_EQ(qAlpha(image.pixel(120, 120)), 255);
    // The line is drawn over the lens.
    QRgb onLine = image.pixel(100, 100);
    EXPECT_GT(qRed(onLine), 240);
    // Outside the lens the veil darkens the frame.
    EXPECT_NEAR(qAlpha(image.pixel(190, 10)), qRound(0.52 * 255), 1);

    // Drawings alone never ask for the source.
    renderer.render({ { line, {} } }, content, viewport, renderSize, std::nullopt, {}, source);
    EXPECT_EQ(asked, 1);
}

TEST(VideoAnnotationRenderer, SizesThatAreNotFiniteGiveNothing)
{
    VideoAnnotationRenderer renderer;
    Annotation line = timed(Annotation::Line { { 0.1, 0.5 }, { 0.9, 0.5 } }, 0, 10);
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(renderer.render({ { line, {} } }, content, QRectF(0, 0, 200, 200), QSizeF(infinity, 200), std::nullopt, {}, {}));
    EXPECT_FALSE(renderer.render({ { line, {} } }, QRectF(0, 0, infinity, 1), QRectF(0, 0, 200, 200), renderSize, std::nullopt, {}, {}));
    EXPECT_FALSE(renderer.render({ { line, {} } }, content, QRectF(0, 0, 200, std::nan("")), renderSize, std::nullopt, {}, {}));
    EXPECT_FALSE(renderer.render({ { line, {} } }, content, QRectF(0, 0, 200, 200), QSizeF(0, 200), std::nullopt, {}, {}));
}

TEST(VideoAnnotationRenderer, ShapesAndCropsThatAreNotFiniteDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const QRectF viewport(0, 0, 200, 200);
    struct Case {
        const char* name;
        std::vector<Annotation> annotations;
        std::optional<Rect> crop;
    };
    const Case cases[] = {
        { "a rounded rectangle", { timed(Annotation::RoundedRectangle { { 0.1, nan }, { 0.9, 0.5 } }, 0, 10, Entrance::automatic) }, std::nullopt },
        { "an ellipse", { timed(Annotation::Ellipse { { 0.1, 0.1 }, { infinity, 0.9 } }, 0, 10, Entrance::automatic) }, std::nullopt },
        { "an arrow", { timed(Annotation::Arrow { { nan, 0.1 }, { 0.9, 0.9 } }, 0, 10, Entrance::automatic) }, std::nullopt },
        { "a freehand stroke", { timed(Annotation::Freehand { { { 0.1, 0.1 }, { 0.5, -infinity }, { 0.9, 0.2 } } }, 0, 10) }, std::nullopt },
        { "a highlight", { timed(Annotation::Highlight { { nan, 0.1 }, { 0.9, 0.9 } }, 0, 10) }, std::nullopt },
        { "a loupe", { timed(Annotation::Loupe { { 0.1, 0.1 }, { 0.9, infinity }, 2 }, 0, 10) }, std::nullopt },
        { "a line under a crop that is not a number", { timed(Annotation::Line { { 0.1, 0.5 }, { 0.9, 0.5 } }, 0, 10) }, Rect { nan, 0, 0.5, 0.5 } },
        { "a line under an infinite crop", { timed(Annotation::Line { { 0.1, 0.5 }, { 0.9, 0.5 } }, 0, 10) }, Rect { 0, 0, infinity, 0.5 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Entering (partly grown) and at rest.
        for (double time : { 0.2, 5.0 }) {
            SCOPED_TRACE(time);
            auto visible = visibleAt(testCase.annotations, time);
            ASSERT_FALSE(visible.empty());
            VideoAnnotationRenderer renderer;
            auto source = [] { return std::optional<PlacedImage>(gradientSource()); };
            auto layer = renderer.render(visible, content, viewport, renderSize, testCase.crop, {}, source);
            if (layer) {
                EXPECT_FALSE(anyInk(layer->toImage()));
            }
        }
    }
}

}
