#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvas.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/PressCounter.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationChipOutlines.h"

#include "tests/support/ScreenshotFolder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::videoAnnotationCanvasTests {

using namespace kestrovane::test;

TEST(VideoAnnotationCanvasPlacement, thePictureIsCentredAtThePaddingScaleOnWholePoints)
{
    struct Case {
        const char* name;
        Size content;
        Size canvas;
        double scale;
        Rect placed;
    };
    for (const Case& c : {
             Case { "rounded out to whole points", { 800, 450 }, { 1000, 600 }, 0.9, { 140, 97, 720, 406 } },
             Case { "already whole", { 800, 400 }, { 1000, 600 }, 1, { 100, 100, 800, 400 } },
             Case { "larger than the canvas", { 1000, 500 }, { 800, 400 }, 1, { -100, -50, 1000, 500 } },
             Case { "a scale that is not a number counts as 1", { 800, 400 }, { 1000, 600 }, std::numeric_limits<double>::quiet_NaN(), { 100, 100, 800, 400 } },
             Case { "so does a negative one", { 800, 400 }, { 1000, 600 }, -0.5, { 100, 100, 800, 400 } },
         }) {
        SCOPED_TRACE(c.name);
        VideoAnnotationCanvasGeometryInputs inputs;
        inputs.contentSize = c.content;
        inputs.canvasSize = c.canvas;
        inputs.canvasScale = c.scale;
        EXPECT_EQ(VideoAnnotationCanvasGeometry::sourcePlacement(inputs, std::nullopt), c.placed);
        EXPECT_EQ(VideoAnnotationCanvasGeometry::map(inputs).contentRect, c.placed);
    }
}

struct VideoAnnotationCanvasTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    Annotation shown = shownDuring(rectangleAnnotation(), 0, 30, { clipOver(0, 60) });
    VideoEditor editor { { shown } };
    QWidget window;
    // Standing for the video preview beneath the layer.
    PressCounter* preview = new PressCounter(&window);
    VideoAnnotationCanvas* layer = nullptr;
    std::vector<std::string> drags;

    VideoAnnotationCanvasTest()
    {
        window.resize(400, 300);
        preview->setGeometry(0, 0, 400, 300);
        // The outlines change at once, so what the test looks at is what the user ends up with.
        layer = new VideoAnnotationCanvas(editor.editor, &window, [] { return std::optional<DSAnimation>(); });
        layer->setGeometry(0, 0, 400, 300);
        layer->setSizes({ 400, 300 }, { 400, 300 });
        AnnotationCanvasRoutines routines;
        const auto record = [this](const CanvasDragValue&) { drags.push_back("ended"); };
        routines.handleSelectionOnlyDragEnded = record;
        routines.handleMosaicDragEnded = record;
        layer->annotationCanvas().setRoutines(routines);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget& input() { return *window.findChild<QWidget*>("editorPreview_videoAnnotationOverlayInput"); }

    // A click in the layer, as the pointer would land on whichever widget is on top there.
    void click(QPoint at = { 40, 40 })
    {
        QWidget* top = window.childAt(at);
        ASSERT_NE(top, nullptr);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&window, at));
    }
    // Whether a click there reached the preview rather than the canvas.
    bool previewTakes(QPoint at)
    {
        const int before = preview->presses;
        click(at);
        return preview->presses != before;
    }
};

// The overlay takes the pointer only while something is being edited, and never while the video plays.
TEST_F(VideoAnnotationCanvasTest, theOverlayTakesThePointerOnlyWhileAnnotationsAreEdited)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool canvasTakesIt;
    };
    const std::vector<Case> cases = {
        { "nothing edited, away from the annotation", [] {}, false },
        { "an annotation selected", [this] { editor->annotations().selectAnnotation(shown.id, AnnotationSelectionOrigin::canvas); }, true },
        { "the mosaic tool", [this] { editor->activeDrawTool.set(DrawTool::mosaic); }, true },
        { "an annotation edited", [this] { editor->annotations().videoAnnotationEditingID().set(shown.id); }, true },
        { "selected while the video plays",
            [this] {
                editor->annotations().selectAnnotation(shown.id, AnnotationSelectionOrigin::canvas);
                editor->playback().isPlaying().set(true);
            },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->annotations().selectAnnotation(std::nullopt, AnnotationSelectionOrigin::canvas);
        editor->activeDrawTool.set(std::nullopt);
        editor->annotations().videoAnnotationEditingID().set(std::nullopt);
        editor->playback().isPlaying().set(false);
        c.arrange();
        layer->setSizes({ 400, 300 }, { 400, 300 });
        drags.clear();
        const int before = preview->presses;
        click();
        EXPECT_EQ(preview->presses - before, c.canvasTakesIt ? 0 : 1);
        EXPECT_EQ(drags.size(), c.canvasTakesIt ? 1u : 0u);
        EXPECT_EQ(layer->isWatching(), *editor->playback().isPlaying());
    }
}

