#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/CanvasOverEditor.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasLoupeMath.h"
#include "app/ui/editor/annotation-canvas/tests/PressCounter.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasGesturesTests {

using namespace kestrovane::test;

void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

struct GesturesTest : CanvasOverEditor {
    bool shift = false;

    void open(std::vector<Annotation> annotations, MediaKind kind = MediaKind::screenshot, std::optional<AnnotationCanvasCreationRegion> region = {})
    {
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        inputs.creationRegion = region;
        AnnotationCanvasRoutines routines;
        routines.isShiftDown = [this] { return shift; };
        openCanvas(std::move(annotations), kind, inputs, std::move(routines));
    }

    // One drag through the canvas's own handlers, reported at each point.
    void drag(Point from, const std::vector<Point>& through, bool end = true)
    {
        for (const Point& at : through)
            canvas->handleAnnotationDragChanged(CanvasDragValue::from(from, at));
        if (end)
            canvas->handleAnnotationDragEnded(CanvasDragValue::from(from, through.empty() ? from : through.back()));
    }
};

TEST_F(GesturesTest, aDragUnderTheTapThresholdIsATapAndAtItTheShapeGrowsFromThePress)
{
    open({ box });
    (*editor)->activeDrawTool.set(DrawTool::rectangle);
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    const Point press { 20, 20 };
    canvas->handleAnnotationDragChanged(CanvasDragValue::from(press, { 23.9, 20 }));
    EXPECT_FALSE(canvas->state().dragStart);
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id) << "nothing changes while it lasts";
    canvas->handleAnnotationDragEnded(CanvasDragValue::from(press, { 23.9, 20 }));
    EXPECT_FALSE(*annotations().selectedAnnotationId()) << "the release is a tap on empty canvas";
    EXPECT_EQ(stored().size(), 1u);

    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    canvas->handleAnnotationDragChanged(CanvasDragValue::from(press, { 24, 20 }));
    EXPECT_EQ(canvas->state().dragStart, press);
    EXPECT_FALSE(*annotations().selectedAnnotationId()) << "cleared as the creation starts";
    canvas->handleAnnotationDragChanged(CanvasDragValue::from(press, { 80, 60 }));
    canvas->handleAnnotationDragEnded(CanvasDragValue::from(press, { 80, 60 }));
    ASSERT_EQ(stored().size(), 2u);
    const auto& drawn = std::get<Annotation::Rectangle>(stored().back().kind);
    expectNear(drawn.start, normalised(20, 20));
    expectNear(drawn.end, normalised(80, 60));
    EXPECT_FALSE(canvas->state().dragStart);
}

TEST_F(GesturesTest, aDrawingToolPressedOnAnAnnotationMovesItInOneUndoStep)
{
    open({ box });
    (*editor)->activeDrawTool.set(DrawTool::rectangle);
    const Point press { 150, 130 };
    // Back within a point of the press, the move stays where it was.
    drag(press, { { 152, 130 }, { 180, 150 }, { 150.5, 130 } }, false);
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id) << "selected as its move begins";
    const auto& moving = std::get<Annotation::Rectangle>(stored().front().kind);
    expectNear(moving.start, normalised(180, 120));
    canvas->handleAnnotationDragEnded(CanvasDragValue::from(press, { 180, 150 }));
    ASSERT_EQ(stored().size(), 1u) << "nothing drawn";
    expectNear(std::get<Annotation::Rectangle>(stored().front().kind).end, normalised(300, 180));

    ASSERT_TRUE((*editor)->undoManager().canUndo());
    (*editor)->undoManager().undo();
    EXPECT_EQ(stored().front(), box);
    EXPECT_FALSE((*editor)->undoManager().canUndo()) << "one step, the live updates none";
}

