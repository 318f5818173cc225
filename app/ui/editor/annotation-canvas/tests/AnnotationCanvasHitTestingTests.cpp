#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include "app/render/annotations/AnnotationTextLayout.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasHitTestingTests {

using namespace AnnotationCanvasHitTesting;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// One normalised unit is 1000 content points, so a point reads as content points ÷ 1000.
constexpr Size contentSize { 1000, 1000 };

Point at(double x, double y) { return { x / 1000, y / 1000 }; }

Annotation annotation(Annotation::Kind kind, double lineWidthPoints = 1)
{
    return { .id = Uuid::random(), .kind = std::move(kind), .color = { 1, 0, 0, 1 }, .lineWidth = lineWidthPoints / 1000 };
}

struct HitTestingTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QGuiApplication application { argc, argv };
};

TEST(AnnotationCanvasHitTesting, distancesToSegmentsAndEllipses)
{
    EXPECT_DOUBLE_EQ(distToSegment({ 5, 3 }, { 0, 0 }, { 10, 0 }), 3);
    EXPECT_DOUBLE_EQ(distToSegment({ -3, 4 }, { 0, 0 }, { 10, 0 }), 5);
    EXPECT_DOUBLE_EQ(distToSegment({ 13, 4 }, { 0, 0 }, { 10, 0 }), 5);
    EXPECT_DOUBLE_EQ(distToSegment({ 3, 4 }, { 0, 0 }, { 0, 0 }), 5);
    const QRectF box(0, 0, 20, 10);
    EXPECT_TRUE(ellipseContains({ 20, 5 }, box)) << "the boundary is inside";
    EXPECT_TRUE(ellipseContains({ 10, 0 }, box));
    EXPECT_FALSE(ellipseContains({ 19, 1 }, box));
    EXPECT_FALSE(ellipseContains({ 0, 0 }, QRectF(0, 0, 0, 10)));
}

