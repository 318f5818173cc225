#include "app/ui/editor/annotation-canvas/tests/BoxAndTextCanvas.h"

#include "app/editor/look/EditorCrop.h"
#include "app/ui/kit/Utilities/CursorStack.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasCursorTests {

using namespace kestrovane::test;
using Style = AnnotationCanvasCursorStyle;

std::string nameOf(Style style)
{
    switch (style) {
    case Style::arrow:
        return "arrow";
    case Style::crosshair:
        return "crosshair";
    case Style::iBeam:
        return "iBeam";
    case Style::openHand:
        return "openHand";
    case Style::closedHand:
        return "closedHand";
    }
    return "?";
}

// The cursor goes to a sink that writes down what it is asked.
struct CursorTest : BoxAndTextCanvas {
    std::vector<std::string> sunk;

    void open(MediaKind kind = MediaKind::screenshot, AnnotationCanvasRoutines routines = {})
    {
        if (!routines.cursorSink.push)
            routines.cursorSink = { [this](Style style) { sunk.push_back("push " + nameOf(style)); }, [this] { sunk.push_back("pop"); } };
        BoxAndTextCanvas::open({ .kind = kind, .routines = std::move(routines) });
    }
};

TEST_F(CursorTest, theStyleFollowsTheToolAndWhatLiesUnderThePointer)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::optional<DrawTool> tool;
        std::function<void(CursorTest&)> arrange;
        Point at;
        Style style;
    };
    const auto nothing = [](CursorTest&) {};
    const auto selectBox = [](CursorTest& test) { test.annotations().selectAnnotation(test.box.id, AnnotationSelectionOrigin::canvas); };
    const auto selectText = [](CursorTest& test) { test.annotations().selectAnnotation(test.text.id, AnnotationSelectionOrigin::canvas); };
    const auto drawCrop = [](CursorTest& test) { test.model().crop().cropRect().set(Rect { 0.2, 0.2, 0.6, 0.6 }); };
    // The region lies at (60, 40) to (120, 80).
    const auto addRegion = [](CursorTest& test) { test.annotations().addMosaicRegion({ 0.2, 0.2, 0.2, 0.2 }); };
    const auto selectRegion = [addRegion](CursorTest& test) {
        addRegion(test);
        test.canvas->state().selectedMosaicIndex = 0;
    };
    const Point empty { 100, 180 };
    const Point onBox { 150, 130 };
    const Point boxCorner { 270, 160 };
    const Point onText { 36, 26 };
    const MediaKind still = MediaKind::screenshot;
    const std::vector<Case> cases {
        { "no tool over empty canvas", still, std::nullopt, nothing, empty, Style::arrow },
        { "select over empty canvas", still, DrawTool::select, nothing, empty, Style::arrow },
        { "text over empty canvas", still, DrawTool::text, nothing, empty, Style::iBeam },
        { "a shape over empty canvas", still, DrawTool::rectangle, nothing, empty, Style::crosshair },
        { "number over empty canvas", still, DrawTool::number, nothing, empty, Style::crosshair },
        { "freehand over empty canvas", still, DrawTool::freehand, nothing, empty, Style::crosshair },
        { "a shape over the box", still, DrawTool::arrow, nothing, onBox, Style::openHand },
        { "select over an unselected text", still, DrawTool::select, nothing, onText, Style::openHand },
        { "select over the selected text", still, DrawTool::select, selectText, onText, Style::iBeam },
        { "freehand over the box", still, DrawTool::freehand, nothing, onBox, Style::crosshair },
        { "a handle of the selection", still, DrawTool::select, selectBox, boxCorner, Style::crosshair },
        { "a handle of the selection with freehand", still, DrawTool::freehand, selectBox, boxCorner, Style::crosshair },
        { "a handle of the selection not shown now", MediaKind::video, DrawTool::select,
            [selectBox](CursorTest& test) {
                selectBox(test);
                test.model().playback().seek(20);
                test.editor->advance(0);
            },
            boxCorner, Style::arrow },
        { "a move under way", still, DrawTool::select, [](CursorTest& test) { test.canvas->state().movingId = test.box.id; }, empty, Style::closedHand },
        { "a resize under way", still, DrawTool::text, [](CursorTest& test) { test.canvas->state().resizeHandle = AnnotationResizeHandle::rectBR; }, empty,
            Style::closedHand },
        { "text recognition", still, DrawTool::ocrText, nothing, onBox, Style::iBeam },
        { "crop without a rectangle", still, DrawTool::crop, nothing, Point { 150, 100 }, Style::crosshair },
        { "crop deep inside", still, DrawTool::crop, drawCrop, Point { 150, 100 }, Style::openHand },
        { "crop exactly the grab distance inside", still, DrawTool::crop, drawCrop, Point { 74, 100 }, Style::openHand },
        { "crop just inside the grab distance", still, DrawTool::crop, drawCrop, Point { 73.9, 100 }, Style::crosshair },
        { "crop just outside the edge", still, DrawTool::crop, drawCrop, Point { 46.1, 100 }, Style::crosshair },
        { "crop near a corner outside", still, DrawTool::crop, drawCrop, Point { 52, 33 }, Style::crosshair },
        { "crop far outside", still, DrawTool::crop, drawCrop, Point { 20, 100 }, Style::crosshair },
        { "crop over an annotation", still, DrawTool::crop, drawCrop, onBox, Style::openHand },
        { "mosaic over a handle of the selected region", still, DrawTool::mosaic, selectRegion, Point { 62, 42 }, Style::crosshair },
        { "mosaic over a region", still, DrawTool::mosaic, addRegion, Point { 90, 60 }, Style::openHand },
        { "mosaic over a corner of an unselected region", still, DrawTool::mosaic, addRegion, Point { 58, 38 }, Style::crosshair },
        { "mosaic elsewhere", still, DrawTool::mosaic, selectRegion, onBox, Style::crosshair },
        { "mosaic with a stale region index", still, DrawTool::mosaic,
            [addRegion](CursorTest& test) {
                addRegion(test);
                test.canvas->state().selectedMosaicIndex = 5;
            },
            Point { 90, 60 }, Style::openHand },
        { "a video's mosaic tool over a mosaic", MediaKind::video, DrawTool::mosaic,
            [](CursorTest& test) { test.annotations().addDrawnAnnotation(mosaicAnnotation()); }, Point { 100, 80 }, Style::openHand },
        { "a video's mosaic tool over the box, which it does not pick", MediaKind::video, DrawTool::mosaic, nothing, onBox, Style::crosshair },
        { "a video's mosaic tool over empty canvas", MediaKind::video, DrawTool::mosaic, nothing, empty, Style::crosshair },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open(item.kind);
        model().activeDrawTool.set(item.tool);
        item.arrange(*this);
        EXPECT_EQ(nameOf(canvas->cursorStyle(item.at)), nameOf(item.style));
    }
}

