#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/PressCounter.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane {
namespace {

using namespace kestrovane::test;

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

int countPixels(const QImage& image, const std::function<bool(QColor)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y));
    return count;
}

bool isRed(QColor colour) { return colour.alpha() > 150 && colour.red() > 150 && colour.green() < 90 && colour.blue() < 90; }
bool isGreen(QColor colour) { return colour.alpha() > 150 && colour.green() > 150 && colour.red() < 90 && colour.blue() < 90; }

struct AnnotationCanvasViewTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    Annotation selected = rectangleAnnotation();
    Annotation other = arrowAnnotation();
    VideoEditor editor { { other, selected }, { clipOver(0, 60) }, MediaKind::screenshot };
    std::vector<std::string> calls;
    QWidget window;
    PressCounter* beneath = new PressCounter(&window);

    AnnotationCanvasViewTest()
    {
        window.resize(300, 200);
        beneath->setGeometry(0, 0, 300, 200);
        editor->annotations().selectAnnotation(selected.id, AnnotationSelectionOrigin::canvas);
    }

    AnnotationCanvasInputs inputs(AnnotationCanvasLayerMode mode)
    {
        AnnotationCanvasInputs inputs;
        inputs.contentSize = { 300, 200 };
        inputs.canvasSize = { 300, 200 };
        inputs.contentOrigin = Point { 0, 0 };
        inputs.layerMode = mode;
        return inputs;
    }

    // Every hook records its name; the selection box paints a green square over its annotation's start.
    AnnotationCanvasRoutines recordingRoutines()
    {
        AnnotationCanvasRoutines routines;
        const auto record = [this](std::string name) {
            return [this, name](const CanvasDragValue& value) {
                calls.push_back(name + " " + std::to_string(int(value.location.x)) + "," + std::to_string(int(value.translation.x)));
            };
        };
        routines.handleAnnotationDragChanged = record("annotationChanged");
        routines.handleAnnotationDragEnded = record("annotationEnded");
        routines.handleSelectionOnlyDragEnded = record("selectionOnlyEnded");
        routines.handleCropDragChanged = record("cropChanged");
        routines.handleMosaicDragChanged = record("mosaicChanged");
        routines.handleMosaicDragEnded = record("mosaicEnded");
        routines.handleFreehandDragChanged = record("freehandChanged");
        routines.handleFreehandDragEnded = record("freehandEnded");
        routines.updateCursor = [this](Point at) { calls.push_back("updateCursor " + std::to_string(int(at.x))); };
        routines.clearPushedCursor = [this] { calls.push_back("clearPushedCursor"); };
        routines.toolChangeCleanUp = [this] { calls.push_back("toolChangeCleanUp"); };
        routines.annotationContextMenu = [this](QMenu& menu) {
            calls.push_back("contextMenu");
            menu.addAction("Copy");
        };
        routines.drawSelectionBox = [this](QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry&) {
            calls.push_back(annotation.id == selected.id ? "selectionBox selected" : "selectionBox other");
            painter.fillRect(QRectF(150, 100, 20, 20), Qt::green);
        };
        return routines;
    }

    AnnotationCanvasView& makeCanvas(AnnotationCanvasLayerMode mode)
    {
        auto* canvas = new AnnotationCanvasView(editor.editor, inputs(mode), &window, recordingRoutines());
        canvas->setGeometry(0, 0, 300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return *canvas;
    }

    // The calls of the gesture's handlers, without those of painting, hover and the tool's change.
    std::vector<std::string> gestureCalls() const
    {
        std::vector<std::string> gesture = calls;
        std::erase_if(gesture, [](const std::string& call) {
            return call.starts_with("selectionBox") || call.starts_with("updateCursor") || call.starts_with("clearPushedCursor")
                || call.starts_with("toolChangeCleanUp");
        });
        return gesture;
    }

    QWidget& inputArea() { return *window.findChild<QWidget*>("editorPreview_annotationCanvasInput"); }

    static QImage painted(AnnotationCanvasView& canvas)
    {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        canvas.render(&image);
        return image;
    }
};

