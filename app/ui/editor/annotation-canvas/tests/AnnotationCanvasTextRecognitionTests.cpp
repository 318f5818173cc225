#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/editor/screenshot/tests/TextRecognitionTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "tests/support/ScreenshotFolder.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasTextRecognitionTests {

using namespace kestrovane::test;

// Two recognised lines on a 320 × 160 screenshot canvas, one letter a fragment 40 points wide: "Hello"
// from x 20 to 220 over y 40 to 60, "World" the same over y 100 to 120. Along a line the caret moves on
// past the first letter's middle (40), at the shared edges of the letters (60, 100, 140, 180) and past
// the last letter's middle (200).
struct TextRecognitionCanvasTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    TextRecognitionSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor = surroundings.openScreenshot();
    ScreenshotTextRecognition& recognition = editor->screenshot().textRecognition();
    RecognizedTextLine hello = textLine(0, "Hello", { 0.0625, 0.25, 0.625, 0.125 });
    RecognizedTextLine world = textLine(1, "World", { 0.0625, 0.625, 0.625, 0.125 });
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    TextRecognitionCanvasTest()
    {
        window.resize(320, 160);
        AnnotationCanvasInputs inputs = contentAtOrigin(320, 160);
        inputs.requireReadyForNewOperation = [] {};
        canvas = new AnnotationCanvasView(editor, inputs, &window, {});
        canvas->setGeometry(0, 0, 320, 160);
        recognition.recognizedTextLines().set({ hello, world });
        editor->activeDrawTool.set(DrawTool::ocrText);
        surroundings.executor.runUntilIdle();
    }

    std::string selectedText() const { return joinedTexts(recognition.selectedRecognizedTextFragments()); }
    Size size() const { return { 320, 160 }; }
    QWidget& input() { return *window.findChild<QWidget*>("editorPreview_annotationCanvasInput"); }

    QImage painted() const
    {
        QImage image(320, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(250, 250, 250));
        QPainter painter(&image);
        canvas->paintLayers(painter);
        return image;
    }
};

TEST_F(TextRecognitionCanvasTest, theLayoutsAreKeptUntilTheLinesTheGeometryOrTheSizeChange)
{
    const RecognizedTextLineLayout* built = canvas->recognizedTextLineLayouts(size()).data();
    ASSERT_EQ(canvas->recognizedTextLineLayouts(size()).size(), 2u);
    // The fragments are mapped into the content rectangle and grown by a point.
    EXPECT_EQ(canvas->recognizedTextLineLayouts(size())[0].fragments[0].rect, (Rect { 19, 39, 42, 22 }));

    // Equal lines published again are the same lines.
    recognition.recognizedTextLines().set({ hello, world });
    EXPECT_EQ(canvas->recognizedTextLineLayouts(size()).data(), built);

    struct Case {
        std::string name;
        std::function<void()> change;
        Size size;
        double firstLeft;
    };
    AnnotationCanvasInputs moved = contentAtOrigin(320, 160);
    moved.contentOrigin = Point { 10, 0 };
    RecognizedTextLine shorter = textLine(0, "Hell", { 0.0625, 0.25, 0.5, 0.125 });
    const std::vector<Case> cases {
        { "another size", [] {}, { 320, 161 }, 19 },
        { "back to the first size", [] {}, { 320, 160 }, 19 },
        { "the content moved", [&] { canvas->setInputs(moved); }, { 320, 160 }, 29 },
        { "other lines", [&] { recognition.recognizedTextLines().set({ shorter, world }); }, { 320, 160 }, 29 },
    };
    Size last = size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecognizedTextLineLayout* before = canvas->recognizedTextLineLayouts(last).data();
        last = c.size;
        c.change();
        const std::vector<RecognizedTextLineLayout>& rebuilt = canvas->recognizedTextLineLayouts(c.size);
        EXPECT_NE(rebuilt.data(), before);
        EXPECT_DOUBLE_EQ(rebuilt[0].fragments[0].rect.x, c.firstLeft);
        // Once rebuilt, the next look reuses them.
        EXPECT_EQ(canvas->recognizedTextLineLayouts(c.size).data(), rebuilt.data());
    }
}

