#include "app/ui/editor/annotation-canvas/tests/BoxAndTextCanvas.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"

#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasKeysTests {

using namespace kestrovane::test;

// The modifiers of a press: Command is Ctrl, Option Alt, Control Super.
enum Modifier : unsigned { none = 0, shift = 1, command = 2, option = 4, control = 8 };

EditorKeyEvent press(std::optional<std::uint32_t> keyCode, std::string characters = {}, unsigned modifiers = none, bool repeat = false)
{
    TimelineKeyChord chord { keyCode, (modifiers & command) != 0, (modifiers & option) != 0, (modifiers & control) != 0, (modifiers & shift) != 0, repeat };
    return { chord, std::move(characters), 100, nullptr, Qt::NoButton };
}

const EditorKeyEvent escape = press(TimelineKeyMap::escapeKey);
const EditorKeyEvent returnKey = press(TimelineKeyMap::returnKey);
const EditorKeyEvent deleteKey = press(TimelineKeyMap::deleteKey);
const EditorKeyEvent rightArrow = press(TimelineKeyMap::rightArrowKey);
// A letter is read by its character; its key code plays no part.
EditorKeyEvent letter(std::string character, unsigned modifiers = none, bool repeat = false) { return press(0, std::move(character), modifiers, repeat); }

struct KeysTest : BoxAndTextCanvas {
    void open(MediaKind kind = MediaKind::screenshot, AnnotationCanvasInputs inputs = contentAtOrigin(300, 200), bool withText = true)
    {
        BoxAndTextCanvas::open({ .kind = kind, .inputs = std::move(inputs), .withText = withText });
    }

    int undoSteps() const
    {
        // Counted by undoing every step and redoing it again; what undo clears on the canvas (a region's
        // selection) is read before.
        int steps = 0;
        while (model().undoManager().canUndo() && model().undoManager().undo())
            ++steps;
        for (int step = 0; step < steps; ++step)
            model().undoManager().redo();
        return steps;
    }

    // The monitor has no meta-object of its own, so it is told apart by its type.
    std::size_t keyMonitors() const
    {
        std::size_t count = 0;
        for (QObject* child : canvas->children())
            count += dynamic_cast<AnnotationCanvasKeyMonitor*>(child) != nullptr;
        return count;
    }

    // What a key may change, in words.
    std::string outcome() const
    {
        const auto name = [&](const std::optional<Uuid>& id) -> std::string {
            if (!id)
                return "none";
            return *id == box.id ? "box" : *id == text.id ? "text" : "other";
        };
        const std::optional<DrawTool> tool = *model().activeDrawTool;
        std::string result = "tool " + (tool ? accessibilityName(*tool) : std::string("none"));
        result += ", selected " + name(*annotations().selectedAnnotationId());
        result += ", " + std::to_string(stored().size()) + " annotations";
        result += ", " + std::to_string(annotations().mosaicRegions()->size()) + " regions";
        if (canvas->state().selectedMosaicIndex)
            result += ", region " + std::to_string(*canvas->state().selectedMosaicIndex) + " selected";
        if (canvas->state().textPos)
            result += ", typing " + name(canvas->state().editingTextAnnotationId);
        if (model().crop().cropRect()->has_value())
            result += ", crop drawn";
        if (model().project->videoCropRect)
            result += ", video cropped";
        return result;
    }
};

