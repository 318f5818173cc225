#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kestrovane::annotationCanvasGhostsTests {

using namespace kestrovane::test;

// The content is the whole 400 × 300 canvas: a normalised point is that share of it.
struct GhostsTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    std::unique_ptr<VideoEditor> editor;
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    void open(std::vector<Annotation> annotations, MediaKind kind = MediaKind::video,
        AnnotationCanvasLayerMode mode = AnnotationCanvasLayerMode::editingOverlay)
    {
        editor = std::make_unique<VideoEditor>(std::move(annotations), std::vector<Clip> { clipOver(0, 60) }, kind);
        AnnotationCanvasInputs inputs;
        inputs.contentSize = { 400, 300 };
        inputs.canvasSize = { 400, 300 };
        inputs.contentOrigin = Point { 0, 0 };
        inputs.layerMode = mode;
        canvas = new AnnotationCanvasView(editor->editor, inputs, &window);
        canvas->setGeometry(0, 0, 400, 300);
    }

    EditorAnnotations& annotations() const { return (*editor)->annotations(); }

    void selectAt(const Annotation& annotation, double time)
    {
        annotations().selectAnnotation(annotation.id, AnnotationSelectionOrigin::canvas);
        (*editor)->playback().currentTime().set(time);
    }

    QImage ghosts() const
    {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas->drawGhosts(painter, canvas->annotationGeometry());
        return image;
    }
};

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// The strongest alpha along a horizontal run, so a dash's gap cannot hide the line.
int strongestAlong(const QImage& image, int fromX, int toX, int y)
{
    int strongest = 0;
    for (int x = fromX; x <= toX; ++x)
        strongest = std::max(strongest, alphaAt(image, x, y));
    return strongest;
}

int strongestIn(const QImage& image, const QRect& area)
{
    int strongest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        strongest = std::max(strongest, strongestAlong(image, area.left(), area.right(), y));
    return strongest;
}

Annotation shownEarly(Annotation annotation) { return shownDuring(std::move(annotation), 0, 30, { clipOver(0, 60) }); }

TEST_F(GhostsTest, aSelectionOutsideItsRangeGetsAFadedCopyAndAFullStrengthOutline)
{
    // Its box is (100, 75) to (300, 225); W = 0.01 × 300 = 3, so the outline lies 9 points outside.
    Annotation rectangle = shownEarly(annotationOfKind(Annotation::Rectangle { { 0.25, 0.25 }, { 0.75, 0.75 } }));
    open({ rectangle });
    selectAt(rectangle, 10);
    EXPECT_TRUE(annotations().videoAnnotationGhosts().empty());
    EXPECT_EQ(strongestIn(ghosts(), QRect(0, 0, 400, 300)), 0);

    selectAt(rectangle, 40);
    const QImage image = ghosts();
    // The stroke on the box's top edge, at the ghost's 0.35.
    EXPECT_NEAR(alphaAt(image, 200, 75), 0.35 * 255, 3);
    EXPECT_GT(qRed(image.pixel(200, 75)), 80);
    EXPECT_EQ(qGreen(image.pixel(200, 75)), 0);
    // The outline 9 points above it, a 1-point line across two pixel rows: the label colour's 0.78,
    // not faded (faded, the two rows would hold under 0.35 of it).
    const int top = strongestAlong(image, 150, 250, 65) + strongestAlong(image, 150, 250, 66);
    EXPECT_NEAR(top, 0.78 * 255, 12);
    EXPECT_EQ(strongestAlong(image, 150, 250, 62), 0);
    EXPECT_EQ(alphaAt(image, 200, 150), 0);
}

TEST_F(GhostsTest, theFadedCopyIsCompositedOnceSoItsOverlapsAreNoDarker)
{
    // A text on its pill: the glyphs lie over the pill and its shadow.
    Annotation text = shownEarly(textAnnotation("WWW"));
    std::get<Annotation::Text>(text.kind).fontSize = 0.1;
    open({ text });
    selectAt(text, 40);
    const QImage image = ghosts();
    const auto layout = AnnotationCanvasHitTesting::textLayout(std::get<Annotation::Text>(text.kind), 30);
    const QRect box = AnnotationCanvasHitTesting::textBox(*layout, { 120, 90 }, true).toAlignedRect();
    const int strongest = strongestIn(image, box.adjusted(2, 2, -2, -2));
    EXPECT_GT(strongest, 0.3 * 255);
    EXPECT_LE(strongest, 0.35 * 255 + 2);
}

