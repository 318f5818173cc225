#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/editor/annotation-canvas/tests/ScreenshotCanvasTest.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "app/ui/kit/DesignSystem/Components/DSMenu.h"

#include <QAction>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::annotationCanvasClipboardTests {

using namespace kestrovane::test;

EditorKeyEvent chord(std::string characters, bool command, bool shift = false, bool option = false, bool control = false)
{
    EditorKeyEvent event;
    event.chord = { .keyCode = std::nullopt, .command = command, .option = option, .control = control, .shift = shift };
    event.characters = std::move(characters);
    return event;
}

// The menu as one line: titles with their shortcuts, "!" before a destructive one, "-" a separator.
std::string describe(const std::vector<AnnotationCanvasMenuItem>& items)
{
    std::string line;
    for (const AnnotationCanvasMenuItem& item : items) {
        if (!line.empty())
            line += " | ";
        if (item.role == AnnotationCanvasMenuItem::Role::separator) {
            line += "-";
            continue;
        }
        line += (item.role == AnnotationCanvasMenuItem::Role::destructive ? "!" : "") + item.title;
        if (!item.shortcut.empty())
            line += " (" + item.shortcut + ")";
    }
    return line;
}

struct ClipboardTest : ScreenshotCanvasTest {
    Annotation box = annotationOfKind(Annotation::Rectangle { { 0.1, 0.1 }, { 0.3, 0.3 } });
    const Rect region { 0.5, 0.5, 0.2, 0.2 };

    EditorAnnotations& annotations() const { return editor->annotations(); }
    void selectBox()
    {
        annotations().addDrawnAnnotation(box);
        annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    }
    void addRegion(std::optional<std::size_t> selectedOnCanvas = 0)
    {
        annotations().mosaicRegions().set({ region });
        canvas->state().selectedMosaicIndex = selectedOnCanvas;
    }
    bool copiedIsRegion() const
    {
        return annotations().copiedCanvasItem()
            && std::holds_alternative<CanvasClipboardItem::CopiedMosaicRegion>(annotations().copiedCanvasItem()->value);
    }
    const AnnotationCanvasMenuItem& item(const std::vector<AnnotationCanvasMenuItem>& items, const std::string& title) const
    {
        for (const AnnotationCanvasMenuItem& candidate : items)
            if (candidate.title == title)
                return candidate;
        ADD_FAILURE() << "no item " << title;
        return items.front();
    }
};

TEST_F(ClipboardTest, onlyThePlainCtrlChordsOfCopyAndPasteAreTaken)
{
    selectBox();
    struct Case {
        const char* name;
        EditorKeyEvent event;
        bool handled;
    };
    const std::vector<Case> cases = {
        { "Ctrl-C", chord("c", true), true },
        { "Ctrl-C with Caps Lock", chord("C", true), true },
        { "Ctrl-Shift-C", chord("c", true, true), false },
        { "Ctrl-Alt-C", chord("c", true, false, true), false },
        { "Ctrl-Super-C", chord("c", true, false, false, true), false },
        { "C alone", chord("c", false), false },
        { "Ctrl-X", chord("x", true), false },
        { "Ctrl and no symbol", chord("", true), false },
        { "Ctrl-Alt-V", chord("v", true, false, true), false },
        { "Ctrl-V", chord("v", true), true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(canvas->handleCanvasClipboardShortcut(test.event), test.handled);
    }
}

TEST_F(ClipboardTest, copyTakesTheCanvasRegionFirstAndAStaleRegionFallsThroughToTheAnnotation)
{
    selectBox();
    addRegion(0);
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_TRUE(copiedIsRegion());

    canvas->state().selectedMosaicIndex = 5;
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_FALSE(copiedIsRegion());

    annotations().selectAnnotation(std::nullopt, std::nullopt);
    annotations().setCopiedCanvasItem(std::nullopt);
    EXPECT_FALSE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_FALSE(canvas->handleCanvasClipboardShortcut(chord("v", true)));
}

TEST_F(ClipboardTest, pastesStepTwelvePointsFromTheLastCopyOnTheDisplayedContent)
{
    AnnotationCanvasInputs inputs = contentAtOrigin(600, 400);
    canvas->setInputs(inputs);
    selectBox();
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    for (int paste = 1; paste <= 3; ++paste) {
        SCOPED_TRACE(paste);
        ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("v", true)));
        const Annotation& pasted = editor->project->annotations.back();
        const auto& rectangle = std::get<Annotation::Rectangle>(pasted.kind);
        EXPECT_NEAR(rectangle.start.x, 0.1 + 0.02 * paste, 1e-9);
        EXPECT_NEAR(rectangle.start.y, 0.1 + 0.03 * paste, 1e-9);
        EXPECT_EQ(*annotations().selectedAnnotationId(), pasted.id);
    }
    EXPECT_EQ(editor->project->annotations.size(), 4u);

    struct Case {
        const char* name;
        Size content;
        std::optional<Point> offset;
    };
    const std::vector<Case> cases = {
        { "600 × 400", { 600, 400 }, Point { 0.02, 0.03 } },
        { "under a point wide", { 0.5, 400 }, Point { 12, 0.03 } },
        { "no width", { 0, 400 }, std::nullopt },
        { "not finite", { std::nan(""), 400 }, std::nullopt },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        inputs.contentSize = test.content;
        canvas->setInputs(inputs);
        const std::optional<Point> offset = canvas->pasteOffset();
        ASSERT_EQ(offset.has_value(), test.offset.has_value());
        if (offset) {
            EXPECT_NEAR(offset->x, test.offset->x, 1e-9);
            EXPECT_NEAR(offset->y, test.offset->y, 1e-9);
        }
    }
    // Without a finite content nothing is written.
    EXPECT_FALSE(canvas->pasteCopiedCanvasItem());
    EXPECT_EQ(editor->project->annotations.size(), 4u);
}