TEST_F(KeysTest, theFirstStepThatDecidesEndsTheKey)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::function<void(KeysTest&)> arrange;
        EditorKeyEvent key;
        bool consumed;
        std::string outcome;
    };
    const auto selectBox = [](KeysTest& test) {
        test.model().activeDrawTool.set(DrawTool::rectangle);
        test.annotations().selectAnnotation(test.box.id, AnnotationSelectionOrigin::canvas);
    };
    const auto withRegion = [selectBox](KeysTest& test) {
        selectBox(test);
        test.annotations().addMosaicRegion({ 0.1, 0.1, 0.2, 0.2 });
        test.canvas->state().selectedMosaicIndex = 0;
    };
    const auto drawCrop = [](KeysTest& test) {
        test.model().activeDrawTool.set(DrawTool::crop);
        test.model().crop().cropRect().set(Rect { 0.1, 0.1, 0.5, 0.5 });
    };
    const auto selectText = [](KeysTest& test) { test.annotations().selectAnnotation(test.text.id, AnnotationSelectionOrigin::canvas); };
    const auto timingEdit = [selectBox](KeysTest& test) {
        selectBox(test);
        test.annotations().setActiveVideoAnnotationTimingEditID(test.box.id);
    };
    const std::string boxSelected = "tool Rectangle, selected box, 2 annotations, 0 regions";
    const std::string boxRemoved = "tool Rectangle, selected none, 1 annotations, 0 regions";
    const std::vector<Case> cases {
        // The guards leave every key to its owner.
        { "Delete while text is typed", MediaKind::screenshot,
            [selectBox](KeysTest& test) {
                selectBox(test);
                test.canvas->state().textPos = Point { 10, 10 };
            },
            deleteKey, false, boxSelected + ", typing none" },
        { "Delete under the export sheet", MediaKind::screenshot,
            [selectBox](KeysTest& test) {
                selectBox(test);
                test.model().exports().showExportSheet().set(true);
            },
            deleteKey, false, boxSelected },
        { "Delete the style controls own", MediaKind::screenshot,
            [selectBox](KeysTest& test) {
                selectBox(test);
                test.annotations().isAnnotationControlPopoverPresented() = true;
            },
            deleteKey, false, boxSelected },
        { "Escape, then the editor steps back", MediaKind::screenshot, selectBox, escape, true, "tool Select, selected none, 2 annotations, 0 regions" },
        { "Escape on a video with nothing to step back", MediaKind::video, [](KeysTest&) {}, escape, false,
            "tool none, selected none, 2 annotations, 0 regions" },
        { "Return applies the crop", MediaKind::video, drawCrop, returnKey, true, "tool none, selected none, 2 annotations, 0 regions, video cropped" },
        { "keypad Enter applies the crop", MediaKind::video, drawCrop, press(TimelineKeyMap::keypadEnterKey), true,
            "tool none, selected none, 2 annotations, 0 regions, video cropped" },
        { "Shift-Return leaves the crop", MediaKind::video, drawCrop, press(TimelineKeyMap::returnKey, {}, shift), false,
            "tool Crop, selected none, 2 annotations, 0 regions, crop drawn" },
        { "Return opens the selected text", MediaKind::screenshot, selectText, returnKey, true, "tool Select, selected text, 2 annotations, 0 regions, typing text" },
        { "Return with nothing to open", MediaKind::screenshot, selectBox, returnKey, false, boxSelected },
        { "Delete takes the region before the annotation", MediaKind::screenshot, withRegion, deleteKey, true, boxSelected },
        { "Delete with a stale region takes the annotation", MediaKind::screenshot,
            [selectBox](KeysTest& test) {
                selectBox(test);
                test.canvas->state().selectedMosaicIndex = 3;
            },
            deleteKey, true, boxRemoved + ", region 3 selected" },
        { "Delete takes a video's chip members before the annotation", MediaKind::video,
            [selectBox](KeysTest& test) {
                selectBox(test);
                test.annotations().selectedVideoAnnotationChipMemberIDs().set({ test.text.id });
            },
            deleteKey, true, "tool Rectangle, selected box, 1 annotations, 0 regions" },
        { "Delete takes the selected annotation", MediaKind::screenshot, selectBox, deleteKey, true, boxRemoved },
        { "Forward Delete takes it too", MediaKind::screenshot, selectBox, press(TimelineKeyMap::forwardDeleteKey), true, boxRemoved },
        { "Shift-Delete takes it too", MediaKind::screenshot, selectBox, press(TimelineKeyMap::deleteKey, {}, shift), true, boxRemoved },
        { "Ctrl-Delete is not the canvas's", MediaKind::screenshot, selectBox, press(TimelineKeyMap::deleteKey, {}, command), false, boxSelected },
        { "Delete with nothing selected", MediaKind::screenshot, [](KeysTest&) {}, deleteKey, false, "tool none, selected none, 2 annotations, 0 regions" },
        { "a timing edit swallows Delete", MediaKind::video, timingEdit, deleteKey, true, boxSelected },
        { "a timing edit swallows the arrows", MediaKind::video, timingEdit, rightArrow, true, boxSelected },
        { "a timing edit swallows Ctrl-V", MediaKind::video, timingEdit, letter("v", command), true, boxSelected },
        { "a timing edit leaves the letters", MediaKind::video, timingEdit, letter("a"), true, "tool Arrow, selected none, 2 annotations, 0 regions" },
        { "Ctrl-C copies before the letters", MediaKind::screenshot, selectBox, letter("c", command), true, boxSelected },
        { "a letter picks its tool", MediaKind::screenshot, selectBox, letter("a"), true, "tool Arrow, selected none, 2 annotations, 0 regions" },
        { "Shift does not change the letter", MediaKind::screenshot, selectBox, letter("o", shift), true,
            "tool Circle, selected none, 2 annotations, 0 regions" },
        { "Ctrl with a letter is not the canvas's", MediaKind::screenshot, selectBox, letter("a", command), false, boxSelected },
        { "Super with a letter is not the canvas's", MediaKind::screenshot, selectBox, letter("a", control), false, boxSelected },
        { "a letter outside the table", MediaKind::screenshot, selectBox, letter("x"), false, boxSelected },
        { "a key without a character", MediaKind::screenshot, selectBox, press(std::nullopt), false, boxSelected },
        { "[ outside annotation editing", MediaKind::screenshot, selectBox, letter("["), false, boxSelected },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open(item.kind);
        item.arrange(*this);
        EXPECT_EQ(canvas->handleKeyDownEvent(item.key), item.consumed);
        EXPECT_EQ(outcome(), item.outcome);
    }
}

