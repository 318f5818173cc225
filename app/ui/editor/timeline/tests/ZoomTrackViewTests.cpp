#include "app/ui/editor/timeline/tests/TimelineTestHost.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/ui/editor/timeline/ZoomTrackView.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::ZoomTrackViewTests {

using namespace kestrovane::test;

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void send(QWidget& target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, local, target.mapToGlobal(local), button, buttons, modifiers);
    QApplication::sendEvent(&target, &event);
}
void hover(QWidget& lane, double x) { send(lane, QEvent::MouseMove, { x, 16 }, Qt::NoButton, Qt::NoButton); }
void press(QWidget& lane, double x, double y = 16) { send(lane, QEvent::MouseButtonPress, { x, y }, Qt::LeftButton, Qt::LeftButton); }
void dragTo(QWidget& lane, double x, double y = 16) { send(lane, QEvent::MouseMove, { x, y }, Qt::NoButton, Qt::LeftButton); }
void release(QWidget& lane, double x, double y = 16) { send(lane, QEvent::MouseButtonRelease, { x, y }, Qt::LeftButton, Qt::NoButton); }
void click(QWidget& lane, double x)
{
    press(lane, x);
    release(lane, x);
    settle();
}

ZoomSpan spanOver(double start, double end, double level = 2)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    span.zoomLevel = level;
    return span;
}

struct ZoomTrackViewTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_timeline_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    ~ZoomTrackViewTest() override { settle(); }
};

// A timeline over two clips of 30 s with the spans, shown in an active window: the lane with its scale.
struct Lane {
    TimelineTestHost host;
    ZoomTrackView& lane;
    EditorViewModel& editor;

    explicit Lane(std::vector<ZoomSpan> spans, std::vector<Clip> clips = laidOut({ clipOver(0, 30), clipOver(30, 60) }))
        : host({}, std::move(clips))
        , lane(host.timeline->zoomTrack())
        , editor(*host.video.editor)
    {
        auto project = *editor.project;
        project.zoomSpans = std::move(spans);
        editor.project.set(project);
        host.window->show();
        host.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.window.get()));
        settle();
    }

    double pixelsPerSecond() const { return lane.inputs().pixelsPerSecond; }
    // The lane x of a source time (the clips run at normal speed from 0).
    double x(double seconds) const { return seconds * pixelsPerSecond(); }
    const std::vector<ZoomSpan>& spans() const { return editor.project->zoomSpans; }
    std::string undoName() const { return editor.undoManager().canUndo() ? editor.undoManager().undoActionName() : ""; }
};

void saveScreenshot(QWidget& widget, const std::string& name)
{
    const auto folder = test::screenshotFolder() / "timeline";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
}

QAction* menuAction(QMenu& menu, const char* objectName)
{
    for (QAction* item : menu.actions())
        if (item->objectName() == objectName)
            return item;
    return nullptr;
}

TEST_F(ZoomTrackViewTest, HoveringTheEmptyLaneShowsThePreviewAndAClickAddsAndSelectsIt)
{
    Lane fixture({ spanOver(40, 44) });
    auto& lane = fixture.lane;
    ASSERT_GT(fixture.pixelsPerSecond(), 0);
    EXPECT_EQ(lane.objectName(), "zoomTrack_root");
    EXPECT_EQ(lane.height(), 32);
    hover(lane, fixture.x(20));
    settle();
    ASSERT_TRUE(lane.hoverTrackX());
    const auto shown = lane.preview();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->startTime, 19, 1e-9);
    EXPECT_NEAR(shown->endTime, 21, 1e-9);
    // A move within the same whole point changes nothing.
    hover(lane, fixture.x(20) + 0.3);
    EXPECT_DOUBLE_EQ(*lane.hoverTrackX(), fixture.x(20));

    fixture.editor.timeline().selectedClipId().set(fixture.editor.project->clips[0].id);
    click(lane, fixture.x(20));
    ASSERT_EQ(fixture.spans().size(), 2u);
    const auto added = std::find_if(fixture.spans().begin(), fixture.spans().end(), [](const ZoomSpan& span) { return span.startTime < 30; });
    ASSERT_NE(added, fixture.spans().end());
    EXPECT_NEAR(added->startTime, 19, 1e-9);
    EXPECT_NEAR(added->endTime, 21, 1e-9);
    EXPECT_EQ(*fixture.editor.zoom().selectedZoomSpanId(), added->id);
    EXPECT_EQ(fixture.undoName(), "Add Zoom Region");
    EXPECT_FALSE(lane.hoverTrackX());

    // Inside a span there is no preview; the click there is the span's.
    hover(lane, fixture.x(42));
    settle();
    EXPECT_FALSE(lane.preview());
}

