#include "app/ui/editor/canvas/DeviceFrameOffsetAccessibilityElement.h"
#include "app/ui/editor/canvas/DeviceFrameScreenshotPreview.h"
#include "app/ui/editor/canvas/PreviewCanvas.h"

#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace kestrovane::deviceFrameCanvasTests {

using namespace kestrovane::test;

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A screenshot 2:1 in an iPad held upright, so the picture overhangs the screen sideways, on a canvas
// of 1000 × 700 shown without motion.
struct DeviceFrameCanvasTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    TemporaryDirectory folder;
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    std::unique_ptr<PreviewCanvas> canvas;

    ~DeviceFrameCanvasTest() override
    {
        canvas.reset();
        settle();
    }

    void open(std::vector<Annotation> annotations = {}, DeviceFrameTilt tilt = DeviceFrameTilt::none)
    {
        QImage picture(800, 400, QImage::Format_ARGB32);
        picture.fill(QColor(48, 128, 192));
        QPainter(&picture).fillRect(400, 0, 400, 400, QColor(224, 128, 32));
        const auto path = folder / "shot.png";
        ASSERT_TRUE(picture.save(QString::fromStdString(path.string())));
        Project project = annotatedProject(*surroundings.preferences.defaults, MediaKind::screenshot, std::move(annotations));
        project.look.deviceFrameStyle = DeviceFrameStyle::iPad;
        project.look.deviceFrameOrientation = DeviceFrameOrientation::portrait;
        project.look.deviceFrameTilt = tilt;
        editor = surroundings.open(std::move(project));
        editor->sourceImage.set(std::make_shared<const QImage>(QString::fromStdString(path.string())));
        editor->sourcePixelSize.set(Size { 800, 400 });
        editor->sourceAspectRatio.set(2.0);
        canvas = std::make_unique<PreviewCanvas>(editor);
        canvas->setReduceMotionOverride(true);
        canvas->resize(1000, 700);
        canvas->show();
        settle();
    }

    // A point of the card in the canvas's own coordinates.
    QPointF onCanvas(Point cardPoint) const { return canvas->presentedCanvasRect().topLeft() + QPointF(cardPoint.x, cardPoint.y); }
    QPointF screenCentre() const
    {
        const Rect& screen = canvas->frameOffsetDragContext()->screenRect;
        return onCanvas({ screen.x + screen.width / 2, screen.y + screen.height * 0.8 });
    }
    double offsetX() const { return editor->project->look.deviceFrameContentOffsetX; }
    void turnTheClock()
    {
        surroundings.clock.advance(5);
        surroundings.executor.runUntilIdle();
    }
};

TEST_F(DeviceFrameCanvasTest, AScreenshotWithAFrameShowsTheMockupWithItsAnnotationsInside)
{
    open({ rectangleAnnotation() });
    const auto* mockup = canvas->deviceFrameMockup();
    ASSERT_NE(mockup, nullptr);
    EXPECT_EQ(mockup->inputs().annotations.size(), 1u);
    auto* annotations = canvas->findChild<AnnotationCanvasView*>("editorPreview_annotationCanvas");
    ASSERT_NE(annotations, nullptr);
    EXPECT_EQ(annotations->inputs().layerMode, AnnotationCanvasLayerMode::editingOverlay);
    // The mockup's own canvas spans the screen, with the content where the frame put it.
    const AnnotationCanvasView* inside = mockup->annotationCanvas();
    ASSERT_NE(inside, nullptr);
    const auto& geometry = mockup->inputs().resources.geometry;
    EXPECT_EQ(inside->inputs().layerMode, AnnotationCanvasLayerMode::committedAnnotations);
    EXPECT_EQ(inside->inputs().canvasSize, geometry.layout.screenRect.size());
    EXPECT_EQ(inside->inputs().contentSize, geometry.contentRect.size());
    EXPECT_EQ(inside->contentRect().topLeft() + QPointF(geometry.layout.screenRect.x, geometry.layout.screenRect.y),
        QPointF(geometry.contentRect.x, geometry.contentRect.y));
    EXPECT_FALSE(inside->isVisible());
    const std::filesystem::path screenshots = test::screenshotFolder();
    std::filesystem::create_directories(screenshots);
    EXPECT_TRUE(canvas->grab().save(QString::fromStdString((screenshots / "device-frame-flat.png").string())));

    editor->updateProject([](Project& project) { project.look.deviceFrameTilt = DeviceFrameTilt::left; });
    settle();
    EXPECT_TRUE(canvas->grab().save(QString::fromStdString((screenshots / "device-frame-tilted.png").string())));
    // Without a frame, the plain stack.
    editor->updateProject([](Project& project) { project.look.deviceFrameStyle = DeviceFrameStyle::none; });
    settle();
    EXPECT_EQ(canvas->deviceFrameMockup(), nullptr);
    EXPECT_EQ(annotations->inputs().layerMode, AnnotationCanvasLayerMode::combined);
}