// Typing into a text field of the window is the field's.
TEST_F(KeysTest, aFocusedTextFieldKeepsEveryKey)
{
    open(MediaKind::screenshot, contentAtOrigin(300, 200), false);
    auto* field = new QLineEdit(&window);
    window.show();
    field->setFocus();
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    const std::string before = outcome();
    for (EditorKeyEvent key : { deleteKey, letter("a"), escape, rightArrow }) {
        key.window = &window;
        EXPECT_FALSE(canvas->handleKeyDownEvent(key));
    }
    EXPECT_EQ(outcome(), before);
    EXPECT_EQ(stored(), std::vector<Annotation> { box });
}

TEST_F(KeysTest, everyLetterPicksItsTool)
{
    struct Case {
        std::string letter;
        DrawTool tool;
        std::optional<MosaicStyle> style;
    };
    const std::vector<Case> cases {
        { "v", DrawTool::select },
        { "c", DrawTool::crop },
        { "m", DrawTool::mosaic, MosaicStyle::pixelate },
        { "b", DrawTool::mosaic, MosaicStyle::blur },
        { "h", DrawTool::highlight },
        { "t", DrawTool::text },
        { "a", DrawTool::arrow },
        { "r", DrawTool::rectangle },
        { "o", DrawTool::ellipse },
        { "l", DrawTool::line },
        { "p", DrawTool::freehand },
        { "n", DrawTool::number },
    };
    open();
    for (const Case& item : cases) {
        SCOPED_TRACE(item.letter);
        model().activeDrawTool.set(DrawTool::roundedRectangle);
        EXPECT_TRUE(canvas->handleKeyDownEvent(letter(item.letter)));
        EXPECT_EQ(*model().activeDrawTool, item.tool);
        if (item.style) {
            EXPECT_EQ(*annotations().mosaicStyle(), *item.style);
        }
    }
}