TEST_F(GhostsTest, effectsGetTheOutlineAloneAndALoupeAnEllipse)
{
    Annotation highlight = shownEarly(annotationOfKind(Annotation::Highlight { { 0.25, 0.25 }, { 0.75, 0.75 } }));
    Annotation loupe = shownEarly(annotationOfKind(Annotation::Loupe { { 0.25, 0.25 }, { 0.75, 0.75 }, 2 }));
    open({ highlight, loupe });

    selectAt(highlight, 40);
    QImage image = ghosts();
    // Exactly on the bounds, nothing inside.
    EXPECT_NEAR(strongestAlong(image, 150, 250, 74) + strongestAlong(image, 150, 250, 75), 0.78 * 255, 12);
    EXPECT_EQ(strongestAlong(image, 150, 250, 72), 0);
    EXPECT_EQ(strongestIn(image, QRect(103, 78, 194, 144)), 0);

    selectAt(loupe, 40);
    image = ghosts();
    // The ellipse's top and left, not the bounds' corner.
    EXPECT_GT(strongestAlong(image, 195, 205, 74) + strongestAlong(image, 195, 205, 75), 150);
    EXPECT_GT(strongestIn(image, QRect(99, 145, 2, 10)), 80);
    EXPECT_EQ(strongestIn(image, QRect(100, 75, 12, 12)), 0);
    EXPECT_EQ(alphaAt(image, 200, 150), 0);
}

TEST_F(GhostsTest, ghostOutlinesByKind)
{
    struct Case {
        const char* name;
        Annotation annotation;
        std::optional<QRectF> bounds;
    };
    // W = 2 on a content 200 high.
    const auto weighted = [](Annotation annotation) {
        annotation.lineWidth = 0.01;
        return annotation;
    };
    const std::vector<Case> cases = {
        { "arrow: 4 W + 6", weighted(annotationOfKind(Annotation::Arrow { { 0.2, 0.2 }, { 0.6, 0.4 } })), QRectF(80 - 14, 40 - 14, 160 + 28, 40 + 28) },
        { "rectangle: W + 6", weighted(annotationOfKind(Annotation::Rectangle { { 0.6, 0.4 }, { 0.2, 0.2 } })), QRectF(80 - 8, 40 - 8, 160 + 16, 40 + 16) },
        { "mosaic: its bounds", weighted(annotationOfKind(Annotation::Mosaic { { 0.2, 0.2 }, { 0.6, 0.4 } })), QRectF(80, 40, 160, 40) },
        { "freehand: its points' box, W + 6", weighted(annotationOfKind(Annotation::Freehand { { { 0.6, 0.2 }, { 0.2, 0.4 }, { 0.4, 0.3 } } })),
            QRectF(80 - 8, 40 - 8, 160 + 16, 40 + 16) },
        { "freehand without points", annotationOfKind(Annotation::Freehand {}), std::nullopt },
    };
    const AnnotationCanvasGeometry geometry { { 0, 0, 400, 200 }, 1 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outline = AnnotationCanvasView::ghostOutline(c.annotation, geometry);
        ASSERT_EQ(outline.has_value(), c.bounds.has_value());
        if (outline) {
            EXPECT_EQ(outline->boundingRect(), *c.bounds);
        }
    }
    // A number's is a circle 6 points outside its badge.
    const auto number = AnnotationCanvasView::ghostOutline(annotationOfKind(Annotation::Number { .value = 2, .position = { 0.5, 0.5 }, .size = 0.01 }), geometry);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->boundingRect(), QRectF(200 - 16, 100 - 16, 32, 32));
    EXPECT_FALSE(number->contains(QPointF(200 - 15, 100 - 15)));
}