// Each step is a report of the input widget: a press (the gesture's first change), the pointer dragged
// to a point, or the release there. The selection is read after each step.
TEST_F(TextRecognitionCanvasTest, aDragSelectsFromTheCaretUnderItsPressAndAClickOnlyClears)
{
    struct Step {
        Point at;
        std::string selected;
    };
    struct Case {
        std::string name;
        bool loading;
        Point press;
        std::vector<Step> drags;
        Step release;
    };
    const std::vector<Case> cases {
        { "a click 3.9 points long clears", false, { 58, 50 }, {}, { { 61.9, 50 }, "" } },
        { "4 points is a drag", false, { 58, 50 }, {}, { { 62, 50 }, "e" } },
        { "the selection follows the drag", false, { 58, 50 }, { { { 120, 50 }, "el" }, { { 190, 110 }, "elloWorl" } }, { { 210, 110 }, "elloWorld" } },
        { "back onto its anchor clears", false, { 58, 50 }, { { { 120, 50 }, "el" }, { { 50, 50 }, "" } }, { { 50, 50 }, "" } },
        { "far from any line selects nothing", false, { 310, 155 }, { { { 120, 50 }, "" } }, { { 120, 50 }, "" } },
        { "while recognition runs the selection stays", true, { 58, 50 }, { { { 120, 50 }, "World" } }, { { 120, 50 }, "World" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recognition.selectRecognizedTextFragments(world.fragments);
        recognition.recognizedTextIsLoading().set(c.loading);
        canvas->dragChanged(CanvasDragValue::from(c.press, c.press));
        EXPECT_EQ(selectedText(), c.loading ? "World" : "") << "a press clears, unless recognition runs";
        for (const Step& drag : c.drags) {
            canvas->dragChanged(CanvasDragValue::from(c.press, drag.at));
            EXPECT_EQ(selectedText(), drag.selected);
        }
        canvas->dragEnded(CanvasDragValue::from(c.press, c.release.at));
        EXPECT_EQ(selectedText(), c.release.selected);
        EXPECT_EQ(recognition.recognizedTextSelectionRange()->has_value(), !c.release.selected.empty() && !c.loading);
        EXPECT_FALSE(canvas->state().textRecognitionDragStart);
        EXPECT_FALSE(canvas->state().textRecognitionDragAnchorCaret);
    }

    // Without lines a press clears and a drag selects nothing.
    recognition.recognizedTextIsLoading().set(false);
    recognition.recognizedTextLines().set({});
    canvas->dragChanged(CanvasDragValue::from({ 58, 50 }, { 58, 50 }));
    canvas->dragChanged(CanvasDragValue::from({ 58, 50 }, { 210, 110 }));
    canvas->dragEnded(CanvasDragValue::from({ 58, 50 }, { 210, 110 }));
    EXPECT_TRUE(recognition.recognizedTextSelectedFragmentIDs()->empty());
    EXPECT_FALSE(recognition.recognizedTextSelectionRange()->has_value());
}

// As a person does it: the pointer pressed on the H, dragged to the end of "World", released; Ctrl-C
// copies the two lines.
TEST_F(TextRecognitionCanvasTest, textDraggedOverWithThePointerIsCopiedLineByLine)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(&input(), Qt::LeftButton, {}, QPoint(30, 50));
    QTest::mouseMove(&input(), QPoint(150, 80));
    QTest::mouseMove(&input(), QPoint(218, 110));
    QTest::mouseRelease(&input(), Qt::LeftButton, {}, QPoint(218, 110));
    EXPECT_EQ(selectedText(), "HelloWorld");

    EditorKeyEvent copy;
    copy.characters = "c";
    copy.chord = { .keyCode = std::nullopt, .command = true, .option = false, .control = false, .shift = false };
    EXPECT_TRUE(canvas->handleCanvasClipboardShortcut(copy));
    EXPECT_EQ(surroundings.clipboard->contents, std::vector<std::string> { "Hello\nWorld" });
}

TEST_F(TextRecognitionCanvasTest, theLineUnderThePointerIsHighlightedOnlyWhileNothingIsSelected)
{
    EXPECT_TRUE(canvas->polishedRecognizedTextHoverRects(size(), 1).empty()) << "no pointer";
    canvas->hover(Point { 120, 50 });
    // Hello's text, 22 points tall, becomes 24.64 tall about its middle with 2 points more at each side,
    // snapped outwards.
    EXPECT_EQ(canvas->polishedRecognizedTextHoverRects(size(), 1), (std::vector<Rect> { { 17, 37, 206, 26 } }));
    canvas->hover(Point { 120, 88 });
    EXPECT_TRUE(canvas->polishedRecognizedTextHoverRects(size(), 1).empty()) << "between the lines' hit areas";

    canvas->hover(Point { 120, 110 });
    EXPECT_EQ(canvas->polishedRecognizedTextHoverRects(size(), 1), (std::vector<Rect> { { 17, 97, 206, 26 } }));
    canvas->state().textRecognitionDragStart = Point { 120, 110 };
    EXPECT_TRUE(canvas->polishedRecognizedTextHoverRects(size(), 1).empty()) << "while dragging";
    canvas->state().textRecognitionDragStart.reset();
    recognition.selectRecognizedTextFragments({ hello.fragments[1] });
    EXPECT_TRUE(canvas->polishedRecognizedTextHoverRects(size(), 1).empty()) << "with fragments selected";
    // A selection made by identifiers alone shows: the "e" from its left edge to its right.
    EXPECT_EQ(canvas->polishedRecognizedTextSelectionRects(size(), 1), (std::vector<Rect> { { 57, 37, 46, 26 } }));
    canvas->hover(std::nullopt);
    EXPECT_TRUE(canvas->polishedRecognizedTextHoverRects(size(), 1).empty());
}

TEST_F(TextRecognitionCanvasTest, theHighlightsAreDrawnInTheAccentOnlyUnderTheTextRecognitionTool)
{
    const auto tinted = [](QColor colour) { return colour.red() != colour.blue(); };
    canvas->hover(Point { 120, 50 });
    const QImage hovered = painted();
    EXPECT_TRUE(tinted(hovered.pixelColor(120, 50))) << "the hover fill";
    EXPECT_FALSE(tinted(hovered.pixelColor(120, 110)));

    canvas->dragChanged(CanvasDragValue::from({ 58, 110 }, { 58, 110 }));
    canvas->dragChanged(CanvasDragValue::from({ 58, 110 }, { 150, 110 }));
    canvas->dragEnded(CanvasDragValue::from({ 58, 110 }, { 150, 110 }));
    ASSERT_EQ(selectedText(), "orl");
    const QImage selected = painted();
    EXPECT_TRUE(tinted(selected.pixelColor(120, 110))) << "the selection fill";
    EXPECT_FALSE(tinted(selected.pixelColor(40, 110))) << "W is not selected";
    EXPECT_FALSE(tinted(selected.pixelColor(120, 50))) << "no hover while text is selected";
    // The selection is stronger than the hover.
    EXPECT_LT(selected.pixelColor(120, 110).blue(), hovered.pixelColor(120, 50).blue());

    const std::filesystem::path folder = screenshotFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(hovered.save(QString::fromStdString((folder / "annotation-canvas-recognised-text-hover.png").string())));
    EXPECT_TRUE(selected.save(QString::fromStdString((folder / "annotation-canvas-recognised-text-selection.png").string())));

    editor->activeDrawTool.set(DrawTool::select);
    recognition.selectRecognizedTextFragments(world.fragments);
    EXPECT_FALSE(tinted(painted().pixelColor(120, 110))) << "another tool draws no recognised text";
}

}