TEST_F(ZoomTrackViewTest, AClickWhereNothingFitsClearsTheSelectionAndAddsNothing)
{
    Lane fixture({ spanOver(10, 15), spanOver(15.19, 20), spanOver(40, 45) });
    fixture.editor.zoom().selectedZoomSpanId().set(fixture.spans()[2].id);
    // Between the first two spans only 0.19 s is free; at 15.1 s the pointer is on neither bar.
    ASSERT_FALSE(fixture.lane.hitIndex().hitTarget(fixture.x(15.1)));
    click(fixture.lane, fixture.x(15.1));
    EXPECT_FALSE(fixture.editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_EQ(fixture.spans().size(), 3u);
    EXPECT_EQ(fixture.undoName(), "");
}

TEST_F(ZoomTrackViewTest, ASpanClickSelectsItAloneAndFocusedSpansTakeReturnAndSpace)
{
    Lane fixture({ spanOver(5, 10), spanOver(20, 25) });
    auto& lane = fixture.lane;
    auto& editor = fixture.editor;
    editor.timeline().selectedClipId().set(editor.project->clips[0].id);
    click(lane, fixture.x(7.5));
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), fixture.spans()[0].id);
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(fixture.spans().size(), 2u);

    // Tab reaches the first span, then the second; Return selects it, Space plays.
    auto* before = new QLineEdit(fixture.host.window.get());
    before->show();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(lane.hasFocus());
    EXPECT_EQ(lane.focusedSpanId(), fixture.spans()[0].id);
    EXPECT_TRUE(DSFocusRingVisibility::shared().isKeyboardFocusVisible());
    EXPECT_TRUE(lane.showsFocus(fixture.spans()[0].id));
    QTest::keyClick(&lane, Qt::Key_Tab);
    EXPECT_EQ(lane.focusedSpanId(), fixture.spans()[1].id);
    QTest::keyClick(&lane, Qt::Key_Return);
    EXPECT_EQ(*editor.zoom().selectedZoomSpanId(), fixture.spans()[1].id);
    const bool wasPlaying = *editor.playback().isPlaying();
    QTest::keyClick(&lane, Qt::Key_Space);
    EXPECT_NE(*editor.playback().isPlaying(), wasPlaying);
    // Past the last span, Tab leaves the lane.
    QTest::keyClick(&lane, Qt::Key_Tab);
    EXPECT_FALSE(lane.hasFocus());
    EXPECT_FALSE(lane.focusedSpanId());
}

TEST_F(ZoomTrackViewTest, TheMenuOffersReanalysisOnlyWithCursorSamplesAndEachRemovalUndoesInOneStep)
{
    Lane fixture({ spanOver(5, 10), spanOver(20, 25) });
    auto& lane = fixture.lane;
    auto& editor = fixture.editor;
    {
        const auto menu = lane.makeSpanMenu(fixture.spans()[0].id);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), "Remove Zoom Region");
        EXPECT_EQ(menu->actions()[1]->text(), "Remove All Zoom Regions");
    }
    auto project = *editor.project;
    project.cursorRecording = pointerRecording(12);
    editor.project.set(project);
    settle();
    const Uuid first = fixture.spans()[0].id;
    const auto menu = lane.makeSpanMenu(first);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[2]->isSeparator());
    EXPECT_EQ(menu->actions()[3]->text(), "Re-analyze Auto Zoom");

    menuAction(*menu, "zoomTrack_removeSpan")->trigger();
    ASSERT_EQ(fixture.spans().size(), 1u);
    EXPECT_EQ(fixture.undoName(), "Remove Zoom Region");
    // The span is gone: its menu's action now changes nothing.
    menuAction(*menu, "zoomTrack_removeSpan")->trigger();
    EXPECT_EQ(fixture.spans().size(), 1u);
    editor.performUndo();
    EXPECT_EQ(fixture.spans().size(), 2u);

    lane.makeSpanMenu(first).get()->actions()[1]->trigger();
    EXPECT_TRUE(fixture.spans().empty());
    EXPECT_EQ(fixture.undoName(), "Clear Zoom");
    editor.performUndo();
    EXPECT_EQ(fixture.spans().size(), 2u);
}

