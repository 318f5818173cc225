#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/inspector/ManualFocusEditor.h"
#include "app/ui/editor/inspector/ZoomPanel.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "platform/exec/WorkerPool.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace kestrovane::ZoomPanelTests {

using namespace kestrovane::test;

ZoomSpan spanOver(double start, double end, ZoomMode mode = ZoomMode::automatic)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    span.zoomLevel = 2;
    span.mode = mode;
    return span;
}

// The application's posted work is done before it goes (KitTest), so the animation timers of later
// tests run.
using ZoomPanelTest = InspectorTest;

// A panel over an editor of a one-minute video with the spans, the first selected, in a window of the
// inspector's width; thumbnails are painted pictures of 16:10 made on a worker of the test's own.
struct Panel {
    VideoEditor video { {}, { clipOver(0, 60) } };
    EditorViewModel& editor = *video.editor;
    WorkerPool pool { 1, "thumbnails" };
    std::atomic<int> decodes { 0 };
    ManualClock hapticsClock;
    DSHaptics haptics { hapticsClock, [](DSHaptics::Pattern) {} };
    QWidget window;
    ZoomPanel* panel = nullptr;

    explicit Panel(std::vector<ZoomSpan> spans)
    {
        auto project = *editor.project;
        project.zoomSpans = std::move(spans);
        editor.project.set(project);
        if (!project.zoomSpans.empty())
            editor.zoom().selectedZoomSpanId().set(project.zoomSpans.front().id);
        ZoomPanel::Services services;
        services.focusEditor.pool = &pool;
        services.focusEditor.decode = [this](const std::string&, double, std::stop_token) {
            ++decodes;
            QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(60, 90, 140));
            return std::optional(image);
        };
        services.controls.haptics = &haptics;
        services.controls.executor = &video.surroundings.executor;
        window.setObjectName("zoomPanelWindow");
        window.resize(312, 640);
        panel = new ZoomPanel(editor, services, &window);
        panel->setGeometry(8, 8, 296, 620);
        KestrovaneAppearance::hostingView(&window);
        window.show();
        settle();
    }

    const ZoomSpan& span(std::size_t index = 0) const { return editor.project->zoomSpans.at(index); }
    std::string undoName() const { return editor.undoManager().canUndo() ? editor.undoManager().undoActionName() : ""; }

    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            video.surroundings.executor.runUntilIdle();
        }
    }
    // Lets the thumbnail's debounce pass and its decode finish.
    void loadThumbnail()
    {
        video.advance(0.2);
        // The worker answers through the main thread, so the wait wakes as soon as it has finished.
        auto done = std::make_shared<std::atomic<bool>>(false);
        pool.submit([this, done] { video.surroundings.executor.post([done] { done->store(true); }); });
        EXPECT_TRUE(video.surroundings.executor.runUntil([&] { return done->load(); }, 30));
        settle();
    }
};