TEST_F(AnnotationCanvasViewTest, eachLayerModeDrawsItsLayers)
{
    struct Case {
        AnnotationCanvasLayerMode mode;
        bool drawsBodies;
        bool drawsChrome;
    };
    for (const Case& c : std::vector<Case> {
             { AnnotationCanvasLayerMode::combined, true, true },
             { AnnotationCanvasLayerMode::committedAnnotations, true, false },
             { AnnotationCanvasLayerMode::editingOverlay, false, true },
         }) {
        SCOPED_TRACE(int(c.mode));
        calls.clear();
        AnnotationCanvasView canvas(editor.editor, inputs(c.mode), nullptr, recordingRoutines());
        canvas.resize(300, 200);
        const QImage image = painted(canvas);
        EXPECT_EQ(countPixels(image, isRed) > 0, c.drawsBodies);
        EXPECT_EQ(countPixels(image, isGreen) > 0, c.drawsChrome);
        EXPECT_EQ(calls, c.drawsChrome ? std::vector<std::string> { "selectionBox selected" } : std::vector<std::string> {});
    }
}

// A canvas inside its window paints into the window's pixels, away from their origin. Its annotations
// are the same on every repaint, when an unchanged one is drawn from its kept picture, as drawn alone.
TEST_F(AnnotationCanvasViewTest, aCanvasAwayFromTheWindowsOriginRepaintsItsAnnotationsWhole)
{
    editor->annotations().selectAnnotation(std::nullopt, std::nullopt);
    const QPoint place(200, 150);
    window.resize(520, 380);
    beneath->hide();
    auto* canvas = new AnnotationCanvasView(editor.editor, inputs(AnnotationCanvasLayerMode::combined), &window, {});
    canvas->setGeometry(QRect(place, QSize(300, 200)));
    AnnotationCanvasView alone(editor.editor, inputs(AnnotationCanvasLayerMode::combined), nullptr, {});
    alone.resize(300, 200);
    const int expected = countPixels(painted(alone), isRed);
    ASSERT_GT(expected, 0);
    for (int paint = 1; paint <= 3; ++paint) {
        SCOPED_TRACE(paint);
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.render(&image);
        const QImage inCanvas = image.copy(QRect(place, canvas->size()));
        EXPECT_NEAR(countPixels(inCanvas, isRed), expected, expected / 50);
        EXPECT_TRUE(isRed(inCanvas.pixelColor(270, 140))) << "the rectangle's lower right side, far from the window's origin";
    }
}

// The preview of a text resized to any size, its label drawn from its kept picture as the canvas lies in
// its window, holds every letter inside the label.
TEST_F(AnnotationCanvasViewTest, aResizedTextKeepsItsLettersInsideItsLabelInThePreview)
{
    const QPoint place(200, 150);
    window.resize(520, 380);
    beneath->hide();
    auto* canvas = new AnnotationCanvasView(editor.editor, inputs(AnnotationCanvasLayerMode::combined), &window, {});
    canvas->setGeometry(QRect(place, QSize(300, 200)));
    for (const double fontSize : { 0.05, 0.083, 0.11, 0.137 }) {
        SCOPED_TRACE(fontSize);
        Annotation text = annotationOfKind(Annotation::Text { "Hello world", { 0.05, 0.3 }, fontSize });
        text.color = { 1, 0, 0, 1 };
        text.textBackground = true;
        Project project = *editor->project;
        project.annotations = { text };
        editor->project.set(project);
        editor->annotations().selectAnnotation(std::nullopt, std::nullopt);
        for (int paint = 1; paint <= 3; ++paint) {
            SCOPED_TRACE(paint);
            QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            window.render(&image, {}, {}, QWidget::DrawChildren);
            const QImage shown = image.copy(QRect(place, canvas->size()));
            QRect label;
            QRect letters;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QColor colour = shown.pixelColor(x, y);
                    if (isRed(colour))
                        label |= QRect(x, y, 1, 1);
                    if (colour.green() > 60)
                        letters |= QRect(x, y, 1, 1);
                }
            ASSERT_FALSE(label.isEmpty());
            ASSERT_FALSE(letters.isEmpty());
            EXPECT_TRUE(label.adjusted(1, 1, -1, -1).contains(letters)) << "label " << label.x() << "," << label.y() << " " << label.width() << "x"
                                                                       << label.height() << "; letters " << letters.x() << "," << letters.y() << " "
                                                                       << letters.width() << "x" << letters.height();
        }
    }
}