// The canvas holds at most one cursor: the same style again pushes nothing, a change pops first, and
// leaving pops once however often it is told.
TEST_F(CursorTest, theCanvasHoldsOneCursorAtATime)
{
    open();
    model().activeDrawTool.set(DrawTool::select);
    canvas->hover(Point { 100, 180 });
    canvas->hover(Point { 110, 170 });
    canvas->hover(Point { 150, 130 });
    canvas->hover(Point { 150, 120 });
    EXPECT_EQ(sunk, (std::vector<std::string> { "push arrow", "pop", "push openHand" }));
    EXPECT_EQ(canvas->state().pushedCursorStyle, Style::openHand);

    sunk.clear();
    canvas->hover(std::nullopt);
    canvas->clearPushedCursor();
    EXPECT_EQ(sunk, (std::vector<std::string> { "pop" }));
    EXPECT_FALSE(canvas->state().pushedCursor);
    EXPECT_FALSE(canvas->state().pushedCursorStyle);

    sunk.clear();
    canvas->updateCursor({ 100, 180 });
    delete canvas;
    canvas = nullptr;
    EXPECT_EQ(sunk, (std::vector<std::string> { "push arrow", "pop" })) << "a canvas that goes gives its cursor back";
}

// On the kit's stack the canvas's one entry is its own, and goes with the canvas even when the pointer
// never left.
TEST_F(CursorTest, theKitsStackShowsTheCanvasCursorUntilTheCanvasGoes)
{
    CursorStack stack;
    const CursorStack::Token below = stack.push(QCursor(Qt::WaitCursor));
    AnnotationCanvasRoutines routines;
    routines.cursorSink = AnnotationCanvasCursorSink::cursorStack(stack);
    open(MediaKind::screenshot, routines);
    model().activeDrawTool.set(DrawTool::text);
    canvas->hover(Point { 100, 180 });
    EXPECT_EQ(stack.depth(), 2u);
    EXPECT_EQ(stack.topShape(), Qt::IBeamCursor);
    canvas->hover(Point { 150, 130 });
    EXPECT_EQ(stack.depth(), 2u);
    EXPECT_EQ(stack.topShape(), Qt::OpenHandCursor);
    delete canvas;
    canvas = nullptr;
    EXPECT_EQ(stack.depth(), 1u);
    EXPECT_EQ(stack.topShape(), Qt::WaitCursor);
    stack.pop(below);
}

}