TEST_F(GhostsTest, theClickPreviewGhostLastInTheListDrawsOverTheSelection)
{
    // The rectangle's top edge and the previewed arrow run along y = 75.
    Annotation rectangle = shownEarly(annotationOfKind(Annotation::Rectangle { { 0.25, 0.25 }, { 0.75, 0.75 } }));
    Annotation arrow = annotationOfKind(Annotation::Arrow { { 0.3, 0.25 }, { 0.7, 0.25 } });
    arrow.color = { 0, 1, 0, 1 };
    open({ rectangle });
    selectAt(rectangle, 40);
    annotations().videoAnnotationClickPreview().set(VideoAnnotationClickPreview { .markerID = 1, .restoreTime = 40, .arrow = arrow });
    const auto ghosts = annotations().videoAnnotationGhosts();
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts.back().annotation.id, arrow.id);
    const QRgb crossing = this->ghosts().pixel(200, 75);
    // Green at 0.4 over red at 0.35: the green is the stronger (the other way round red would be).
    EXPECT_NEAR(qGreen(crossing), 0.4 * 255, 4);
    EXPECT_NEAR(qRed(crossing), 0.35 * 0.6 * 255, 4);
}

TEST_F(GhostsTest, aStillImageHasNoGhosts)
{
    Annotation rectangle = annotationOfKind(Annotation::Rectangle { { 0.25, 0.25 }, { 0.75, 0.75 } });
    open({ rectangle }, MediaKind::screenshot);
    selectAt(rectangle, 40);
    EXPECT_EQ(strongestIn(ghosts(), QRect(0, 0, 400, 300)), 0);
}

struct LiveLoupeTest : GhostsTest {
    int writes = 0;
    Connection counting;

    void openCounting(MediaKind kind, AnnotationCanvasLayerMode mode = AnnotationCanvasLayerMode::editingOverlay)
    {
        open({}, kind, mode);
        (*editor)->activeDrawTool.set(DrawTool::loupe);
        counting = annotations().videoLoupeDragPreview().changes().connect([this](const auto&) { ++writes; });
    }

    void dragTo(std::optional<Point> at)
    {
        if (!at)
            canvas->state().dragStart.reset();
        else if (!canvas->state().dragStart)
            canvas->state().dragStart = Point { 100, 100 };
        canvas->setDragCurrent(at);
    }
};

TEST_F(LiveLoupeTest, theConstrainedLoupeIsPublishedOnlyWhenItChanges)
{
    openCounting(MediaKind::video);
    dragTo(Point { 160, 120 });
    ASSERT_EQ(writes, 1);
    const std::optional<Annotation>& published = *annotations().videoLoupeDragPreview();
    ASSERT_TRUE(published);
    const auto& loupe = std::get<Annotation::Loupe>(published->kind);
    // Held square: 60 points each way.
    EXPECT_NEAR((loupe.end.x - loupe.start.x) * 400, 60, 1e-9);
    EXPECT_NEAR((loupe.end.y - loupe.start.y) * 300, 60, 1e-9);

    // The shorter side moves: the same loupe, nothing written.
    dragTo(Point { 160, 130 });
    EXPECT_EQ(writes, 1);
    dragTo(Point { 170, 130 });
    EXPECT_EQ(writes, 2);
    // The release writes the empty preview once.
    dragTo(std::nullopt);
    EXPECT_EQ(writes, 3);
    EXPECT_FALSE(*annotations().videoLoupeDragPreview());
    canvas->setDragCurrent(Point { 10, 10 });
    canvas->setDragCurrent(std::nullopt);
    EXPECT_EQ(writes, 3);

    // Another tool's drag takes nothing there.
    (*editor)->activeDrawTool.set(DrawTool::rectangle);
    dragTo(Point { 160, 120 });
    EXPECT_EQ(writes, 3);
}

TEST_F(LiveLoupeTest, aStillImageOrACommittedCanvasNeverWritesIt)
{
    for (const auto& [kind, mode] : { std::pair { MediaKind::screenshot, AnnotationCanvasLayerMode::editingOverlay },
             std::pair { MediaKind::video, AnnotationCanvasLayerMode::committedAnnotations } }) {
        SCOPED_TRACE(static_cast<int>(mode));
        writes = 0;
        openCounting(kind, mode);
        annotations().videoLoupeDragPreview().set(annotationOfKind(Annotation::Loupe { { 0.1, 0.1 }, { 0.2, 0.2 }, 2 }));
        writes = 0;
        dragTo(Point { 160, 120 });
        dragTo(std::nullopt);
        EXPECT_EQ(writes, 0);
        delete canvas;
    }
}

}