TEST_F(AnnotationCanvasViewTest, theSelectedAnnotationsChromeIsCoveredByLaterAnnotations)
{
    // The rectangle's outline runs through (150, 100); drawn after the selected arrow's chrome, it covers it.
    editor->annotations().selectAnnotation(other.id, AnnotationSelectionOrigin::canvas);
    AnnotationCanvasView canvas(editor.editor, inputs(AnnotationCanvasLayerMode::combined), nullptr, recordingRoutines());
    canvas.resize(300, 200);
    const QImage image = painted(canvas);
    EXPECT_TRUE(isRed(image.pixelColor(150, 110)));
    EXPECT_TRUE(isGreen(image.pixelColor(160, 110)));
}

TEST_F(AnnotationCanvasViewTest, theCommittedModeLeavesOutTheExcludedAnnotationAndTakesNoInput)
{
    AnnotationCanvasInputs committed = inputs(AnnotationCanvasLayerMode::committedAnnotations);
    committed.excludedAnnotationId = selected.id;
    committed.excludedAnnotationId = selected.id;
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::committedAnnotations);
    canvas.setInputs(committed);
    const QImage image = painted(canvas);
    // Only the arrow is left, in the upper left.
    EXPECT_GT(countPixels(image.copy(0, 0, 140, 100), isRed), 0);
    EXPECT_EQ(countPixels(image.copy(140, 90, 160, 110), isRed), 0);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 100));
    canvas.hover(Point { 10, 10 });
    QMenu menu;
    canvas.fillContextMenu(menu);
    EXPECT_EQ(beneath->presses, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(menu.isEmpty());
    EXPECT_FALSE(canvas.state().hoverPoint);
}

TEST_F(AnnotationCanvasViewTest, theGestureGoesToTheHandlersOfTheToolInHand)
{
    struct Case {
        std::optional<DrawTool> tool;
        std::string changed;
        std::string ended;
    };
    const std::vector<Case> cases = {
        { std::nullopt, "annotationChanged", "selectionOnlyEnded" },
        { DrawTool::select, "annotationChanged", "selectionOnlyEnded" },
        { DrawTool::crop, "cropChanged", "" },
        { DrawTool::ocrText, "", "" },
        { DrawTool::mosaic, "mosaicChanged", "mosaicEnded" },
        { DrawTool::text, "annotationChanged", "annotationEnded" },
        { DrawTool::arrow, "annotationChanged", "annotationEnded" },
        { DrawTool::rectangle, "annotationChanged", "annotationEnded" },
        { DrawTool::roundedRectangle, "annotationChanged", "annotationEnded" },
        { DrawTool::ellipse, "annotationChanged", "annotationEnded" },
        { DrawTool::line, "annotationChanged", "annotationEnded" },
        { DrawTool::highlight, "annotationChanged", "annotationEnded" },
        { DrawTool::loupe, "annotationChanged", "annotationEnded" },
        { DrawTool::number, "annotationChanged", "annotationEnded" },
        { DrawTool::freehand, "freehandChanged", "freehandEnded" },
    };
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::combined);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool ? int(*c.tool) : -1);
        editor->activeDrawTool.set(c.tool);
        canvas.state().cropDragMode = CropInteraction::moving;
        calls.clear();
        QTest::mousePress(&inputArea(), Qt::LeftButton, {}, QPoint(40, 50));
        QTest::mouseMove(&inputArea(), QPoint(70, 60));
        QTest::mouseRelease(&inputArea(), Qt::LeftButton, {}, QPoint(90, 60));
        std::vector<std::string> expected;
        if (!c.changed.empty())
            expected = { c.changed + " 40,0", c.changed + " 70,30" };
        if (!c.ended.empty())
            expected.push_back(c.ended + " 90,50");
        EXPECT_EQ(gestureCalls(), expected);
        // The end of a crop drag resets the crop interaction; other tools leave it alone.
        EXPECT_EQ(canvas.state().cropDragMode, c.tool == DrawTool::crop ? CropInteraction::none : CropInteraction::moving);
    }
}