TEST_F(DeviceFrameCanvasTest, ADragMovesThePicturePointForPointAndFilesOneStep)
{
    open();
    const auto context = canvas->frameOffsetDragContext();
    ASSERT_TRUE(context);
    const double slack = context->slackX;
    ASSERT_GT(slack, 30);
    const QPointF start = screenCentre();
    send(*canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Under two points it is no drag yet.
    send(*canvas, QEvent::MouseMove, start + QPointF(1, 0), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<FrameOffsetDragSessions::Idle>(canvas->frameOffsetDragSession()));
    send(*canvas, QEvent::MouseMove, start + QPointF(10, 0), Qt::LeftButton);
    EXPECT_TRUE(std::holds_alternative<FrameOffsetDragSessions::Engaged>(canvas->frameOffsetDragSession()));
    EXPECT_TRUE(editor->look().deviceFrameOffsetDragStart().has_value());
    send(*canvas, QEvent::MouseMove, start + QPointF(30, 0), Qt::LeftButton);
    EXPECT_NEAR(offsetX(), -30 / slack, 1e-9);
    send(*canvas, QEvent::MouseButtonRelease, start + QPointF(30, 0), Qt::NoButton);
    EXPECT_FALSE(editor->look().deviceFrameOffsetDragStart().has_value());
    EXPECT_TRUE(std::holds_alternative<FrameOffsetDragSessions::Idle>(canvas->frameOffsetDragSession()));
    turnTheClock();
    EXPECT_EQ(editor->undoManager().undoActionName(), "Device Frame");
    editor->performUndo();
    EXPECT_EQ(offsetX(), 0);
    EXPECT_FALSE(editor->canUndo());

    // Far beyond the slack the editor stops at the edge.
    settle();
    send(*canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(*canvas, QEvent::MouseMove, start + QPointF(-4 * slack, 0), Qt::LeftButton);
    send(*canvas, QEvent::MouseButtonRelease, start + QPointF(-4 * slack, 0), Qt::NoButton);
    EXPECT_EQ(offsetX(), 1);
}

TEST_F(DeviceFrameCanvasTest, DragsAndDoubleClicksOffTheScreenOrOnAnAnnotationAreLeftAlone)
{
    // An annotation over the middle of the picture.
    open({ annotationOfKind(Annotation::Rectangle { { 0.45, 0.3 }, { 0.55, 0.6 } }) });
    editor->look().updateDeviceFrameContentOffset(0.5, 0);
    settle();
    const auto context = *canvas->frameOffsetDragContext();
    const Point onAnnotation { context.contentRect.x + context.contentRect.width / 2, context.contentRect.y + context.contentRect.height * 0.45 };
    const Point onBezel { context.screenRect.x - 5, context.screenRect.y + context.screenRect.height / 2 };
    for (const Point& start : { onAnnotation, onBezel }) {
        const QPointF at = onCanvas(start);
        send(*canvas, QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(*canvas, QEvent::MouseMove, at + QPointF(40, 0), Qt::LeftButton);
        send(*canvas, QEvent::MouseButtonRelease, at + QPointF(40, 0), Qt::NoButton);
        EXPECT_EQ(offsetX(), 0.5);
        send(*canvas, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        EXPECT_EQ(offsetX(), 0.5);
    }
    // A double click on the picture itself centres it.
    send(*canvas, QEvent::MouseButtonDblClick, screenCentre(), Qt::LeftButton);
    EXPECT_EQ(offsetX(), 0);
}

TEST_F(DeviceFrameCanvasTest, TheOpenHandShowsOverTheScreenAndNeverStaysBehind)
{
    open();
    const std::size_t before = CursorStack::shared().depth();
    send(*canvas, QEvent::MouseMove, screenCentre(), Qt::NoButton);
    EXPECT_TRUE(canvas->showsFrameOffsetCursor());
    EXPECT_EQ(CursorStack::shared().topShape(), Qt::OpenHandCursor);
    send(*canvas, QEvent::MouseMove, screenCentre() + QPointF(1, 1), Qt::NoButton);
    EXPECT_EQ(CursorStack::shared().depth(), before + 1);
    send(*canvas, QEvent::MouseMove, QPointF(2, 2), Qt::NoButton);
    EXPECT_FALSE(canvas->showsFrameOffsetCursor());
    EXPECT_EQ(CursorStack::shared().depth(), before);

    // The context going takes the hand with it, and so does the canvas.
    send(*canvas, QEvent::MouseMove, screenCentre(), Qt::NoButton);
    editor->activeDrawTool.set(DrawTool::arrow);
    settle();
    EXPECT_FALSE(canvas->frameOffsetDragContext());
    EXPECT_EQ(CursorStack::shared().depth(), before);
    editor->activeDrawTool.set(std::nullopt);
    settle();
    send(*canvas, QEvent::MouseMove, screenCentre(), Qt::NoButton);
    canvas.reset();
    EXPECT_EQ(CursorStack::shared().depth(), before);
}

TEST_F(DeviceFrameCanvasTest, EveryWayOutOfADragEndsTheEditorsDragOnceAndKeepsWhatMoved)
{
    using Exit = std::function<void(DeviceFrameCanvasTest&)>;
    struct Case {
        const char* name;
        Exit exit;
    };
    const std::vector<Case> cases {
        { "a drawing tool chosen", [](auto& test) { test.editor->activeDrawTool.set(DrawTool::arrow); } },
        { "the tilt turned on", [](auto& test) {
             test.editor->updateProject([](Project& project) { project.look.deviceFrameTilt = DeviceFrameTilt::right; });
         } },
        { "fit chosen", [](auto& test) { test.editor->look().setDeviceFrameContentFit(DeviceFrameContentFit::fit); } },
        { "the canvas hidden", [](auto& test) { test.canvas->hide(); } },
        { "the canvas gone", [](auto& test) { test.canvas.reset(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const QPointF start = screenCentre();
        send(*canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(*canvas, QEvent::MouseMove, start + QPointF(25, 0), Qt::LeftButton);
        ASSERT_TRUE(editor->look().deviceFrameOffsetDragStart().has_value());
        const double moved = offsetX();
        EXPECT_LT(moved, 0);
        c.exit(*this);
        settle();
        EXPECT_FALSE(editor->look().deviceFrameOffsetDragStart().has_value());
        if (canvas) {
            EXPECT_TRUE(std::holds_alternative<FrameOffsetDragSessions::Idle>(canvas->frameOffsetDragSession()));
        }
        EXPECT_EQ(offsetX(), moved);
        turnTheClock();
        EXPECT_TRUE(editor->canUndo());
        canvas.reset();
    }
}

TEST_F(DeviceFrameCanvasTest, FlatteningAnimatesBothWaysAndJumpsUnderReducedMotion)
{
    open({}, DeviceFrameTilt::left);
    EXPECT_DOUBLE_EQ(canvas->tiltProgress(), 1);
    canvas->setReduceMotionOverride(false);
    // Choosing a tool flattens the mockup; putting it away turns it again.
    editor->activeDrawTool.set(DrawTool::select);
    settle();
    EXPECT_TRUE(canvas->isTiltFlattened());
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->tiltProgress() > 0 && canvas->tiltProgress() < 1; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->tiltProgress() == 0; }, 2000));
    editor->activeDrawTool.set(std::nullopt);
    settle();
    EXPECT_FALSE(canvas->isTiltFlattened());
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->tiltProgress() == 1; }, 2000));
    canvas->setReduceMotionOverride(true);
    editor->activeDrawTool.set(DrawTool::arrow);
    settle();
    EXPECT_DOUBLE_EQ(canvas->tiltProgress(), 0);
}

TEST_F(DeviceFrameCanvasTest, TheOffsetElementOffersTheMovesOfTheAxesThatCanMove)
{
    struct Case {
        const char* name;
        DeviceFrameOffsetAvailability availability;
        QStringList actions;
        std::vector<Qt::Key> ignored;
    };
    const std::vector<Case> cases {
        { "sideways", { true, false }, { "Move Left", "Move Right", "Reset Position" }, { Qt::Key_Up, Qt::Key_Down } },
        { "up and down", { false, true }, { "Move Up", "Move Down", "Reset Position" }, { Qt::Key_Left, Qt::Key_Right } },
        { "both", { true, true }, { "Move Left", "Move Right", "Move Up", "Move Down", "Reset Position" }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> nudges;
        int resets = 0;
        DeviceFrameOffsetAccessibilityElement element(
            { [&](double x, double y) { nudges.emplace_back(x, y); }, [&] { ++resets; } });
        element.setAvailability(c.availability);
        auto* accessible = QAccessible::queryAccessibleInterface(&element);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), "Screenshot position");
        EXPECT_EQ(accessible->text(QAccessible::Description), "Drag to move the screenshot inside the frame.");
        EXPECT_EQ(accessible->actionInterface()->actionNames(), c.actions);
        accessible->actionInterface()->doAction(c.actions.front());
        ASSERT_EQ(nudges.size(), 1u);
        EXPECT_EQ(nudges.front(), c.availability.canOffsetX ? std::pair(0.1, 0.0) : std::pair(0.0, 0.1));
        for (const Qt::Key key : c.ignored) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&element, &press);
            EXPECT_FALSE(press.isAccepted());
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&element, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(resets, 1);
    }
}

TEST_F(DeviceFrameCanvasTest, ReturnOnTheCanvasElementAtRestChangesNothingAndTheArrowsNudge)
{
    open();
    auto* element = canvas->deviceFrameOffsetElement();
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->isVisible());
    EXPECT_TRUE(element->availability().canOffsetX);
    QTest::keyClick(element, Qt::Key_Return);
    turnTheClock();
    EXPECT_FALSE(editor->canUndo());
    QTest::keyClick(element, Qt::Key_Left);
    EXPECT_NEAR(offsetX(), 0.1, 1e-12);
}

}