TEST_F(ZoomPanelTest, ThePanelShowsOnlyForASelectedSpanAndBackOnlyDeselects)
{
    Panel fixture({ spanOver(5, 10), spanOver(20, 25) });
    auto& panel = *fixture.panel;
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.objectName(), "zoomInspector_root");
    EXPECT_EQ(panel.backButton().objectName(), "zoomInspector_back");
    EXPECT_NE(panel.findChild<QWidget*>("zoomInspector_selectedHeader"), nullptr);
    EXPECT_EQ(panel.zoomLevelSlider().formattedValue(), "2.00x");
    EXPECT_TRUE(panel.autoHint().isVisible());
    EXPECT_EQ(panel.autoHint().text(), "Automatically frames the action you’re focusing on");
    EXPECT_EQ(panel.focusEditor(), nullptr);

    const auto before = fixture.editor.project->zoomSpans;
    QTest::mouseClick(&panel.backButton(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 14));
    fixture.settle();
    EXPECT_FALSE(fixture.editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_EQ(fixture.editor.project->zoomSpans, before);
    EXPECT_FALSE(panel.isVisible());

    // An id that names no span shows nothing either.
    fixture.editor.zoom().selectedZoomSpanId().set(Uuid::random());
    fixture.settle();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ZoomPanelTest, TheLevelAndModeWriteThroughTheEditorAndRemoveUndoesInOneStep)
{
    Panel fixture({ spanOver(5, 10), spanOver(20, 25) });
    auto& panel = *fixture.panel;
    // The slider's keys step by a twentieth of the range.
    panel.zoomLevelSlider().adjustValue(LiquidPillSlider::Direction::increment);
    fixture.settle();
    EXPECT_NEAR(fixture.span().zoomLevel, 2.15, 1e-9);
    EXPECT_EQ(panel.zoomLevelSlider().formattedValue(), "2.15x");
    EXPECT_EQ(fixture.undoName(), "Zoom Level");

    auto* manual = panel.modeSwitch().segments().at(1);
    EXPECT_EQ(manual->objectName(), "zoomInspector_modeManual");
    QTest::mouseClick(manual, Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.span().mode, ZoomMode::manual);
    EXPECT_EQ(fixture.undoName(), "Zoom Mode");
    ASSERT_NE(panel.focusEditor(), nullptr);
    EXPECT_TRUE(panel.focusEditor()->isVisible());
    EXPECT_FALSE(panel.autoHint().isVisible());
    // A span without a centre shows its rectangle in the middle.
    EXPECT_EQ(panel.focusEditor()->focusRect().center(), panel.focusEditor()->boxRect().center());
    QTest::mouseClick(panel.modeSwitch().segments().at(0), Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(panel.focusEditor(), nullptr);
    EXPECT_TRUE(panel.autoHint().isVisible());
    // The hint comes back with a fade.
    const auto* fade = dynamic_cast<const DSPresentationEffect*>(panel.autoHint().graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_LT(fade->presentation().opacity, 1);

    const Uuid removed = fixture.span().id;
    QTest::mouseClick(&panel.removeButton(), Qt::LeftButton);
    fixture.settle();
    ASSERT_EQ(fixture.editor.project->zoomSpans.size(), 1u);
    EXPECT_EQ(fixture.undoName(), "Remove Zoom Region");
    EXPECT_FALSE(panel.isVisible());
    fixture.editor.performUndo();
    fixture.settle();
    ASSERT_EQ(fixture.editor.project->zoomSpans.size(), 2u);
    EXPECT_EQ(fixture.span().id, removed);
}

TEST_F(ZoomPanelTest, TheFocusEditorDragsFromWhereItIsNudgesWithArrowsAndReadsItsCentre)
{
    Panel fixture({ spanOver(5, 10, ZoomMode::manual) });
    auto* focus = fixture.panel->focusEditor();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "zoomInspector_manualEditor");
    // Before its picture: 16:9 (no source ratio is known), with the spinner.
    EXPECT_NEAR(focus->aspectRatio(), 16.0 / 9, 1e-9);
    EXPECT_TRUE(focus->spinner().isVisible());
    fixture.loadThumbnail();
    EXPECT_EQ(fixture.decodes.load(), 1);
    ASSERT_TRUE(focus->thumbnail());
    EXPECT_NEAR(focus->aspectRatio(), 1.6, 1e-9);
    EXPECT_FALSE(focus->spinner().isVisible());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Focus");
    EXPECT_EQ(accessible->text(QAccessible::Value), "50%, 50%");

    // A press without movement keeps the centre (now stored), a drag moves it from there.
    const QRectF box = focus->boxRect();
    const QPoint start = box.topLeft().toPoint() + QPoint(20, 20);
    QTest::mousePress(focus, Qt::LeftButton, Qt::NoModifier, start);
    EXPECT_TRUE(focus->dragStartCenter());
    EXPECT_EQ(fixture.span().manualCenter, (Point { 0.5, 0.5 }));
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(int(box.width() / 10), 0)), focus->mapToGlobal(QPointF(start + QPoint(int(box.width() / 10), 0))),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(focus, &move);
    EXPECT_NEAR(fixture.span().manualCenter->x, 0.5 + int(box.width() / 10) / box.width(), 1e-9);
    QTest::mouseRelease(focus, Qt::LeftButton, Qt::NoModifier, start + QPoint(int(box.width() / 10), 0));
    EXPECT_FALSE(focus->dragStartCenter());
    fixture.settle();
    EXPECT_EQ(fixture.undoName(), "Zoom Position");

    focus->setFocus();
    fixture.editor.zoom().setZoomManualCenter(fixture.span().id, { 0.01, 0.5 });
    fixture.settle();
    QTest::keyClick(focus, Qt::Key_Left);
    fixture.settle();
    EXPECT_EQ(fixture.span().manualCenter, (Point { 0, 0.5 }));
    EXPECT_EQ(accessible->text(QAccessible::Value), "0%, 50%");
    // Drawn inside the box, beyond the drag's range.
    EXPECT_DOUBLE_EQ(focus->focusRect().left(), focus->boxRect().left());

    // Moving the span loads a new picture once its times settle; the old one stays until then.
    fixture.editor.zoom().moveZoomSpan(fixture.span().id, 6);
    fixture.settle();
    fixture.editor.zoom().moveZoomSpan(fixture.span().id, 7);
    fixture.settle();
    EXPECT_TRUE(focus->thumbnail());
    fixture.loadThumbnail();
    EXPECT_EQ(fixture.decodes.load(), 2);
}

TEST_F(ZoomPanelTest, ThePanelInBothModesAsScreenshots)
{
    SteppedDriver animations;
    animations.install();
    Panel fixture({ spanOver(5, 10, ZoomMode::automatic), spanOver(20, 25, ZoomMode::manual) });
    saveInspectorScreenshot(fixture.window, "zoom-panel-auto");
    fixture.editor.zoom().selectedZoomSpanId().set(fixture.span(1).id);
    fixture.settle();
    fixture.loadThumbnail();
    animations.run(500);
    EXPECT_EQ(fixture.panel->modeSwitch().selectedIndex(), 1u);
    saveInspectorScreenshot(fixture.window, "zoom-panel-manual");
    animations.uninstall();
}

}