TEST_F(AnnotationCanvasViewTest, aDragCancelledByEscapeDeliversNothingMoreAndTheNextPressIsNormal)
{
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::combined);
    editor->activeDrawTool.set(DrawTool::arrow);
    calls.clear();
    canvas.dragChanged(CanvasDragValue::from({ 10, 10 }, { 20, 10 }));
    canvas.state().isDragCancelledByEscape = true;
    canvas.dragChanged(CanvasDragValue::from({ 10, 10 }, { 30, 10 }));
    canvas.dragEnded(CanvasDragValue::from({ 10, 10 }, { 40, 10 }));
    EXPECT_FALSE(canvas.state().isDragCancelledByEscape);
    canvas.dragChanged(CanvasDragValue::from({ 50, 10 }, { 50, 10 }));
    canvas.dragEnded(CanvasDragValue::from({ 50, 10 }, { 50, 10 }));
    EXPECT_EQ(calls, (std::vector<std::string> { "annotationChanged 20,10", "annotationChanged 50,0", "annotationEnded 50,0" }));
}

TEST_F(AnnotationCanvasViewTest, thePointerOutsideTheInteractionPathReachesTheWidgetBeneath)
{
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::editingOverlay);
    AnnotationCanvasInputs masked = inputs(AnnotationCanvasLayerMode::editingOverlay);
    QPainterPath path;
    path.addRect(0, 0, 100, 100);
    masked.interactionPath = path;
    canvas.setInputs(masked);
    calls.clear();

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(120, 50));
    EXPECT_EQ(beneath->presses, 1);
    EXPECT_TRUE(gestureCalls().empty());

    // A press without movement is one change and one end.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(beneath->presses, 1);
    EXPECT_EQ(gestureCalls(), (std::vector<std::string> { "annotationChanged 50,0", "selectionOnlyEnded 50,0" }));

    // An empty path takes nothing: every press reaches the widget beneath.
    masked.interactionPath = QPainterPath();
    canvas.setInputs(masked);
    calls.clear();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(beneath->presses, 2);
    EXPECT_TRUE(gestureCalls().empty());
}

TEST_F(AnnotationCanvasViewTest, hoverFollowsThePointerAndLeavingClearsTheCursor)
{
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::combined);
    editor->annotations().selectAnnotation(std::nullopt, std::nullopt);
    settle();
    calls.clear();
    QTest::mouseMove(window.windowHandle(), QPoint(60, 40));
    ASSERT_TRUE(canvas.state().hoverPoint);
    EXPECT_EQ(*canvas.state().hoverPoint, (Point { 60, 40 }));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&inputArea(), &leave);
    EXPECT_FALSE(canvas.state().hoverPoint);
    EXPECT_EQ(calls, (std::vector<std::string> { "updateCursor 60", "clearPushedCursor" }));

    QMenu menu;
    canvas.fillContextMenu(menu);
    EXPECT_EQ(menu.actions().size(), 1);
}