TEST_F(VideoAnnotationCanvasTest, theOverlayEditsOverThePictureAndTellsTheEditorWhatItEdits)
{
    const AnnotationCanvasView& canvas = layer->annotationCanvas();
    EXPECT_EQ(canvas.inputs().layerMode, AnnotationCanvasLayerMode::editingOverlay);
    const double scale = editor->project->look.canvasScale;
    VideoAnnotationCanvasGeometryInputs placed;
    placed.contentSize = { 400, 300 };
    placed.canvasSize = { 400, 300 };
    placed.canvasScale = scale;
    const Rect picture = VideoAnnotationCanvasGeometry::sourcePlacement(placed, std::nullopt);
    EXPECT_EQ(canvas.inputs().contentOrigin, picture.origin());
    EXPECT_EQ(canvas.inputs().contentSize, picture.size());
    ASSERT_TRUE(canvas.inputs().creationRegion);
    EXPECT_EQ(canvas.inputs().creationRegion->screenRect, picture);
    EXPECT_EQ(canvas.inputs().creationRegion->cornerRadius, 0);
    EXPECT_TRUE(canvas.isVisible());
    EXPECT_EQ(canvas.geometry(), layer->geometry());

    canvas.inputs().onEditingAnnotationChange(shown.id);
    EXPECT_EQ(*editor->annotations().videoAnnotationEditingID(), shown.id);
    // Leaving the screen, nothing is edited there any more.
    layer->hide();
    EXPECT_FALSE(canvas.isVisible());
    EXPECT_FALSE(*editor->annotations().videoAnnotationEditingID());
    layer->show();
    EXPECT_TRUE(canvas.isVisible());
}

}