// Held down, "[" and "]" set the edge once; their repeats are swallowed.
TEST_F(KeysTest, theBracketsSetTheTimingEdgeOncePerPress)
{
    open(MediaKind::video);
    model().activeDrawTool.set(DrawTool::select);
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    ASSERT_TRUE(annotations().isVideoAnnotationCanvasEditing());
    const VideoAnnotationTiming before = *stored().front().videoTiming;
    editor->advance(0);
    model().playback().seek(4);
    editor->advance(0);
    EXPECT_TRUE(canvas->handleKeyDownEvent(letter("]", none, true)));
    EXPECT_EQ(*stored().front().videoTiming, before) << "a repeat sets nothing";
    EXPECT_TRUE(canvas->handleKeyDownEvent(letter("]")));
    EXPECT_NE(*stored().front().videoTiming, before);
    const int steps = undoSteps();
    EXPECT_TRUE(canvas->handleKeyDownEvent(letter("]", none, true)));
    EXPECT_EQ(undoSteps(), steps);
}

// Escape puts a moved annotation back without a step, the release then files nothing, and the next
// Escape steps the editor back.
TEST_F(KeysTest, escapeCancelsAMoveAndThenStepsBack)
{
    open();
    model().activeDrawTool.set(DrawTool::rectangle);
    // On the box's left side.
    const Point press { 150, 130 };
    canvas->dragChanged(CanvasDragValue::from(press, { 210, 130 }));
    canvas->dragChanged(CanvasDragValue::from(press, { 240, 150 }));
    ASSERT_NE(stored().front(), box) << "moved live";
    const int steps = undoSteps();

    EXPECT_TRUE(canvas->handleKeyDownEvent(escape));
    EXPECT_EQ(stored().front(), box);
    EXPECT_TRUE(canvas->state().isDragCancelledByEscape);
    canvas->dragChanged(CanvasDragValue::from(press, { 250, 160 }));
    canvas->dragEnded(CanvasDragValue::from(press, { 250, 160 }));
    EXPECT_EQ(stored().front(), box) << "the rest of the drag is ignored";
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_FALSE(canvas->state().isDragCancelledByEscape) << "the next drag starts clean";
    EXPECT_EQ(outcome(), "tool Rectangle, selected box, 2 annotations, 0 regions");

    EXPECT_TRUE(canvas->handleKeyDownEvent(escape));
    EXPECT_EQ(outcome(), "tool Select, selected none, 2 annotations, 0 regions");
}