TEST_F(AnnotationCanvasViewTest, staleTextSessionsChangeNothingAndNeverTakeTheNewCommitAway)
{
    auto pending = std::make_shared<EditorPendingInputCommit>();
    std::vector<AnnotationTextBridgeCallbacks> bridges;
    AnnotationCanvasRoutines routines = recordingRoutines();
    routines.activeTextOrigin = [] { return std::optional(Point { 40, 40 }); };
    routines.textInputBridge = [&](const AnnotationTextInputBridge& bridge, QWidget* parent) {
        bridges.push_back(bridge.callbacks);
        return std::make_unique<AnnotationTextInputHostView>(bridge, editor->mainExecutor(), nullptr, parent);
    };
    AnnotationCanvasInputs withPending = inputs(AnnotationCanvasLayerMode::combined);
    withPending.pendingInputCommit = pending;
    AnnotationCanvasView canvas(editor.editor, withPending, nullptr, routines);
    canvas.updateActiveTextLayers();
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_TRUE(*pending->hasPendingEdits());
    int firstCommits = 0, secondCommits = 0;
    bridges[0].onCommitHandlerChange([&] { ++firstCommits; });

    // A new session replaces the bridge: the first withdraws its commit and its pending mark.
    const Uuid first = canvas.state().textInputSessionID;
    canvas.state().textInputSessionID = Uuid::random();
    canvas.updateActiveTextLayers();
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_EQ(bridges[0].sessionID, first);
    EXPECT_EQ(bridges[1].sessionID, canvas.state().textInputSessionID);
    EXPECT_TRUE(editor->annotations().commitAnnotationTextInput()) << "the new input offers its commit at once";
    bridges[1].onCommitHandlerChange([&] { ++secondCommits; });
    bridges[1].onTextChange(u"Hello");
    bridges[1].onSelectionChange(5, 0);

    // The old bridge reporting late changes nothing, also not the commit.
    bridges[0].onTextChange(u"stale");
    bridges[0].onSelectionChange(1, 2);
    bridges[0].onCommitHandlerChange(nullptr);
    bridges[0].onCommitHandlerChange([&] { ++firstCommits; });
    EXPECT_EQ(canvas.state().textContent, u"Hello");
    EXPECT_EQ(canvas.state().textSelectionRange, (AnnotationTextRange { 5, 0 }));
    ASSERT_TRUE(editor->annotations().commitAnnotationTextInput());
    editor->annotations().commitAnnotationTextInput()();
    EXPECT_EQ(firstCommits, 0);
    EXPECT_EQ(secondCommits, 1);
    EXPECT_TRUE(*pending->hasPendingEdits());

    // The current bridge withdrawing its own commit does clear it.
    bridges[1].onCommitHandlerChange(nullptr);
    EXPECT_FALSE(editor->annotations().commitAnnotationTextInput());
}

TEST_F(AnnotationCanvasViewTest, reactionsRunOnAChangeOnly)
{
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::combined);
    calls.clear();
    // The tool's reaction runs on the turn after the change, once the new tool is stored.
    editor->activeDrawTool.set(*editor->activeDrawTool);
    editor.advance(0);
    EXPECT_TRUE(calls.empty());
    editor->activeDrawTool.set(DrawTool::mosaic);
    EXPECT_TRUE(calls.empty());
    editor.advance(0);
    EXPECT_EQ(calls, (std::vector<std::string> { "toolChangeCleanUp" }));
    // A change and its undoing within one turn are no change.
    editor->activeDrawTool.set(DrawTool::arrow);
    editor->activeDrawTool.set(DrawTool::mosaic);
    editor.advance(0);
    EXPECT_EQ(calls, (std::vector<std::string> { "toolChangeCleanUp" }));

    editor->annotations().mosaicRegions().set({ { 0.1, 0.1, 0.2, 0.2 }, { 0.5, 0.5, 0.2, 0.2 } });
    canvas.state().selectedMosaicIndex = 1;
    editor->annotations().mosaicRegions().set({ { 0.1, 0.1, 0.3, 0.3 }, { 0.5, 0.5, 0.2, 0.2 } });
    EXPECT_EQ(canvas.state().selectedMosaicIndex, 1u);
    editor->annotations().mosaicRegions().set({ { 0.1, 0.1, 0.3, 0.3 } });
    EXPECT_FALSE(canvas.state().selectedMosaicIndex);

    std::vector<std::optional<Uuid>> told;
    AnnotationCanvasInputs telling = inputs(AnnotationCanvasLayerMode::combined);
    telling.onEditingAnnotationChange = [&told](std::optional<Uuid> id) { told.push_back(id); };
    canvas.setInputs(telling);
    canvas.setEditingTextAnnotationId(selected.id);
    canvas.setEditingTextAnnotationId(selected.id);
    canvas.setEditingTextAnnotationId(std::nullopt);
    EXPECT_EQ(told, (std::vector<std::optional<Uuid>> { selected.id, std::nullopt }));
    canvas.setInputs(inputs(AnnotationCanvasLayerMode::combined));
}