TEST_F(ZoomTrackViewTest, RightMiddleAndControlClicksOpenTheTopmostSpansMenuAndSendNothingElse)
{
    Lane fixture({ spanOver(5, 10), spanOver(8, 12) });
    auto& lane = fixture.lane;
    struct Case {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Case> cases { { "right", Qt::RightButton, Qt::NoModifier }, { "middle", Qt::MiddleButton, Qt::NoModifier },
        { "control and left", Qt::LeftButton, Qt::ControlModifier } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        int menus = 0;
        QTimer::singleShot(0, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++menus;
                EXPECT_EQ(popup->objectName(), "zoomTrack_spanMenu");
                popup->close();
            }
        });
        send(lane, QEvent::MouseButtonPress, { fixture.x(9), 16 }, test.button, test.button, test.modifiers);
        send(lane, QEvent::MouseButtonRelease, { fixture.x(9), 16 }, test.button, Qt::NoButton, test.modifiers);
        settle();
        EXPECT_EQ(menus, 1);
        EXPECT_FALSE(fixture.editor.zoom().selectedZoomSpanId()->has_value());
        EXPECT_EQ(fixture.spans().size(), 2u);
    }
    // The later span lies on top where they overlap, unless the earlier one is raised.
    EXPECT_EQ(lane.topmostSpan(fixture.x(9))->id, fixture.spans()[1].id);
    fixture.editor.zoom().selectedZoomSpanId().set(fixture.spans()[0].id);
    EXPECT_EQ(lane.topmostSpan(fixture.x(9))->id, fixture.spans()[0].id);
    EXPECT_FALSE(lane.topmostSpan(fixture.x(30)));
}

TEST_F(ZoomTrackViewTest, AssistiveTechnologyReadsTheLaneAndOneButtonPerSpan)
{
    Lane fixture({});
    auto& lane = fixture.lane;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&lane);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), "Zoom track");
    EXPECT_EQ(root->text(QAccessible::Value), "No zoom regions");
    EXPECT_EQ(root->text(QAccessible::Description), "Click the track to add a zoom region.");
    EXPECT_EQ(root->childCount(), 0);

    auto project = *fixture.editor.project;
    project.zoomSpans = { spanOver(6, 74.5, 2.5) };
    fixture.editor.project.set(project);
    settle();
    EXPECT_EQ(root->text(QAccessible::Value), "1 zoom region");
    project.zoomSpans = { spanOver(6, 14.5, 2.5), spanOver(20, 25) };
    fixture.editor.project.set(project);
    settle();
    EXPECT_EQ(root->text(QAccessible::Value), "2 zoom regions");
    ASSERT_EQ(root->childCount(), 2);
    QAccessibleInterface* span = root->child(0);
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(root->indexOfChild(span), 0);
    EXPECT_EQ(span->role(), QAccessible::Button);
    EXPECT_EQ(span->text(QAccessible::Name), "Zoom region");
    EXPECT_EQ(span->text(QAccessible::Value), "00:06 to 00:14, 2.5x zoom");
    EXPECT_EQ(span->text(QAccessible::Description), "Press Return to select the zoom region. Press Space to play or pause.");
    EXPECT_EQ(span->text(QAccessible::UserText), QString::fromStdString("zoomTrack_span_" + fixture.spans()[0].id.string()));
    auto* actions = span->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), (QStringList { QAccessibleActionInterface::pressAction(), "Remove Zoom Region" }));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(*fixture.editor.zoom().selectedZoomSpanId(), fixture.spans()[0].id);
    EXPECT_EQ(span->text(QAccessible::Value), "00:06 to 00:14, 2.5x zoom, Selected");
    EXPECT_TRUE(span->state().selected);
    EXPECT_FALSE(root->child(1)->state().selected);

    actions->doAction("Remove Zoom Region");
    settle();
    EXPECT_EQ(fixture.spans().size(), 1u);
    EXPECT_EQ(root->childCount(), 1);

    // Split mode takes the spans out of the tree.
    fixture.editor.timeline().isSplitModeEnabled().set(true);
    settle();
    EXPECT_EQ(root->childCount(), 0);
}