namespace kestrovane::videoAnnotationCanvasTests {

// While nothing is edited the canvas takes the pointer only within 12 points of a visible
// annotation's box; the preview beneath gets the rest.
TEST_F(VideoAnnotationCanvasTest, idleClicksReachTheCanvasOnlyNearAVisibleAnnotation)
{
    const Rect content = layer->mapping().contentRect;
    // The rectangle's box starts half-way across the content.
    const int left = static_cast<int>(content.x + 0.5 * content.width);
    const int middle = static_cast<int>(content.y + 0.65 * content.height);
    const QPoint near(left - 10, middle);
    const QPoint beyond(left - 13, middle);
    EXPECT_FALSE(previewTakes(near));
    EXPECT_TRUE(previewTakes(beyond));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool previewTakesBeyond;
        bool previewTakesNear;
    };
    const std::vector<Case> cases = {
        { "the mosaic tool", [this] { editor->activeDrawTool.set(DrawTool::mosaic); }, false, false },
        { "video annotation mode", [this] { editor->annotations().toggleVideoAnnotationMode(); }, false, false },
        { "playing", [this] { editor->playback().isPlaying().set(true); }, true, true },
        { "the annotation's time passed", [this] { editor->playback().currentTime().set(40); }, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        layer->setSizes({ 400, 300 }, { 400, 300 });
        EXPECT_EQ(previewTakes(beyond), c.previewTakesBeyond);
        EXPECT_EQ(previewTakes(near), c.previewTakesNear);
        editor->activeDrawTool.set(std::nullopt);
        if (editor->annotations().isVideoAnnotationModeActive())
            editor->annotations().toggleVideoAnnotationMode();
        editor->playback().isPlaying().set(false);
        editor->playback().currentTime().set(0);
    }
}

TEST_F(VideoAnnotationCanvasTest, theSelectedChipsVisibleMembersAreOutlinedAndHiddenWhileWatching)
{
    Annotation later = shownDuring(arrowAnnotation(), 40, 50, { clipOver(0, 60) });
    Project project = *editor->project;
    project.annotations.push_back(later);
    editor->project.set(project);
    editor->annotations().selectedVideoAnnotationChipMemberIDs().set({ shown.id, later.id });
    layer->setSizes({ 400, 300 }, { 400, 300 });
    const VideoAnnotationChipOutlines& outlines = layer->chipOutlines();
    const Rect content = layer->mapping().contentRect;
    ASSERT_EQ(outlines.boxes().size(), 1u);
    EXPECT_EQ(outlines.boxes()[0], VideoAnnotationCanvasGeometry::chipOutlineBoxes({ shown }, { shown.id }, content)[0]);
    EXPECT_TRUE(outlines.isVisible());
    EXPECT_TRUE(outlines.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(outlines.geometry(), layer->geometry());

    editor->playback().isPlaying().set(true);
    layer->setSizes({ 400, 300 }, { 400, 300 });
    EXPECT_FALSE(outlines.isVisible());
    editor->playback().isPlaying().set(false);
    layer->setSizes({ 400, 300 }, { 400, 300 });
    EXPECT_TRUE(outlines.isVisible());

    // The later member shows when its time comes, the first goes.
    editor->playback().currentTime().set(45);
    layer->setSizes({ 400, 300 }, { 400, 300 });
    ASSERT_EQ(outlines.boxes().size(), 1u);
    EXPECT_EQ(outlines.boxes()[0].id, later.id);
}

}

namespace kestrovane::videoAnnotationCanvasTests {

TEST_F(VideoAnnotationCanvasTest, outlinesFadeInAndOutFromWhatShowsNow)
{
    VideoAnnotationChipOutlines outlines(nullptr, [] { return std::optional<DSAnimation>(DSAnimation::easeOut(0.2)); });
    const OutlineBox first { Uuid::random(), { 10, 10, 50, 40 } };
    const OutlineBox second { Uuid::random(), { 100, 10, 50, 40 } };
    outlines.setBoxes({ first });
    // Coming in, it starts clear.
    ASSERT_TRUE(outlines.shown().empty());
    outlines.setBoxes({ second });
    // The first goes from where it was (still clear), the second comes in: neither shows yet.
    EXPECT_TRUE(outlines.shown().empty());

    VideoAnnotationChipOutlines atOnce(nullptr, [] { return std::optional<DSAnimation>(); });
    atOnce.setBoxes({ first });
    ASSERT_EQ(atOnce.shown().size(), 1u);
    EXPECT_EQ(atOnce.shown()[0].opacity, 1);
    EXPECT_EQ(atOnce.shown()[0].rect, QRectF(10, 10, 50, 40));
    atOnce.setBoxes({});
    EXPECT_TRUE(atOnce.shown().empty());
}

// A picture to look at: a selected rectangle's chrome, the ghost of a chip member whose time has not
// come, and the outline of the chip's visible member, over a dark stand-in for the video.
TEST_F(VideoAnnotationCanvasTest, aScreenshotOfTheCanvasWithASelectionAGhostAndChipOutlines)
{
    Annotation later = shownDuring(arrowAnnotation(), 40, 50, { clipOver(0, 60) });
    Annotation member = shownDuring(annotationOfKind(Annotation::Ellipse { { 0.1, 0.55 }, { 0.35, 0.85 } }), 0, 30, { clipOver(0, 60) });
    Project project = *editor->project;
    project.annotations.push_back(later);
    project.annotations.push_back(member);
    editor->project.set(project);
    editor->annotations().selectAnnotation(shown.id, AnnotationSelectionOrigin::canvas);
    editor->annotations().selectedVideoAnnotationChipMemberIDs().set({ later.id, member.id });
    editor->playback().currentTime().set(10);
    preview->setAutoFillBackground(true);
    QPalette dark = preview->palette();
    dark.setColor(QPalette::Window, QColor(40, 44, 52));
    preview->setPalette(dark);
    layer->setSizes({ 400, 300 }, { 400, 300 });
    ASSERT_EQ(editor->annotations().videoAnnotationGhosts().size(), 1u);
    ASSERT_EQ(layer->chipOutlines().boxes().size(), 1u);
    const QImage picture = window.grab().toImage();
    // The ghost's outline lies around the arrow, which is not drawn by the preview now.
    const std::filesystem::path folder = screenshotFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "video-annotation-canvas.png").string())));
}

}