TEST_F(GesturesTest, aHandleOfTheSelectedAnnotationWinsOverAnAnnotationAboveIt)
{
    const Annotation cover = annotationOfKind(Annotation::Highlight { normalised(0, 0), normalised(300, 200) });
    open({ box, cover });
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    const Point corner { 270, 160 };
    canvas->handleAnnotationDragChanged(CanvasDragValue::from(corner, { 271, 160 }));
    EXPECT_EQ(canvas->state().resizeHandle, AnnotationResizeHandle::rectBR) << "at once, without the tap threshold";
    canvas->handleAnnotationDragChanged(CanvasDragValue::from(corner, { 290, 180 }));
    canvas->handleSelectionOnlyDragEnded(CanvasDragValue::from(corner, { 290, 180 }));
    expectNear(std::get<Annotation::Rectangle>(stored().front().kind).end, normalised(290, 180));
    EXPECT_EQ(stored().back(), cover);
    (*editor)->undoManager().undo();
    EXPECT_EQ(stored().front(), box);

    // Without a selection the press moves the annotation on top.
    annotations().selectAnnotation(std::nullopt, std::nullopt);
    drag(corner, { { 290, 180 } });
    EXPECT_EQ(stored().front(), box);
    expectNear(std::get<Annotation::Highlight>(stored().back().kind).start, normalised(20, 20));
}

TEST_F(GesturesTest, theShiftConstraintsByTool)
{
    open({});
    struct Case {
        const char* name;
        DrawTool tool;
        bool shift;
        Point delta;
        Point end;
    };
    const double along = std::hypot(30, 10);
    const double diagonal = std::hypot(30, 12.5) / std::sqrt(2.0);
    for (const Case& c : {
             Case { "a rectangle with Shift squares on the shorter side", DrawTool::rectangle, true, { 30, 10 }, { 10, 10 } },
             Case { "an ellipse up and left", DrawTool::ellipse, true, { -30, -10 }, { -10, -10 } },
             Case { "a rectangle without Shift", DrawTool::rectangle, false, { 30, 10 }, { 30, 10 } },
             Case { "a loupe without Shift squares on the longer side", DrawTool::loupe, false, { 30, 10 }, { 30, 30 } },
             Case { "a loupe with Shift", DrawTool::loupe, true, { 30, -10 }, { 30, -30 } },
             Case { "a zero delta counts as positive", DrawTool::loupe, false, { 0, 10 }, { 10, 10 } },
             Case { "an arrow snaps to 0°, keeping its length", DrawTool::arrow, true, { 30, 10 }, { along, 0 } },
             Case { "a line just past 22.5° snaps to 45°", DrawTool::line, true, { 30, 12.5 }, { diagonal, diagonal } },
             Case { "an arrow without Shift", DrawTool::arrow, false, { 30, 10 }, { 30, 10 } },
             Case { "a highlight is never held", DrawTool::highlight, true, { 30, 10 }, { 30, 10 } },
         }) {
        SCOPED_TRACE(c.name);
        (*editor)->activeDrawTool.set(c.tool);
        shift = c.shift;
        const Point from { 100, 100 };
        const Point end = canvas->shiftConstrained(from, { from.x + c.delta.x, from.y + c.delta.y });
        EXPECT_NEAR(end.x - from.x, c.end.x, 1e-9);
        EXPECT_NEAR(end.y - from.y, c.end.y, 1e-9);
    }
}