TEST_F(ZoomTrackViewTest, SplitModeTakesThePreviewTheInputAndTheFocusAway)
{
    Lane fixture({ spanOver(5, 10) });
    auto& lane = fixture.lane;
    hover(lane, fixture.x(20));
    settle();
    ASSERT_TRUE(lane.preview());
    EXPECT_EQ(lane.focusPolicy(), Qt::TabFocus);
    fixture.editor.timeline().isSplitModeEnabled().set(true);
    settle();
    EXPECT_FALSE(lane.preview());
    EXPECT_FALSE(lane.hoverTrackX());
    EXPECT_EQ(lane.focusPolicy(), Qt::NoFocus);
    click(lane, fixture.x(7));
    click(lane, fixture.x(20));
    EXPECT_FALSE(fixture.editor.zoom().selectedZoomSpanId()->has_value());
    EXPECT_EQ(fixture.spans().size(), 1u);
}

TEST_F(ZoomTrackViewTest, BadScalesAndIdsChangeNothingAndDrawWithoutCrashing)
{
    Lane fixture({ spanOver(5, 10), spanOver(12, 11) });
    // A lane of its own, whose inputs no timeline sets again.
    ZoomTrackView lane(fixture.editor, fixture.host.window.get());
    lane.setGeometry(0, 300, 1200, 32);
    lane.show();
    fixture.editor.zoom().selectedZoomSpanId().set(Uuid::random());
    settle();
    for (const double scale : { 0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(scale);
        lane.setInputs({ fixture.editor.project->clips, scale, 0 });
        hover(lane, 200);
        settle();
        EXPECT_FALSE(lane.preview());
        click(lane, 200);
        press(lane, 2);
        dragTo(lane, 80);
        release(lane, 80);
        settle();
        EXPECT_EQ(fixture.spans().size(), 2u);
        EXPECT_DOUBLE_EQ(fixture.spans()[0].startTime, 5);
        (void)lane.grab();
    }

    // A great many spans still lay out, hit and draw.
    auto project = *fixture.editor.project;
    project.zoomSpans.clear();
    for (int index = 0; index < 2000; ++index)
        project.zoomSpans.push_back(spanOver(index * 0.03, index * 0.03 + 0.02));
    fixture.editor.project.set(project);
    lane.setInputs({ fixture.editor.project->clips, 20, 0 });
    settle();
    EXPECT_EQ(lane.renderedSpans().size(), 2000u);
    EXPECT_TRUE(lane.hitIndex().hitTarget(30).has_value());
    (void)lane.grab();
}

TEST_F(ZoomTrackViewTest, TheLaneAsScreenshots)
{
    SteppedDriver animations;
    animations.install();
    Lane fixture({ spanOver(6, 14, 2), spanOver(33, 41, 3.5), spanOver(50, 50.05) });
    auto& lane = fixture.lane;
    animations.run(400);
    saveScreenshot(lane, "zoom-lane-rest");
    hover(lane, fixture.x(24));
    animations.run(400);
    saveScreenshot(lane, "zoom-lane-preview");
    fixture.editor.zoom().selectedZoomSpanId().set(fixture.spans()[1].id);
    hover(lane, fixture.x(10));
    animations.run(400);
    saveScreenshot(lane, "zoom-lane-selected");
    animations.uninstall();
}

}