TEST_F(AnnotationCanvasViewTest, aStaleMosaicSelectionDrawsNoChrome)
{
    editor->activeDrawTool.set(DrawTool::mosaic);
    editor->annotations().mosaicRegions().set({ { 0.1, 0.1, 0.2, 0.2 } });
    // No annotation's chrome in white either.
    editor->annotations().selectAnnotation(std::nullopt, AnnotationSelectionOrigin::canvas);
    AnnotationCanvasView canvas(editor.editor, inputs(AnnotationCanvasLayerMode::editingOverlay), nullptr, {});
    canvas.resize(300, 200);
    canvas.state().selectedMosaicIndex = 0;
    const auto white = [](QColor colour) { return colour.alpha() > 100 && colour.red() > 200 && colour.green() > 200 && colour.blue() > 200; };
    EXPECT_GT(countPixels(painted(canvas), white), 0);
    canvas.state().selectedMosaicIndex = 3;
    EXPECT_EQ(countPixels(painted(canvas), white), 0);
}

TEST_F(AnnotationCanvasViewTest, theConstraintBadgeSitsAboveTheHigherDragPoint)
{
    struct Case {
        std::optional<DrawTool> tool;
        std::string label;
    };
    for (const Case& c : std::vector<Case> { { DrawTool::arrow, "45°" }, { DrawTool::line, "45°" }, { DrawTool::rectangle, "1:1" },
             { DrawTool::roundedRectangle, "1:1" }, { DrawTool::ellipse, "1:1" }, { DrawTool::freehand, "" }, { std::nullopt, "" } }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AnnotationCanvasView::constraintBadgeLabel(c.tool), c.label);
    }
    const QRectF high = AnnotationCanvasView::constraintBadgeRect("1:1", { 100, 120 }, { 200, 80 });
    EXPECT_DOUBLE_EQ(high.center().x(), 150);
    EXPECT_DOUBLE_EQ(high.center().y(), 60);
    const QRectF clamped = AnnotationCanvasView::constraintBadgeRect("1:1", { 100, 20 }, { 200, 25 });
    EXPECT_DOUBLE_EQ(clamped.center().y(), 12);
    EXPECT_GT(clamped.width(), clamped.height());
}

TEST_F(AnnotationCanvasViewTest, newInputsKeepTheViewStateAndANewCanvasStartsAfresh)
{
    AnnotationCanvasView canvas(editor.editor, inputs(AnnotationCanvasLayerMode::combined), nullptr, {});
    canvas.state().dragStart = Point { 4, 5 };
    canvas.state().textContent = u"typed";
    canvas.setInputs(inputs(AnnotationCanvasLayerMode::editingOverlay));
    EXPECT_EQ(canvas.state().dragStart, (Point { 4, 5 }));
    EXPECT_EQ(canvas.state().textContent, u"typed");

    AnnotationCanvasView fresh(editor.editor, inputs(AnnotationCanvasLayerMode::combined), nullptr, {});
    EXPECT_FALSE(fresh.state().dragStart);
    EXPECT_TRUE(fresh.state().textContent.empty());
    EXPECT_TRUE(fresh.state().cursorVisible);
    EXPECT_NE(fresh.state().textInputSessionID, canvas.state().textInputSessionID);
    EXPECT_NE(fresh.state().recognizedTextLayoutCache, canvas.state().recognizedTextLayoutCache);
}

TEST_F(AnnotationCanvasViewTest, theFreehandPreviewFollowsTheStrokeFromTwoPointsOn)
{
    editor->activeDrawTool.set(DrawTool::freehand);
    editor->annotations().setAnnotationColor({ 0, 1, 0, 1 });
    editor->annotations().setAnnotationLineWidth(0.02);
    editor->annotations().selectAnnotation(std::nullopt, std::nullopt);
    AnnotationCanvasView canvas(editor.editor, inputs(AnnotationCanvasLayerMode::editingOverlay), nullptr, {});
    canvas.resize(300, 200);
    canvas.state().freehandPoints = { { 0.1, 0.5 } };
    EXPECT_EQ(countPixels(painted(canvas), isGreen), 0);
    canvas.state().freehandPoints = { { 0.1, 0.5 }, { 0.9, 0.5 } };
    const QImage image = painted(canvas);
    // 0.02 of 200 points: a stroke 4 points thick along y = 100, with round caps past its ends.
    EXPECT_TRUE(isGreen(image.pixelColor(150, 101)));
    EXPECT_FALSE(isGreen(image.pixelColor(150, 104)));
    EXPECT_TRUE(isGreen(image.pixelColor(29, 100)));
}