TEST_F(ClipboardTest, aPastedRegionIsSelectedOnTheCanvasAndAPastedAnnotationClearsIt)
{
    addRegion(0);
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("v", true)));
    EXPECT_EQ(annotations().mosaicRegions()->size(), 2u);
    EXPECT_EQ(canvas->state().selectedMosaicIndex, std::optional<std::size_t>(1));

    canvas->state().selectedMosaicIndex.reset();
    selectBox();
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    canvas->state().selectedMosaicIndex = 1;
    ASSERT_TRUE(canvas->handleCanvasClipboardShortcut(chord("v", true)));
    EXPECT_FALSE(canvas->state().selectedMosaicIndex);
}

TEST_F(ClipboardTest, recognisingTextAnUnreadyLeaseIsToldAndTakesTheKey)
{
    editor->activeDrawTool.set(DrawTool::ocrText);
    AnnotationCanvasInputs inputs = canvas->inputs();
    // Ready, with nothing recognised selected, there is nothing to copy.
    inputs.requireReadyForNewOperation = [] {};
    canvas->setInputs(inputs);
    EXPECT_FALSE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    inputs.requireReadyForNewOperation = [] { throw SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::startupInProgress); };
    canvas->setInputs(inputs);
    EXPECT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_EQ(*editor->exports().copyFeedback(), std::optional<std::string>("Kestrovane is still starting up. Try again in a moment."));
}

// The recognised text reaches the desktop's clipboard through Ctrl-C; a write the clipboard refuses is
// told as "Couldn’t copy" and still takes the key, so no other copy acts on it.
TEST(RecognisedTextCopyTest, ctrlCCopiesTheSelectedTextAndARefusedWriteIsToldAndTakesTheKey)
{
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    TextRecognitionSurroundings surroundings;
    const std::shared_ptr<EditorViewModel> editor = surroundings.openScreenshot();
    ScreenshotTextRecognition& recognition = editor->screenshot().textRecognition();
    const RecognizedTextLine line = textLine(0, "Hi", { 0.1, 0.1, 0.4, 0.1 });
    recognition.recognizedTextLines().set({ line });
    recognition.selectRecognizedTextFragments(line.fragments);
    editor->activeDrawTool.set(DrawTool::ocrText);
    QWidget window;
    AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
    inputs.requireReadyForNewOperation = [] {};
    AnnotationCanvasView* canvas = new AnnotationCanvasView(editor, inputs, &window, {});

    EXPECT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_EQ(surroundings.clipboard->contents, std::vector<std::string> { "Hi" });
    EXPECT_EQ(*editor->exports().copyFeedback(), std::optional<std::string>("Copied!"));

    surroundings.clipboard->refusesWrites = true;
    EXPECT_TRUE(canvas->handleCanvasClipboardShortcut(chord("c", true)));
    EXPECT_EQ(surroundings.clipboard->contents, std::vector<std::string> { "Hi" });
    EXPECT_EQ(*editor->exports().copyFeedback(), std::optional<std::string>("Couldn’t copy"));
    // Nothing else took the key: the annotation clipboard stays empty.
    EXPECT_FALSE(editor->annotations().copiedCanvasItem());
}