TEST_F(GesturesTest, handlesResizeEachKindWithinItsLimits)
{
    const Annotation loupe = annotationOfKind(Annotation::Loupe { normalised(100, 50), normalised(160, 110), 2 });
    const Annotation text = annotationOfKind(Annotation::Text { "Note", normalised(20, 20), 0.05 });
    const Annotation number = annotationOfKind(Annotation::Number { 1, normalised(60, 150), 0.05 });
    const Annotation flat = annotationOfKind(Annotation::Loupe { normalised(200, 100), normalised(260, 100), 3 });
    open({ loupe, text, number, flat });
    struct Case {
        const char* name;
        Annotation annotation;
        AnnotationResizeHandle handle;
        Point to;
        std::function<void(const Annotation&)> check;
    };
    const auto loupeOf = [](const Annotation& annotation) { return std::get<Annotation::Loupe>(annotation.kind); };
    const std::vector<Case> cases = {
        { "a loupe's corner keeps it square", loupe, AnnotationResizeHandle::rectBR, { 200, 120 },
            [&](const Annotation& a) {
                expectNear(loupeOf(a).start, normalised(100, 50));
                expectNear(loupeOf(a).end, normalised(200, 150));
                EXPECT_EQ(loupeOf(a).magnification, 2);
            } },
        { "through the top-left corner", loupe, AnnotationResizeHandle::rectTL, { 150, 90 },
            [&](const Annotation& a) {
                expectNear(loupeOf(a).start, normalised(140, 90));
                expectNear(loupeOf(a).end, normalised(160, 110));
            } },
        { "magnification above the top edge", loupe, AnnotationResizeHandle::loupeMagnification, { 130, 20 }, [&](const Annotation& a) { EXPECT_EQ(loupeOf(a).magnification, 2); } },
        { "magnification halfway to the middle", loupe, AnnotationResizeHandle::loupeMagnification, { 130, 65 }, [&](const Annotation& a) { EXPECT_EQ(loupeOf(a).magnification, 3); } },
        { "magnification below the middle", loupe, AnnotationResizeHandle::loupeMagnification, { 130, 105 }, [&](const Annotation& a) { EXPECT_EQ(loupeOf(a).magnification, 4); } },
        { "a loupe of no height", flat, AnnotationResizeHandle::loupeMagnification, { 230, 150 }, [&](const Annotation& a) { EXPECT_EQ(loupeOf(a).magnification, 2); } },
        { "a text grows with the pointer", text, AnnotationResizeHandle::textResize, { 80, 20 + 30 },
            [&](const Annotation& a) { EXPECT_NEAR(std::get<Annotation::Text>(a.kind).fontSize, 30.0 / 200, 1e-9); } },
        { "a text not below 8 points of pointer or 0.02", text, AnnotationResizeHandle::textResize, { 80, 10 },
            [&](const Annotation& a) { EXPECT_NEAR(std::get<Annotation::Text>(a.kind).fontSize, std::max(0.02, 8.0 / 200), 1e-9); } },
        { "a number by its reach", number, AnnotationResizeHandle::textResize, { 60 + 31, 150 },
            [&](const Annotation& a) { EXPECT_NEAR(std::get<Annotation::Number>(a.kind).size, 62 / 1.55 / 200, 1e-9); } },
        { "a number not below a 20-point badge or 0.012", number, AnnotationResizeHandle::textResize, { 61, 150 },
            [&](const Annotation& a) { EXPECT_NEAR(std::get<Annotation::Number>(a.kind).size, std::max(0.012, 20 / 1.55 / 200), 1e-9); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->state().resizeHandle = c.handle;
        canvas->state().resizeOriginal = c.annotation;
        canvas->handleAnnotationDragChanged(CanvasDragValue::from({ 0, 0 }, c.to));
        const auto it = std::find_if(stored().begin(), stored().end(), [&](const Annotation& a) { return a.id == c.annotation.id; });
        ASSERT_NE(it, stored().end());
        c.check(*it);
        canvas->handleAnnotationDragEnded(CanvasDragValue::from({ 0, 0 }, c.to));
        (*editor)->undoManager().undo();
    }
    EXPECT_EQ(stored(), (std::vector<Annotation> { loupe, text, number, flat }));
}

TEST_F(GesturesTest, aMosaicOnVideoIsAddedClampedUnlessItIsThin)
{
    open({}, MediaKind::video);
    (*editor)->activeDrawTool.set(DrawTool::mosaic);
    drag({ 100, 100 }, { { 200, 100.5 } });
    EXPECT_TRUE(stored().empty()) << "a thin mosaic";
    drag({ 100, 100 }, { { 400, 150 } });
    ASSERT_EQ(stored().size(), 1u);
    const auto& mosaic = std::get<Annotation::Mosaic>(stored().front().kind);
    expectNear(mosaic.end, { 1, 0.75 });

    // Other kinds are added whatever their size.
    (*editor)->activeDrawTool.set(DrawTool::rectangle);
    drag({ 10, 10 }, { { 60, 10 } });
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(GesturesTest, numbersArePlacedOnEmptyCanvasInsideTheRegion)
{
    open({ box }, MediaKind::screenshot, AnnotationCanvasCreationRegion { { 0, 0, 100, 100 }, 0, DeviceFrameScreenCorners::all });
    (*editor)->activeDrawTool.set(DrawTool::number);
    drag({ 50, 50 }, {});
    ASSERT_EQ(stored().size(), 2u);
    expectNear(std::get<Annotation::Number>(stored().back().kind).position, normalised(50, 50));
    drag({ 200, 20 }, {});
    EXPECT_EQ(stored().size(), 2u) << "outside the region";
    annotations().selectAnnotation(std::nullopt, std::nullopt);
    drag({ 150, 130 }, {});
    EXPECT_EQ(stored().size(), 2u) << "on an annotation";
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id);

    // The shape tools start nothing outside the region.
    (*editor)->activeDrawTool.set(DrawTool::ellipse);
    drag({ 200, 20 }, { { 280, 60 } });
    EXPECT_EQ(stored().size(), 2u);
}

TEST_F(GesturesTest, aContentWithoutExtentWritesNothing)
{
    open({ box });
    AnnotationCanvasInputs empty = canvas->inputs();
    empty.contentSize = { 0, 0 };
    canvas->setInputs(empty);
    canvas->state().pendingMoveHit = box;
    drag({ 150, 130 }, { { 180, 150 } });
    EXPECT_EQ(stored().front(), box);
    EXPECT_FALSE((*editor)->undoManager().canUndo());
}

TEST_F(GesturesTest, freehandStrokesAreSampledFromThePressAndSmoothedAtTheEnd)
{
    open({ box });
    (*editor)->activeDrawTool.set(DrawTool::freehand);
    const Point press { 20, 20 };
    // The first change arrives far from the press; the stroke still begins at it.
    canvas->handleFreehandDragChanged(CanvasDragValue::from(press, { 60, 40 }));
    ASSERT_EQ(canvas->state().freehandRawPoints.size(), 2u);
    EXPECT_EQ(canvas->state().freehandRawPoints.front().point, QPointF(20.0 / 300, 20.0 / 200));
    // Half a content unit of the shorter side (200) is the least spacing: 0.0025.
    canvas->appendFreehandPointIfNeeded({ 60.0 / 300, 40.0 / 200 + 0.0024 }, 1);
    EXPECT_EQ(canvas->state().freehandRawPoints.size(), 2u);
    canvas->appendFreehandPointIfNeeded({ 60.0 / 300, 40.0 / 200 + 0.0026 }, 1);
    EXPECT_EQ(canvas->state().freehandRawPoints.size(), 3u);
    EXPECT_EQ(canvas->state().freehandPoints.size(), 3u);
    canvas->handleFreehandDragEnded(CanvasDragValue::from(press, { 100, 40 }));
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_GE(std::get<Annotation::Freehand>(stored().back().kind).points.size(), 2u);
    EXPECT_TRUE(canvas->state().freehandRawPoints.empty());

    // A click without movement adds nothing and selects what lies under it.
    annotations().selectAnnotation(std::nullopt, std::nullopt);
    canvas->handleFreehandDragChanged(CanvasDragValue::from({ 150, 130 }, { 150, 130 }));
    canvas->handleFreehandDragEnded(CanvasDragValue::from({ 150, 130 }, { 150, 130 }));
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id);
}

TEST_F(GesturesTest, aFreehandStrokePressedOutsideTheRegionAddsNothing)
{
    open({}, MediaKind::screenshot, AnnotationCanvasCreationRegion { { 0, 0, 100, 100 }, 0, DeviceFrameScreenCorners::all });
    (*editor)->activeDrawTool.set(DrawTool::freehand);
    for (const Point at : { Point { 60, 40 }, Point { 120, 120 }, Point { 200, 150 } })
        canvas->handleFreehandDragChanged(CanvasDragValue::from({ 150, 150 }, at));
    EXPECT_TRUE(canvas->state().freehandRawPoints.empty());
    canvas->handleFreehandDragEnded(CanvasDragValue::from({ 150, 150 }, { 200, 150 }));
    EXPECT_TRUE(stored().empty());
}

// A real drag on the canvas's input widget, as the pointer makes it.
TEST_F(GesturesTest, aPointerDragOnTheCanvasDrawsAnArrow)
{
    open({});
    (*editor)->activeDrawTool.set(DrawTool::arrow);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* input = window.findChild<QWidget*>("editorPreview_annotationCanvasInput");
    ASSERT_NE(input, nullptr);
    QTest::mousePress(input, Qt::LeftButton, {}, QPoint(30, 40));
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(input, QPoint(30 + 20 * step, 40 + 10 * step));
    QTest::mouseRelease(input, Qt::LeftButton, {}, QPoint(130, 90));
    ASSERT_EQ(stored().size(), 1u);
    const auto& arrow = std::get<Annotation::Arrow>(stored().front().kind);
    expectNear(arrow.start, normalised(30, 40));
    expectNear(arrow.end, normalised(130, 90));
    EXPECT_EQ(stored().front().color, annotations().annotationColor());
}

}