TEST_F(AnnotationCanvasViewTest, theConstraintBadgeIsPresentWhileShiftHoldsALineOrBoxDrag)
{
    struct Case {
        std::string name;
        std::optional<DrawTool> tool;
        bool shift;
        bool dragging;
        AnnotationCanvasLayerMode mode;
        bool present;
    };
    const std::vector<Case> cases = {
        { "arrow with Shift", DrawTool::arrow, true, true, AnnotationCanvasLayerMode::combined, true },
        { "ellipse over a device frame", DrawTool::ellipse, true, true, AnnotationCanvasLayerMode::editingOverlay, true },
        { "without Shift", DrawTool::rectangle, false, true, AnnotationCanvasLayerMode::combined, false },
        { "without a drag", DrawTool::line, true, false, AnnotationCanvasLayerMode::combined, false },
        { "a tool without a constraint", DrawTool::highlight, true, true, AnnotationCanvasLayerMode::combined, false },
        { "the committed mode", DrawTool::arrow, true, true, AnnotationCanvasLayerMode::committedAnnotations, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->activeDrawTool.set(c.tool);
        AnnotationCanvasView canvas(editor.editor, inputs(c.mode), nullptr, {});
        canvas.state().isShiftHeld = c.shift;
        if (c.dragging) {
            canvas.state().dragStart = Point { 10, 10 };
            canvas.setDragCurrent(Point { 60, 40 });
        }
        EXPECT_EQ(canvas.isConstraintBadgePresent(), c.present);
    }
}

// The tooltip shows once the feedback has stayed on one loupe for 0.32 s; it goes at once when the
// feedback moves or ends. The keys are read on the turn after a change.
TEST_F(AnnotationCanvasViewTest, theLoupeTooltipWaitsForTheFeedbackToSettle)
{
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    struct Step {
        const char* name;
        std::optional<Uuid> feedback;
        double advance;
        bool visible;
    };
    const std::vector<Step> steps = {
        { "on a loupe, not yet", first, 0.31, false },
        { "settled", std::nullopt, 0.02, true },
        { "moved to another loupe: gone at once", second, 0, false },
        { "moved back before it settled", first, 0.2, false },
        { "not yet, counted from the move", std::nullopt, 0.11, false },
        { "settled again", std::nullopt, 0.02, true },
        { "ended: gone at once", Uuid {}, 0, false },
        { "and stays gone", std::nullopt, 1, false },
    };
    std::optional<Uuid> feedback;
    AnnotationCanvasView& canvas = makeCanvas(AnnotationCanvasLayerMode::committedAnnotations);
    AnnotationCanvasRoutines routines = recordingRoutines();
    routines.loupeMagnificationFeedbackID = [&feedback] { return feedback; };
    canvas.setRoutines(routines);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.feedback) {
            feedback = *step.feedback == Uuid {} ? std::nullopt : step.feedback;
            // Any published change of the editor has the keys read again.
            editor->annotations().selectAnnotation(std::nullopt, AnnotationSelectionOrigin::canvas);
            editor->annotations().selectAnnotation(selected.id, AnnotationSelectionOrigin::canvas);
            editor.advance(0);
        }
        editor.advance(step.advance);
        EXPECT_EQ(canvas.state().isLoupeMagnificationTooltipVisible, step.visible);
    }
    // Hidden, the canvas times nothing.
    feedback = first;
    canvas.hide();
    editor.advance(1);
    EXPECT_FALSE(canvas.state().isLoupeMagnificationTooltipVisible);
}