TEST_F(ClipboardTest, theMenuOffersWhatTheStateAllows)
{
    EXPECT_EQ(describe(canvas->annotationContextMenu()), "");

    addRegion(0);
    EXPECT_EQ(describe(canvas->annotationContextMenu()), "Copy (Ctrl+C) | - | !Delete | -");
    canvas->handleCanvasClipboardShortcut(chord("c", true));
    EXPECT_EQ(describe(canvas->annotationContextMenu()), "Copy (Ctrl+C) | Paste (Ctrl+V) | - | !Delete | -");

    canvas->state().selectedMosaicIndex = 3;
    selectBox();
    EXPECT_EQ(describe(canvas->annotationContextMenu()),
        "Copy (Ctrl+C) | Paste (Ctrl+V) | Duplicate | - | !Delete | - | Undo (Ctrl+Z) | - | !Clear All");

    annotations().selectAnnotation(std::nullopt, std::nullopt);
    EXPECT_EQ(describe(canvas->annotationContextMenu()), "Paste (Ctrl+V) | - | Undo (Ctrl+Z) | - | !Clear All");

    AnnotationCanvasInputs inputs = canvas->inputs();
    inputs.layerMode = AnnotationCanvasLayerMode::committedAnnotations;
    canvas->setInputs(inputs);
    EXPECT_EQ(describe(canvas->annotationContextMenu()), "");
}

TEST_F(ClipboardTest, aVideoOffersToDeleteTheVisibleAnnotationsNeverToClearAll)
{
    const std::vector<Clip> clips { clipOver(0, 60) };
    VideoEditor video { { shownDuring(box, 0, 10, clips) }, clips, MediaKind::video };
    AnnotationCanvasView videoCanvas(video.editor, contentAtOrigin(300, 200), &window, {});
    const std::string menu = describe(videoCanvas.annotationContextMenu());
    EXPECT_NE(menu.find("!Delete Visible Annotations"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Clear All"), std::string::npos) << menu;
}

TEST_F(ClipboardTest, anActionForARegionThatChangedUnderTheOpenMenuDoesNothing)
{
    addRegion(0);
    const std::vector<AnnotationCanvasMenuItem> menu = canvas->annotationContextMenu();
    const Rect other { 0.1, 0.1, 0.1, 0.1 };
    annotations().mosaicRegions().set({ other });
    item(menu, "Delete").action();
    item(menu, "Copy").action();
    ASSERT_EQ(annotations().mosaicRegions()->size(), 1u);
    EXPECT_EQ((*annotations().mosaicRegions())[0], other);
    EXPECT_FALSE(annotations().copiedCanvasItem());

    annotations().mosaicRegions().set({ region });
    item(menu, "Delete").action();
    EXPECT_TRUE(annotations().mosaicRegions()->empty());
    EXPECT_FALSE(canvas->state().selectedMosaicIndex);
}

// The real menu shows the shortcuts and the red destructive items, and its actions run the entries'.
TEST_F(ClipboardTest, theShownMenuCarriesTheEntries)
{
    selectBox();
    DSMenu menu;
    AnnotationCanvasMenuItem::fill(menu, canvas->annotationContextMenu());
    std::vector<QAction*> actions;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            actions.push_back(action);
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0]->text().toStdString(), "Copy");
    EXPECT_EQ(actions[0]->shortcut().toString().toStdString(), "Ctrl+C");
    EXPECT_TRUE(actions[0]->isShortcutVisibleInContextMenu());
    EXPECT_EQ(actions[2]->text().toStdString(), "Delete");
    EXPECT_TRUE(DSMenu::isDestructive(*actions[2]));
    EXPECT_FALSE(DSMenu::isDestructive(*actions[0]));
    actions[2]->trigger();
    EXPECT_TRUE(editor->project->annotations.empty());
    EXPECT_FALSE(*annotations().selectedAnnotationId());
}

}
