#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/CanvasOverEditor.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasReactionsTests {

using namespace kestrovane::test;

// A real editor and canvas; the reactions to the tool and to edit requests run on the turn after the
// change, which `settle` gives them.
struct ReactionsTest : CanvasOverEditor {
    std::vector<std::string> cursorCalls;

    void open(std::vector<Annotation> annotations = {}, MediaKind kind = MediaKind::screenshot,
        AnnotationCanvasLayerMode mode = AnnotationCanvasLayerMode::combined)
    {
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        inputs.layerMode = mode;
        AnnotationCanvasRoutines routines;
        routines.updateCursor = [this](Point at) { cursorCalls.push_back("update " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y))); };
        openCanvas(std::move(annotations), kind, inputs, std::move(routines));
    }

    EditorCrop& crop() const { return model().crop(); }
    ScreenshotTextRecognition& recognition() const { return model().screenshot().textRecognition(); }
    void choose(std::optional<DrawTool> tool)
    {
        model().activeDrawTool.set(tool);
        editor->advance(0);
    }
};

TEST_F(ReactionsTest, theCropToolMakesAWholeImageCropAndAnyOtherToolDropsTheCropThenItsRatio)
{
    const Rect existing { 0.1, 0.2, 0.5, 0.4 };
    struct Case {
        std::string name;
        std::optional<Rect> cropBefore;
        std::optional<double> ratioBefore;
        std::optional<DrawTool> tool;
        std::optional<Rect> cropAfter;
        std::optional<double> ratioAfter;
    };
    const std::vector<Case> cases {
        { "crop without a rectangle", std::nullopt, std::nullopt, DrawTool::crop, Rect::unit(), std::nullopt },
        { "crop with one keeps it and its ratio", existing, 1.5, DrawTool::crop, existing, 1.5 },
        { "another tool drops both", existing, 1.5, DrawTool::arrow, std::nullopt, std::nullopt },
        { "another tool without a rectangle keeps the ratio", std::nullopt, 1.5, DrawTool::arrow, std::nullopt, 1.5 },
        { "putting the tool down drops both", existing, 1.5, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        choose(DrawTool::select);
        crop().cropRect().set(c.cropBefore);
        crop().cropAspectRatio().set(c.ratioBefore);
        choose(c.tool);
        EXPECT_EQ(*crop().cropRect(), c.cropAfter);
        EXPECT_EQ(*crop().cropAspectRatio(), c.ratioAfter);
    }

    // Chosen twice, crop keeps the rectangle the first choice made and the user changed.
    open();
    choose(DrawTool::crop);
    crop().cropRect().set(existing);
    choose(DrawTool::select);
    EXPECT_FALSE(crop().cropRect()->has_value());
    choose(DrawTool::crop);
    EXPECT_EQ(*crop().cropRect(), Rect::unit());
}

TEST_F(ReactionsTest, textRecognitionKeepsTheRecognisedSelectionAndDeselectsEverythingElse)
{
    struct Case {
        std::optional<DrawTool> tool;
        bool keepsRecognisedSelection;
    };
    for (const Case& c : std::vector<Case> { { DrawTool::ocrText, true }, { DrawTool::crop, false }, { DrawTool::arrow, false }, { std::nullopt, false } }) {
        SCOPED_TRACE(c.tool ? int(*c.tool) : -1);
        open({ box });
        choose(DrawTool::select);
        annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        annotations().mosaicRegions().set({ { 0.1, 0.1, 0.2, 0.2 } });
        canvas->state().selectedMosaicIndex = 0;
        const Uuid fragment = Uuid::random();
        recognition().recognizedTextSelectionRange().set(RecognizedTextSelectionRange { { 0, 0 }, { 0, 1 } });
        recognition().recognizedTextSelectedFragmentIDs().set({ fragment });
        choose(c.tool);
        EXPECT_FALSE(canvas->state().selectedMosaicIndex);
        EXPECT_EQ(recognition().recognizedTextSelectionRange()->has_value(), c.keepsRecognisedSelection);
        EXPECT_EQ(recognition().recognizedTextSelectedFragmentIDs()->contains(fragment), c.keepsRecognisedSelection);
        EXPECT_EQ(annotations().selectedAnnotationId()->has_value(), !c.keepsRecognisedSelection);
        // Readied, text recognition finds it cannot run here (no front end) and says so.
        EXPECT_EQ(model().project->textRecognitionAvailabilityHint == TextRecognitionAvailabilityHint::unavailable, c.keepsRecognisedSelection);
    }
}

// Text being typed is committed, as it is shown, before the tool or the export preset changes.
TEST_F(ReactionsTest, typedTextIsCommittedWhenTheToolOrTheExportPresetChanges)
{
    struct Case {
        std::string name;
        std::function<void(ReactionsTest&)> change;
    };
    const std::vector<Case> cases {
        { "another tool", [](ReactionsTest& test) { test.choose(DrawTool::arrow); } },
        { "another export preset", [](ReactionsTest& test) { test.model().look().exportPreset().set(ExportPreset::square1x1); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        choose(DrawTool::text);
        model().toolDefaults().textColor().set({ 0, 0.5, 1, 1 });
        canvas->handleTextToolTap({ 60, 40 });
        canvas->state().textContent = u"Typed";
        const QColor shown = canvas->activeTextColor();
        c.change(*this);
        EXPECT_FALSE(canvas->state().textPos) << "the session ended";
        ASSERT_EQ(stored().size(), 1u);
        EXPECT_EQ(std::get<Annotation::Text>(stored()[0].kind).content, "Typed");
        EXPECT_EQ(DS::Colors::toQColor(stored()[0].color.normalized()), shown);
    }
}

// A tool chosen by its letter in the middle of a move, a resize or a region drag puts the start value
// back without an undo step, and the rest of that gesture does nothing.
TEST_F(ReactionsTest, aToolChosenDuringAMoveOrResizePutsTheStartBackAndTheRestOfTheGestureIsIgnored)
{
    struct Case {
        std::string name;
        DrawTool tool;
        Point press;
    };
    const std::vector<Case> cases {
        { "a move", DrawTool::select, { 150, 130 } },
        { "a resize by the bottom right corner", DrawTool::select, { 270, 160 } },
        { "a mosaic region's move", DrawTool::mosaic, { 45, 30 } },
    };
    const std::vector<Rect> regions { { 0.1, 0.1, 0.2, 0.2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({ box });
        annotations().mosaicRegions().set(regions);
        choose(c.tool);
        if (c.tool == DrawTool::select)
            annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        const Project before = *model().project;
        for (const Point& at : { c.press, Point { c.press.x + 10, c.press.y + 5 }, Point { c.press.x + 20, c.press.y + 10 } })
            canvas->dragChanged(CanvasDragValue::from(c.press, at));
        ASSERT_TRUE(stored() != before.annotations || *annotations().mosaicRegions() != regions) << "the drag wrote its live value";

        model().activeDrawTool.set(DrawTool::rectangle);
        editor->advance(0);
        EXPECT_EQ(stored(), before.annotations);
        EXPECT_EQ(*annotations().mosaicRegions(), regions);
        EXPECT_FALSE(model().canUndo()) << "no step for a gesture that never ended";

        canvas->dragChanged(CanvasDragValue::from(c.press, { c.press.x + 40, c.press.y + 30 }));
        canvas->dragEnded(CanvasDragValue::from(c.press, { c.press.x + 40, c.press.y + 30 }));
        EXPECT_EQ(stored(), before.annotations) << "nothing moved, nothing drawn";
        EXPECT_EQ(*annotations().mosaicRegions(), regions);
        EXPECT_FALSE(model().canUndo());
        EXPECT_FALSE(canvas->state().isDragCancelledByEscape) << "the next gesture is a normal one";
    }
}

TEST_F(ReactionsTest, theDragAndInteractionStateIsResetForTheNewTool)
{
    open({ box });
    choose(DrawTool::rectangle);
    AnnotationCanvasState& state = canvas->state();
    state.dragStart = Point { 1, 1 };
    state.dragCurrent = Point { 2, 2 };
    state.freehandPoints = { { 0.1, 0.1 } };
    state.mosaicDragStart = Point { 3, 3 };
    state.mosaicDragMode = MosaicInteraction::creating;
    state.mosaicMoveOffset = { 0.1, 0.1 };
    state.textRecognitionDragStart = Point { 4, 4 };
    state.textRecognitionDragAnchorCaret = RecognizedTextCaretLocation { 0, 1 };
    state.cropDragMode = CropInteraction::moving;
    state.cropMoveOffset = { 5, 5 };
    state.pendingMoveHit = box;
    choose(DrawTool::ellipse);
    EXPECT_FALSE(state.dragStart);
    EXPECT_FALSE(state.dragCurrent);
    EXPECT_TRUE(state.freehandPoints.empty());
    EXPECT_FALSE(state.mosaicDragStart);
    EXPECT_EQ(state.mosaicDragMode, MosaicInteraction::none);
    EXPECT_EQ(state.mosaicMoveOffset, (Point {}));
    EXPECT_FALSE(state.textRecognitionDragStart);
    EXPECT_FALSE(state.textRecognitionDragAnchorCaret);
    EXPECT_EQ(state.cropDragMode, CropInteraction::none);
    EXPECT_EQ(state.cropMoveOffset, (Point { 5, 5 })) << "not the tool change's to reset";
    EXPECT_FALSE(state.pendingMoveHit);
    EXPECT_FALSE(state.isDragCancelledByEscape) << "no edit was running";
}

TEST_F(ReactionsTest, theCursorFollowsTheNewToolOnlyWithThePointerOverTheCanvas)
{
    open();
    choose(DrawTool::select);
    cursorCalls.clear();
    choose(DrawTool::arrow);
    EXPECT_TRUE(cursorCalls.empty());
    canvas->hover(Point { 40, 30 });
    cursorCalls.clear();
    choose(DrawTool::text);
    EXPECT_EQ(cursorCalls, std::vector<std::string> { "update 40,30" });
}

TEST_F(ReactionsTest, aCanvasThatOnlyShowsCommittedAnnotationsDoesNotReact)
{
    open({ box }, MediaKind::screenshot, AnnotationCanvasLayerMode::committedAnnotations);
    choose(DrawTool::select);
    crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });
    recognition().recognizedTextSelectedFragmentIDs().set({ Uuid::random() });
    choose(DrawTool::arrow);
    EXPECT_TRUE(crop().cropRect()->has_value());
    EXPECT_FALSE(recognition().recognizedTextSelectedFragmentIDs()->empty());
}

TEST_F(ReactionsTest, removingMosaicRegionsClearsASelectedIndexOnlyOnceItIsOutOfRange)
{
    open();
    choose(DrawTool::mosaic);
    annotations().mosaicRegions().set({ { 0, 0, 0.1, 0.1 }, { 0.2, 0, 0.1, 0.1 }, { 0.4, 0, 0.1, 0.1 } });
    canvas->state().selectedMosaicIndex = 1;
    annotations().mosaicRegions().set({ { 0.2, 0, 0.1, 0.1 }, { 0.4, 0, 0.1, 0.1 } });
    EXPECT_EQ(canvas->state().selectedMosaicIndex, 1u) << "a region before it went; the index still names a region";
    annotations().mosaicRegions().set({ { 0.2, 0, 0.1, 0.1 } });
    EXPECT_FALSE(canvas->state().selectedMosaicIndex);
}

// A request is consumed whatever it names; one for a visible text opens it, the same one again opens it
// again, and one for an annotation that is not there opens nothing.
TEST_F(ReactionsTest, anEditRequestIsConsumedAndOpensTheVisibleTextItNames)
{
    const Annotation label = textAnnotation("Label");
    open({ label });
    choose(DrawTool::select);
    struct Case {
        std::string name;
        Uuid request;
        std::optional<Uuid> editing;
    };
    for (const Case& c : std::vector<Case> { { "a visible text", label.id, label.id }, { "the same again", label.id, label.id }, { "an unknown one", Uuid::random(), std::nullopt } }) {
        SCOPED_TRACE(c.name);
        canvas->finishTextInputWithEscape();
        annotations().videoAnnotationTextEditRequest().set(c.request);
        editor->advance(0);
        EXPECT_FALSE(annotations().videoAnnotationTextEditRequest()->has_value());
        EXPECT_EQ(canvas->state().editingTextAnnotationId, c.editing);
    }
}

// On a video, new text being typed has no annotation yet: its session stands for it.
TEST_F(ReactionsTest, theHostIsToldTheEditedAnnotationAndOnVideoTheSessionOfNewText)
{
    for (const MediaKind kind : { MediaKind::screenshot, MediaKind::video }) {
        SCOPED_TRACE(kind == MediaKind::video ? "video" : "screenshot");
        open({}, kind);
        std::vector<std::optional<Uuid>> told;
        AnnotationCanvasInputs inputs = canvas->inputs();
        inputs.onEditingAnnotationChange = [&told](std::optional<Uuid> id) { told.push_back(id); };
        canvas->setInputs(inputs);
        const Uuid edited = Uuid::random();
        canvas->state().textPos = Point { 20, 20 };
        canvas->setEditingTextAnnotationId(edited);
        canvas->setEditingTextAnnotationId(std::nullopt);
        const std::optional<Uuid> forNone = kind == MediaKind::video ? std::optional(canvas->state().textInputSessionID) : std::nullopt;
        EXPECT_EQ(told, (std::vector<std::optional<Uuid>> { edited, forNone }));
        canvas->state().textPos.reset();
        canvas->setInputs(canvas->inputs());
    }
}

// Keys of another window are not the canvas's; a Shift released while another window had the keys is
// found out from the keyboard when the canvas's window is active again.
TEST_F(ReactionsTest, shiftIsFollowedInTheCanvasWindowAndAskedForAgainWhenItIsActivated)
{
    open();
    bool keyboardShift = false;
    AnnotationCanvasRoutines routines;
    routines.isShiftDown = [&keyboardShift] { return keyboardShift; };
    canvas->setRoutines(routines);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    other.resize(50, 50);
    other.show();

    QTest::keyPress(&other, Qt::Key_Shift);
    EXPECT_FALSE(canvas->state().isShiftHeld) << "another window's key";
    QTest::keyPress(&window, Qt::Key_Shift);
    EXPECT_TRUE(canvas->state().isShiftHeld);
    QTest::keyRelease(&other, Qt::Key_Shift);
    EXPECT_TRUE(canvas->state().isShiftHeld) << "missed";
    QEvent activated(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activated);
    EXPECT_FALSE(canvas->state().isShiftHeld);
    keyboardShift = true;
    QApplication::sendEvent(&window, &activated);
    EXPECT_TRUE(canvas->state().isShiftHeld);
}

}