// A tool letter typed in the middle of a move changes the tool under the running gesture: what moved
// goes back to where the move began, with no undo step, and the rest of that drag moves nothing.
TEST_F(KeysTest, aToolLetterDuringAMovePutsTheStartBackAndTheRestOfTheDragDoesNothing)
{
    struct Case {
        std::string name;
        DrawTool tool;
        Point press;
    };
    const std::vector<Case> cases {
        { "the box's move", DrawTool::select, { 150, 130 } },
        { "a mosaic region's move", DrawTool::mosaic, { 45, 30 } },
    };
    const std::vector<Rect> regions { { 0.1, 0.1, 0.2, 0.2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        annotations().mosaicRegions().set(regions);
        model().activeDrawTool.set(c.tool);
        if (c.tool == DrawTool::select)
            annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        const auto before = stored();
        canvas->dragChanged(CanvasDragValue::from(c.press, { c.press.x + 10, c.press.y + 5 }));
        canvas->dragChanged(CanvasDragValue::from(c.press, { c.press.x + 40, c.press.y + 20 }));
        ASSERT_TRUE(stored() != before || *annotations().mosaicRegions() != regions) << "moved live";
        const int steps = undoSteps();

        EXPECT_TRUE(canvas->handleKeyDownEvent(letter("r")));
        editor->advance(0);
        EXPECT_EQ(*model().activeDrawTool, std::optional<DrawTool>(DrawTool::rectangle));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(*annotations().mosaicRegions(), regions);
        canvas->dragChanged(CanvasDragValue::from(c.press, { c.press.x + 60, c.press.y + 30 }));
        canvas->dragEnded(CanvasDragValue::from(c.press, { c.press.x + 60, c.press.y + 30 }));
        EXPECT_EQ(stored(), before) << "the rest of the drag moves and draws nothing";
        EXPECT_EQ(*annotations().mosaicRegions(), regions);
        EXPECT_EQ(undoSteps(), steps) << "a half-done move is no step of its own";
    }
}

// A tool letter typed while a shape or stroke is being drawn keeps what was drawn, as one step, and
// the rest of that drag draws nothing more.
TEST_F(KeysTest, aToolLetterWhileDrawingKeepsWhatWasDrawnAsOneStep)
{
    struct Case {
        const char* name;
        DrawTool tool;
        std::vector<Point> through;
    };
    // Each drag starts on empty canvas at (20, 180).
    const std::vector<Case> cases {
        { "an arrow", DrawTool::arrow, { { 80, 120 } } },
        { "a rectangle", DrawTool::rectangle, { { 80, 120 } } },
        { "a freehand stroke", DrawTool::freehand, { { 40, 170 }, { 80, 120 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        model().activeDrawTool.set(c.tool);
        editor->advance(0);
        const std::size_t before = stored().size();
        const int steps = undoSteps();
        const Point press { 20, 180 };
        for (const Point& at : c.through)
            canvas->dragChanged(CanvasDragValue::from(press, at));
        ASSERT_EQ(stored().size(), before) << "nothing is stored while drawing";

        EXPECT_TRUE(canvas->handleKeyDownEvent(letter("t")));
        editor->advance(0);
        EXPECT_EQ(*model().activeDrawTool, std::optional<DrawTool>(DrawTool::text));
        ASSERT_EQ(stored().size(), before + 1) << "the drawn shape is kept";
        EXPECT_EQ(stored().back().kind.index(), c.tool == DrawTool::arrow ? Annotation::Kind(Annotation::Arrow {}).index()
                : c.tool == DrawTool::rectangle                              ? Annotation::Kind(Annotation::Rectangle {}).index()
                                                                             : Annotation::Kind(Annotation::Freehand {}).index());
        EXPECT_EQ(undoSteps(), steps + 1);
        canvas->dragChanged(CanvasDragValue::from(press, { 120, 60 }));
        canvas->dragEnded(CanvasDragValue::from(press, { 120, 60 }));
        EXPECT_EQ(stored().size(), before + 1) << "the rest of the drag draws nothing";
        EXPECT_FALSE(canvas->state().textPos) << "nor starts a text";
        model().undoManager().undo();
        EXPECT_EQ(stored().size(), before);
    }
}

TEST_F(KeysTest, escapeCancelsTheInnermostRunningDrag)
{
    struct Case {
        const char* name;
        DrawTool tool;
        std::vector<Point> through;
        bool cancelsTheDrag;
        std::string outcome;
    };
    // Each drag starts on empty canvas at (20, 180), away from the region (60, 40)-(120, 80).
    const std::vector<Case> cases {
        { "a shape being drawn", DrawTool::rectangle, { { 80, 120 } }, true, "tool Rectangle, selected none, 2 annotations, 1 regions" },
        { "a freehand stroke", DrawTool::freehand, { { 40, 170 }, { 80, 120 } }, true, "tool Freehand, selected none, 2 annotations, 1 regions" },
        { "a region being drawn goes on", DrawTool::mosaic, { { 40, 170 } }, false, "tool Select, selected none, 2 annotations, 1 regions" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open();
        annotations().addMosaicRegion({ 0.2, 0.2, 0.2, 0.2 });
        model().activeDrawTool.set(item.tool);
        for (const Point& at : item.through)
            canvas->dragChanged(CanvasDragValue::from({ 20, 180 }, at));
        EXPECT_TRUE(canvas->handleKeyDownEvent(escape));
        EXPECT_EQ(canvas->state().isDragCancelledByEscape, item.cancelsTheDrag);
        EXPECT_FALSE(canvas->state().dragStart);
        EXPECT_TRUE(canvas->state().freehandPoints.empty());
        EXPECT_EQ(outcome(), item.outcome);
        if (item.cancelsTheDrag) {
            canvas->dragEnded(CanvasDragValue::from({ 20, 180 }, item.through.back()));
            EXPECT_EQ(stored().size(), 2u) << "nothing drawn";
        } else {
            EXPECT_EQ(canvas->state().mosaicDragMode, MosaicInteraction::creating);
        }
    }
}

TEST_F(KeysTest, escapePutsAMovedRegionBackWithoutAStep)
{
    open();
    model().activeDrawTool.set(DrawTool::mosaic);
    const Rect region { 0.2, 0.2, 0.2, 0.2 };
    annotations().addMosaicRegion(region);
    const int steps = undoSteps();
    const Point press { 90, 60 };
    canvas->dragChanged(CanvasDragValue::from(press, { 100, 60 }));
    canvas->dragChanged(CanvasDragValue::from(press, { 150, 90 }));
    ASSERT_EQ(canvas->state().mosaicDragMode, MosaicInteraction::moving);
    ASSERT_NE(annotations().mosaicRegions()->front(), region);

    EXPECT_TRUE(canvas->handleKeyDownEvent(escape));
    EXPECT_EQ(annotations().mosaicRegions()->front(), region);
    canvas->dragEnded(CanvasDragValue::from(press, { 150, 90 }));
    EXPECT_EQ(annotations().mosaicRegions()->front(), region);
    EXPECT_EQ(outcome(), "tool Mosaic, selected none, 2 annotations, 1 regions, region 0 selected");
    EXPECT_EQ(undoSteps(), steps);
}

// On a video, split mode and a held button leave Escape to the timeline, unless a crop drag runs.
TEST_F(KeysTest, aVideoStepsBackOnlyWhenItHasAStep)
{
    struct Case {
        const char* name;
        std::function<void(KeysTest&)> arrange;
        Qt::MouseButtons held;
        bool consumed;
    };
    const std::vector<Case> cases {
        { "a tool", [](KeysTest& test) { test.model().activeDrawTool.set(DrawTool::arrow); }, Qt::NoButton, true },
        { "a selection", [](KeysTest& test) { test.annotations().selectedVideoAnnotationChipMemberIDs().set({ test.box.id }); }, Qt::NoButton, true },
        { "a region index", [](KeysTest& test) { test.canvas->state().selectedMosaicIndex = 0; }, Qt::NoButton, true },
        { "nothing", [](KeysTest&) {}, Qt::NoButton, false },
        { "a tool in split mode",
            [](KeysTest& test) {
                test.model().activeDrawTool.set(DrawTool::arrow);
                test.model().timeline().isSplitModeEnabled().set(true);
            },
            Qt::NoButton, false },
        { "a tool with a button held", [](KeysTest& test) { test.model().activeDrawTool.set(DrawTool::arrow); }, Qt::LeftButton, false },
        { "a crop drag in split mode",
            [](KeysTest& test) {
                test.model().activeDrawTool.set(DrawTool::crop);
                test.model().timeline().isSplitModeEnabled().set(true);
                test.canvas->state().cropDragMode = CropInteraction::creating;
            },
            Qt::LeftButton, true },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open(MediaKind::video);
        item.arrange(*this);
        EXPECT_EQ(canvas->hasVideoEscapeStep(item.held), item.consumed);
        EditorKeyEvent key = escape;
        key.mouseButtons = item.held;
        EXPECT_EQ(canvas->handleKeyDownEvent(key), item.consumed);
    }
}

// The arrows move the visible selected annotation by content units, one undo step a press.
TEST_F(KeysTest, theArrowsNudgeTheSelectedAnnotation)
{
    struct Case {
        const char* name;
        EditorKeyEvent key;
        Point by;
    };
    const std::vector<Case> cases {
        { "left", press(TimelineKeyMap::leftArrowKey), { -1, 0 } },
        { "right", rightArrow, { 1, 0 } },
        { "down", press(TimelineKeyMap::downArrowKey), { 0, 1 } },
        { "up", press(TimelineKeyMap::upArrowKey), { 0, -1 } },
        { "Shift-right", press(TimelineKeyMap::rightArrowKey, {}, shift), { 10, 0 } },
        { "Shift-up repeated", press(TimelineKeyMap::upArrowKey, {}, shift, true), { 0, -10 } },
    };
    open();
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const Annotation before = stored().front();
        const int steps = undoSteps();
        EXPECT_TRUE(canvas->handleKeyDownEvent(item.key));
        const auto& from = std::get<Annotation::Rectangle>(before.kind);
        const auto& to = std::get<Annotation::Rectangle>(stored().front().kind);
        EXPECT_NEAR((to.start.x - from.start.x) * 300, item.by.x, 1e-9);
        EXPECT_NEAR((to.start.y - from.start.y) * 200, item.by.y, 1e-9);
        EXPECT_NEAR((to.end.x - from.end.x) * 300, item.by.x, 1e-9);
        EXPECT_EQ(undoSteps(), steps + 1);
        EXPECT_EQ(model().undoManager().undoActionName(), "Move");
    }
}

TEST_F(KeysTest, anArrowWithNothingToNudgeIsLeftAlone)
{
    struct Case {
        const char* name;
        MediaKind kind;
        AnnotationCanvasInputs inputs;
        EditorKeyEvent key;
        double playhead;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases {
        { "Ctrl-right", MediaKind::screenshot, contentAtOrigin(300, 200), press(TimelineKeyMap::rightArrowKey, {}, command), 0 },
        { "Alt-right", MediaKind::screenshot, contentAtOrigin(300, 200), press(TimelineKeyMap::rightArrowKey, {}, option), 0 },
        { "a selection not shown now", MediaKind::video, contentAtOrigin(300, 200), rightArrow, 20 },
        { "a content without width", MediaKind::screenshot, contentAtOrigin(0, 200), rightArrow, 0 },
        { "a content of no finite size", MediaKind::screenshot, contentAtOrigin(nan, 200), rightArrow, 0 },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open(item.kind, item.inputs);
        annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        if (item.playhead > 0) {
            model().playback().seek(item.playhead);
            editor->advance(0);
        }
        EXPECT_FALSE(canvas->handleAnnotationNudgeKey(item.key));
        EXPECT_FALSE(canvas->handleKeyDownEvent(item.key));
        EXPECT_EQ(stored().front(), box);
        EXPECT_EQ(undoSteps(), 0);
    }
}

// The right click selects what lies under the last hover point, whatever point the event has.
TEST_F(KeysTest, aRightClickSelectsWhatLiesUnderThePointer)
{
    struct Case {
        const char* name;
        std::optional<DrawTool> tool;
        std::optional<Point> hover;
        std::string selected;
    };
    const std::vector<Case> cases {
        { "on the box", std::nullopt, Point { 150, 130 }, "box" },
        { "on the box with a drawing tool", DrawTool::arrow, Point { 150, 130 }, "box" },
        { "on empty canvas", std::nullopt, Point { 100, 180 }, "text" },
        { "no hover point", std::nullopt, std::nullopt, "text" },
        { "under the crop tool", DrawTool::crop, Point { 150, 130 }, "text" },
        { "under the text recognition tool", DrawTool::ocrText, Point { 150, 130 }, "text" },
        { "under a screenshot's mosaic tool", DrawTool::mosaic, Point { 150, 130 }, "text" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open();
        model().activeDrawTool.set(item.tool);
        annotations().selectAnnotation(text.id, AnnotationSelectionOrigin::placed);
        model().activeDrawTool.set(item.tool);
        canvas->state().selectedMosaicIndex = 0;
        canvas->state().hoverPoint = item.hover;
        canvas->handleRightClickContextSelection();
        const std::optional<Uuid> selected = *annotations().selectedAnnotationId();
        EXPECT_EQ(selected == box.id ? "box" : selected == text.id ? "text" : "other", item.selected);
        if (item.selected == "box") {
            EXPECT_EQ(*annotations().selectedAnnotationOrigin(), AnnotationSelectionOrigin::canvas);
            EXPECT_FALSE(canvas->state().selectedMosaicIndex);
        } else {
            EXPECT_EQ(canvas->state().selectedMosaicIndex, 0u);
        }
    }
}

// The canvas hears the keys of its own window before the window's shortcuts, and only while it takes
// input: a key it takes fires no action on the same key, one it leaves does.
TEST_F(KeysTest, theCanvasTakesTheKeysOfItsWindowWhileItTakesInput)
{
    struct Case {
        const char* name;
        std::function<void(KeysTest&)> arrange;
        bool otherWindow;
        bool removes;
    };
    const std::vector<Case> cases {
        { "the selected box", [](KeysTest&) {}, false, true },
        { "nothing selected", [](KeysTest& test) { test.annotations().selectAnnotation(std::nullopt, std::nullopt); }, false, false },
        { "a press in another window", [](KeysTest&) {}, true, false },
        { "a hidden canvas", [](KeysTest& test) { test.canvas->hide(); }, false, false },
        { "a canvas of committed annotations",
            [](KeysTest& test) {
                AnnotationCanvasInputs inputs = test.canvas->inputs();
                inputs.layerMode = AnnotationCanvasLayerMode::committedAnnotations;
                test.canvas->setInputs(inputs);
            },
            false, false },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        open(MediaKind::screenshot, contentAtOrigin(300, 200), false);
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::Key_Backspace));
        window.addAction(action);
        int triggered = 0;
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        QWidget other;
        other.resize(100, 100);
        window.show();
        other.show();
        QWidget& typedInto = item.otherWindow ? other : window;
        typedInto.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&typedInto));
        annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        item.arrange(*this);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(keyMonitors(), canvas->takesInput() && canvas->isVisible() ? 1u : 0u) << "a monitor only while the canvas takes input";

        QTest::keyClick(&typedInto, Qt::Key_Backspace);
        EXPECT_EQ(stored().size(), item.removes ? 0u : 1u);
        EXPECT_EQ(triggered, item.removes || item.otherWindow ? 0 : 1);
        delete action;
    }
}

// New routines swap in the newest key handler; the canvas keeps its one monitor.
TEST_F(KeysTest, newRoutinesUseTheNewestKeyHandlerThroughTheSameMonitor)
{
    open(MediaKind::screenshot, contentAtOrigin(300, 200), false);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::vector<std::string> asked;
    for (const std::string name : { "first", "second" }) {
        AnnotationCanvasRoutines routines;
        routines.handleKeyDownEvent = [&asked, name](const EditorKeyEvent&) {
            asked.push_back(name);
            return true;
        };
        canvas->setRoutines(routines);
        QTest::keyClick(&window, Qt::Key_Escape);
    }
    EXPECT_EQ(asked, (std::vector<std::string> { "first", "second" }));
    EXPECT_EQ(keyMonitors(), 1u);
}

}