TEST_F(HitTestingTest, eachKindIsHitWithinItsBand)
{
    struct Case {
        std::string name;
        Annotation annotation;
        QPointF point;
        bool hits;
    };
    const Annotation rectangle = annotation(Annotation::Rectangle { at(300, 300), at(100, 100) });
    const Annotation arrow = annotation(Annotation::Arrow { at(100, 100), at(500, 100) }, 4);
    const Annotation text = annotation(Annotation::Text { "Hi", at(400, 400), 0.001 });
    const auto textLayoutBox = [&](bool background) {
        const auto& kind = std::get<Annotation::Text>(text.kind);
        return AnnotationCanvasHitTesting::textBox(*textLayout(kind, 8), { 400, 400 }, background);
    };
    const QRectF pill = textLayoutBox(true);
    const Annotation number = annotation(Annotation::Number { 3, at(600, 600), 0.001 });
    const std::vector<Case> cases = {
        { "rectangle, 9 outside its edge", rectangle, { 91, 200 }, true },
        { "rectangle, 11 outside its edge", rectangle, { 89, 200 }, false },
        { "rectangle, 9 inside its edge", rectangle, { 109, 200 }, true },
        { "rectangle, 11 inside its edge", rectangle, { 111, 200 }, false },
        { "rectangle, its centre", rectangle, { 200, 200 }, false },
        { "a small rectangle, its centre", annotation(Annotation::Rectangle { at(100, 100), at(120, 300) }), { 110, 200 }, true },
        { "rounded rectangle, on its side", annotation(Annotation::RoundedRectangle { at(100, 100), at(300, 300) }), { 95, 200 }, true },
        { "rounded rectangle, its centre", annotation(Annotation::RoundedRectangle { at(100, 100), at(300, 300) }), { 200, 200 }, false },
        { "rounded rectangle, past its rounded corner", annotation(Annotation::RoundedRectangle { at(100, 100), at(300, 300) }), { 92, 92 }, false },
        { "ellipse, 9 outside", annotation(Annotation::Ellipse { at(100, 100), at(300, 300) }), { 91, 200 }, true },
        { "ellipse, its centre", annotation(Annotation::Ellipse { at(100, 100), at(300, 300) }), { 200, 200 }, false },
        { "ellipse, the box's corner", annotation(Annotation::Ellipse { at(100, 100), at(300, 300) }), { 100, 100 }, false },
        { "highlight, its centre", annotation(Annotation::Highlight { at(100, 100), at(300, 300) }), { 200, 200 }, true },
        { "loupe, its centre", annotation(Annotation::Loupe { at(100, 100), at(300, 300), 2 }), { 200, 200 }, true },
        { "loupe, the box's corner", annotation(Annotation::Loupe { at(100, 100), at(300, 300), 2 }), { 100, 100 }, false },
        { "arrow, its tail within 10", arrow, { 100, 109.9 }, true },
        { "arrow, its tail beyond 10", arrow, { 100, 110.1 }, false },
        { "arrow, its head within 30", arrow, { 500, 129.9 }, true },
        { "arrow, its head beyond 30", arrow, { 500, 130.1 }, false },
        { "a wide line within 14", annotation(Annotation::Line { at(100, 100), at(500, 100) }, 20), { 300, 113.9 }, true },
        { "a wide line beyond 14", annotation(Annotation::Line { at(100, 100), at(500, 100) }, 20), { 300, 114.1 }, false },
        { "a thin line within 10", annotation(Annotation::Line { at(100, 100), at(500, 100) }), { 300, 109.9 }, true },
        { "a one-point stroke", annotation(Annotation::Freehand { { at(100, 100) } }), { 100, 100 }, false },
        { "a two-point stroke within 10", annotation(Annotation::Freehand { { at(100, 100), at(200, 100) } }, 40), { 150, 109.9 }, true },
        { "a two-point stroke beyond 10, however wide", annotation(Annotation::Freehand { { at(100, 100), at(200, 100) } }, 40), { 150, 110.1 }, false },
        { "mosaic, its minimum edge", annotation(Annotation::Mosaic { at(100, 100), at(300, 300) }), { 100, 100 }, true },
        { "mosaic, its maximum edge", annotation(Annotation::Mosaic { at(100, 100), at(300, 300) }), { 300, 200 }, false },
        { "mosaic, just outside", annotation(Annotation::Mosaic { at(100, 100), at(300, 300) }), { 99.9, 200 }, false },
        { "text, 16 beyond its pill", text, { pill.right() + 15.9, pill.center().y() }, true },
        { "text, past 16 beyond its pill", text, { pill.right() + 16.1, pill.center().y() }, false },
        { "number, its badge of 20 grown by 16", number, { 600 + 10 + 15.9, 600 }, true },
        { "number, past it", number, { 600 + 10 + 16.1, 600 }, false },
        { "a rectangle with a point that is not finite", annotation(Annotation::Rectangle { { notANumber, 0.1 }, at(300, 300) }), { 91, 200 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hitTest(c.annotation, c.point, contentSize), c.hits);
    }
    // Without a pill the box is the line box, moved down to the glyphs.
    EXPECT_EQ(textLayoutBox(false).x(), 400);
    EXPECT_GE(textLayoutBox(false).y(), 400);
}

TEST_F(HitTestingTest, theLatestAnnotationWinsAndTheMosaicToolSeesOnlyMosaics)
{
    const Annotation mosaic = annotation(Annotation::Mosaic { at(100, 100), at(300, 300) });
    const Annotation below = annotation(Annotation::Highlight { at(100, 100), at(300, 300) });
    const Annotation rectangle = annotation(Annotation::Rectangle { at(150, 150), at(250, 250) });
    const AnnotationCanvasGeometry geometry { { 50, 20, 1000, 1000 }, 1 };
    const std::vector<Annotation> annotations { mosaic, below, rectangle };
    // On the rectangle's outline, inside the mosaic and the highlight.
    const Point outline { 50 + 150, 20 + 200 };
    EXPECT_EQ(firstHit(annotations, DrawTool::select, geometry, contentSize, outline)->id, rectangle.id);
    EXPECT_EQ(firstHit(annotations, DrawTool::mosaic, geometry, contentSize, outline)->id, mosaic.id);
    EXPECT_EQ(firstHit(annotations, std::nullopt, geometry, contentSize, { 50 + 200, 20 + 200 })->id, below.id);
    EXPECT_FALSE(firstHit(annotations, std::nullopt, geometry, contentSize, { 50 + 600, 20 + 600 }));
    EXPECT_FALSE(firstHit({ rectangle }, DrawTool::mosaic, geometry, contentSize, outline));
}

TEST_F(HitTestingTest, handlesAreFoundByKindWithinTheirRadiiInContentPoints)
{
    struct Case {
        std::string name;
        Annotation annotation;
        double renderScale;
        // Canvas point, the content lying at the origin.
        Point point;
        std::optional<AnnotationResizeHandle> handle;
    };
    const Annotation box = annotation(Annotation::Rectangle { at(300, 300), at(100, 100) });
    const auto loupe = [](double magnification, double side = 200) {
        return annotation(Annotation::Loupe { at(100, 100), at(100 + side, 100 + side), magnification });
    };
    const Annotation number = annotation(Annotation::Number { 7, at(500, 500), 0.001 });
    const std::vector<Case> cases = {
        { "top-left within 14", box, 1, { 109, 110 }, AnnotationResizeHandle::rectTL },
        { "top-left at 14", box, 1, { 114, 100 }, std::nullopt },
        { "top-right", box, 1, { 300, 90 }, AnnotationResizeHandle::rectTR },
        { "bottom-left", box, 1, { 100, 305 }, AnnotationResizeHandle::rectBL },
        { "bottom-right", box, 1, { 305, 305 }, AnnotationResizeHandle::rectBR },
        { "20 canvas points at render scale 2 are 10 content points", box, 2, { 200 + 20, 200 }, AnnotationResizeHandle::rectTL },
        { "30 canvas points at render scale 2 are 15", box, 2, { 200 + 30, 200 }, std::nullopt },
        { "an arrow's start", annotation(Annotation::Arrow { at(100, 100), at(400, 100) }), 1, { 105, 105 }, AnnotationResizeHandle::arrowStart },
        { "a line's end", annotation(Annotation::Line { at(100, 100), at(400, 100) }), 1, { 395, 95 }, AnnotationResizeHandle::arrowEnd },
        { "a freehand stroke has none", annotation(Annotation::Freehand { { at(100, 100), at(200, 200) } }), 1, { 100, 100 }, std::nullopt },
        { "magnification 1.5: on the top edge", loupe(1.5), 1, { 200, 100 }, AnnotationResizeHandle::loupeMagnification },
        { "magnification 3: a quarter down", loupe(3), 1, { 200, 150 }, AnnotationResizeHandle::loupeMagnification },
        { "magnification 3: not at the top edge", loupe(3), 1, { 200, 100 }, std::nullopt },
        { "magnification 6: at the centre", loupe(6), 1, { 200, 200 }, AnnotationResizeHandle::loupeMagnification },
        { "the magnification handle wins over the corners", loupe(1.5, 16), 1, { 104, 100 }, AnnotationResizeHandle::loupeMagnification },
        { "a loupe's corner", loupe(6), 1, { 300, 300 }, AnnotationResizeHandle::rectBR },
        // The badge of at least 20 grown by 6: its handle one point inside the lower right, (515, 515).
        { "the number's size handle within 20", number, 1, { 515 + 19, 515 }, AnnotationResizeHandle::textResize },
        { "the number's size handle at 20", number, 1, { 515 + 20, 515 }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnnotationCanvasGeometry geometry { { 0, 0, 1000 * c.renderScale, 1000 * c.renderScale }, c.renderScale };
        EXPECT_EQ(findResizeHandle(c.annotation, geometry, contentSize, c.point), c.handle);
    }
    EXPECT_DOUBLE_EQ(loupeHandleFraction(1.25), 0);
    EXPECT_DOUBLE_EQ(loupeHandleFraction(2), 0);
    EXPECT_DOUBLE_EQ(loupeHandleFraction(3), 0.5);
    EXPECT_DOUBLE_EQ(loupeHandleFraction(4), 1);
    EXPECT_DOUBLE_EQ(loupeHandleFraction(notANumber), 0);
}

TEST(AnnotationCanvasHitTesting, aDraggedCornerMovesAloneAndOnlyBoxesResize)
{
    const Annotation box = annotation(Annotation::Ellipse { { 0.6, 0.7 }, { 0.2, 0.3 } });
    struct Case {
        AnnotationResizeHandle handle;
        Point start;
        Point end;
    };
    for (const Case& c : {
             Case { AnnotationResizeHandle::rectTL, { 0.1, 0.15 }, { 0.6, 0.7 } },
             Case { AnnotationResizeHandle::rectTR, { 0.2, 0.15 }, { 0.1, 0.7 } },
             Case { AnnotationResizeHandle::rectBL, { 0.1, 0.3 }, { 0.6, 0.15 } },
             Case { AnnotationResizeHandle::rectBR, { 0.2, 0.3 }, { 0.1, 0.15 } },
         }) {
        SCOPED_TRACE(static_cast<int>(c.handle));
        const auto resized = resizedShapeAnnotation(box, c.handle, { 0.1, 0.15 });
        ASSERT_TRUE(resized);
        const auto& kind = std::get<Annotation::Ellipse>(resized->kind);
        EXPECT_EQ(kind.start, c.start);
        EXPECT_EQ(kind.end, c.end);
        EXPECT_EQ(resized->id, box.id);
    }
    const auto mosaic = resizedShapeAnnotation(annotation(Annotation::Mosaic { { 0.2, 0.2 }, { 0.4, 0.4 } }), AnnotationResizeHandle::rectBR, { 1.3, -0.2 });
    ASSERT_TRUE(mosaic);
    EXPECT_EQ(std::get<Annotation::Mosaic>(mosaic->kind).end, (Point { 1, 0 }));
    EXPECT_FALSE(resizedShapeAnnotation(annotation(Annotation::Highlight { { 0.2, 0.2 }, { 0.4, 0.4 } }), AnnotationResizeHandle::rectBR, { 0.5, 0.5 }));
    EXPECT_FALSE(resizedShapeAnnotation(annotation(Annotation::Loupe { { 0.2, 0.2 }, { 0.4, 0.4 }, 2 }), AnnotationResizeHandle::rectBR, { 0.5, 0.5 }));
    EXPECT_FALSE(resizedShapeAnnotation(box, AnnotationResizeHandle::arrowEnd, { 0.5, 0.5 }));
}

TEST(AnnotationCanvasHitTesting, aMoveShiftsOnlyTheGeometry)
{
    Annotation stroke = annotation(Annotation::Freehand { { { 0.1, 0.1 }, { 0.2, 0.3 }, { 0.9, 0.95 } } }, 3);
    stroke.videoTiming = VideoAnnotationTiming {};
    const Annotation moved = applyDelta(stroke, 0.25, -0.5);
    EXPECT_EQ(std::get<Annotation::Freehand>(moved.kind).points,
        (std::vector<Point> { { 0.1 + 0.25, 0.1 - 0.5 }, { 0.2 + 0.25, 0.3 - 0.5 }, { 0.9 + 0.25, 0.95 - 0.5 } }));
    Annotation unmoved = moved;
    unmoved.kind = stroke.kind;
    EXPECT_EQ(unmoved, stroke);

    const Annotation loupe = applyDelta(annotation(Annotation::Loupe { { 0.1, 0.1 }, { 0.2, 0.2 }, 3 }), 0.1, 0.1);
    EXPECT_EQ(std::get<Annotation::Loupe>(loupe.kind), (Annotation::Loupe { { 0.2, 0.2 }, { 0.30000000000000004, 0.30000000000000004 }, 3 }));
    EXPECT_EQ(std::get<Annotation::Text>(applyDelta(annotation(Annotation::Text { "a", { 0.5, 0.5 }, 0.1 }), 0.6, 0).kind).position, (Point { 1.1, 0.5 }));
}

TEST(AnnotationCanvasHitTesting, sizesFromAProjectAreBounded)
{
    struct Case {
        const char* name;
        double value;
        double text;
        double number;
        double stroke;
    };
    for (const Case& c : {
             Case { "tiny", 0.0001, 8, 9, 1 },
             Case { "ordinary", 0.05, 50, 50, 50 },
             Case { "huge: at most 4096", 100, 4096, 4096, 4096 },
             Case { "not finite", notANumber, 8, 9, 1 },
             Case { "infinite", std::numeric_limits<double>::infinity(), 8, 9, 1 },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(textFontSize(c.value, 1000), c.text);
        EXPECT_DOUBLE_EQ(numberFontSize(c.value, 1000), c.number);
        EXPECT_DOUBLE_EQ(strokeWidth(c.value, 1000), c.stroke);
    }
    // A short content caps at 16 of its heights.
    EXPECT_DOUBLE_EQ(textFontSize(100, 100), 1600);
}

}