// Shown at 0 s, hidden at 0.5 s, shown again at 1 s; once the text ends it stays shown.
TEST_F(AnnotationCanvasViewTest, theCaretBlinksWhileTextIsActive)
{
    for (const auto mode : { AnnotationCanvasLayerMode::combined, AnnotationCanvasLayerMode::committedAnnotations }) {
        SCOPED_TRACE(mode == AnnotationCanvasLayerMode::combined ? "combined" : "committed");
        std::optional<Point> origin;
        AnnotationCanvasView& canvas = makeCanvas(mode);
        AnnotationCanvasRoutines routines = recordingRoutines();
        routines.activeTextOrigin = [&origin] { return origin; };
        canvas.setRoutines(routines);
        const bool blinks = mode == AnnotationCanvasLayerMode::combined;

        origin = Point { 20, 20 };
        canvas.updateActiveTextLayers();
        EXPECT_TRUE(canvas.state().cursorVisible);
        editor.advance(0.49);
        EXPECT_TRUE(canvas.state().cursorVisible);
        editor.advance(0.01);
        EXPECT_EQ(canvas.state().cursorVisible, !blinks);
        editor.advance(0.5);
        EXPECT_TRUE(canvas.state().cursorVisible);
        editor.advance(0.5);
        EXPECT_EQ(canvas.state().cursorVisible, !blinks);

        origin.reset();
        canvas.updateActiveTextLayers();
        EXPECT_TRUE(canvas.state().cursorVisible);
        editor.advance(2);
        EXPECT_TRUE(canvas.state().cursorVisible);
        delete &canvas;
    }
}

TEST_F(AnnotationCanvasViewTest, theShiftKeyIsFollowedWhileTheCanvasTakesInputAndIsShown)
{
    struct Case {
        const char* name;
        AnnotationCanvasLayerMode mode;
        bool shown;
        bool follows;
    };
    for (const Case& c : {
             Case { "combined", AnnotationCanvasLayerMode::combined, true, true },
             Case { "editing overlay", AnnotationCanvasLayerMode::editingOverlay, true, true },
             Case { "committed", AnnotationCanvasLayerMode::committedAnnotations, true, false },
             Case { "hidden", AnnotationCanvasLayerMode::combined, false, false },
         }) {
        SCOPED_TRACE(c.name);
        AnnotationCanvasView& canvas = makeCanvas(c.mode);
        canvas.setVisible(c.shown);
        QTest::keyPress(beneath, Qt::Key_Control);
        EXPECT_FALSE(canvas.state().isShiftHeld);
        QTest::keyPress(beneath, Qt::Key_Shift);
        EXPECT_EQ(canvas.state().isShiftHeld, c.follows);
        // Another key while Shift is down says Shift is still held.
        QTest::keyPress(beneath, Qt::Key_A, Qt::ShiftModifier);
        EXPECT_EQ(canvas.state().isShiftHeld, c.follows);
        QTest::keyRelease(beneath, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_FALSE(canvas.state().isShiftHeld);
        QTest::keyRelease(beneath, Qt::Key_Control);
        delete &canvas;
    }
}

// The right press is reported before it goes on, so the context menu opens after the selection was
// updated; a canvas that only shows committed annotations hears none.
TEST_F(AnnotationCanvasViewTest, aRightPressInTheWindowIsReportedOnceAndGoesOn)
{
    for (const auto mode : { AnnotationCanvasLayerMode::combined, AnnotationCanvasLayerMode::committedAnnotations }) {
        SCOPED_TRACE(mode == AnnotationCanvasLayerMode::combined ? "combined" : "committed");
        const bool takesInput = mode == AnnotationCanvasLayerMode::combined;
        AnnotationCanvasView& canvas = makeCanvas(mode);
        AnnotationCanvasRoutines routines = recordingRoutines();
        std::vector<QPoint> reported;
        routines.handleRightClickContextSelection = [&](QMouseEvent& event) {
            reported.push_back(event.position().toPoint());
            calls.push_back("rightClick");
        };
        canvas.setRoutines(routines);
        calls.clear();
        const int pressesBefore = beneath->presses;
        QTest::mouseClick(beneath, Qt::RightButton, {}, QPoint(40, 30));
        QTest::mouseClick(beneath, Qt::LeftButton, {}, QPoint(40, 30));
        EXPECT_EQ(reported, takesInput ? std::vector<QPoint> { QPoint(40, 30) } : std::vector<QPoint> {});
        // Both presses went on to the widget they were for.
        EXPECT_EQ(beneath->presses - pressesBefore, 2);

        // A right press in another window is not the canvas's.
        QWidget other;
        other.resize(50, 50);
        other.show();
        QTest::mouseClick(&other, Qt::RightButton, {}, QPoint(10, 10));
        EXPECT_EQ(reported.size(), takesInput ? 1u : 0u);
        delete &canvas;
    }
}

}
}
