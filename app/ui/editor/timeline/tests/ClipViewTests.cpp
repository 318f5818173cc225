#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/ui/editor/timeline/ClipTrackRow.h"
#include "app/ui/editor/timeline/ClipView.h"
#include "tests/support/OwnedApplicationTest.h"
#include "app/ui/editor/timeline/tests/TimelineTestHost.h"

#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/timeline/TimelineSpeedControl.h"
#include "app/ui/editor/timeline/TrimHandle.h"
#include "app/ui/editor/timeline/TrimRestoreHints.h"
#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "platform/exec/Clock.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrovane::ClipViewTests {

using namespace kestrovane::test;

Clip clipWithin(double sourceStart, double sourceEnd, double availableStart, double availableEnd, double speed = 1)
{
    return { .id = Uuid::random(), .sourceStart = sourceStart, .sourceEnd = sourceEnd, .availableStart = availableStart,
        .availableEnd = availableEnd, .speedMultiplier = speed };
}

// Mouse events with screen positions of their own, as the screen reports a drag.
struct Pointer {
    QWidget& target;
    QPointF screen;

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, target.mapFromGlobal(screen), screen, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
    void press() { send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }
    void moveBy(double dx)
    {
        screen += QPointF(dx, 0);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    }
    void release() { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }
};

struct ClipViewTest : test::OwnedApplicationTest {
    ManualClock clock;
    int ticks = 0;
    DSHaptics haptics { clock, [this](DSHaptics::Pattern) { ++ticks; } };
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    Pointer grab(ClipView& view, ClipView::TrimEdge edge)
    {
        TrimHandle& handle = view.handle(edge);
        return { handle, handle.mapToGlobal(QRectF(handle.rect()).center()) };
    }

    static std::vector<std::string> undoNames(EditorViewModel& editor)
    {
        std::vector<std::string> names;
        while (editor.undoManager().canUndo()) {
            names.push_back(editor.undoManager().undoActionName());
            editor.undoManager().undo();
        }
        return names;
    }
};

// Three clips of 10 s on the timeline's clip track, 600 points wide: 20 points per second, bars of 200 points.
struct ThreeClips : ClipViewTest {
    std::unique_ptr<TimelineTestHost> timeline = std::make_unique<TimelineTestHost>(std::vector<Annotation> {},
        laidOut({ clipWithin(0, 10, 0, 10), clipWithin(10, 20, 10, 20), clipWithin(20, 30, 20, 30) }), 624);
    EditorViewModel& editor = *timeline->video.editor;
    ClipTrackRow& row = timeline->timeline->clipTrackRow();

    void SetUp() override
    {
        row.setHaptics(&haptics);
        timeline->window->show();
        settle();
    }
    // The bars go before the editor they are bound to.
    void TearDown() override
    {
        timeline.reset();
        settle();
    }
    ClipView& bar(std::size_t index) const { return *row.bars().at(index); }
};

TEST_F(ThreeClips, ADragMovesOnlyTheBarAndCommitsOneTrimAtRelease)
{
    ClipView& middle = bar(1);
    ClipView& last = bar(2);
    const std::vector<Clip> before = editor.project->clips;
    auto pointer = grab(middle, ClipView::TrimEdge::end);
    pointer.press();
    pointer.moveBy(-30);
    pointer.moveBy(-30);
    EXPECT_EQ(middle.liveTrimEnd(), 17);
    EXPECT_EQ(editor.project->clips, before);
    EXPECT_TRUE(editor.timeline().trimSnapshot().has_value());
    EXPECT_EQ(middle.liveWidth(), 140);
    EXPECT_EQ(middle.layoutWidth(), 200);
    EXPECT_EQ(last.x(), 400);
    pointer.release();
    settle();
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());
    EXPECT_EQ(editor.project->clips[1].sourceEnd, 17);
    EXPECT_FALSE(middle.isTrimming());
    EXPECT_EQ(undoNames(editor), std::vector<std::string> { "Trim" });
}

TEST_F(ThreeClips, AStartDragKeepsTheRightEdgeAndAPressWithoutMovementRecordsNothing)
{
    ClipView& middle = bar(1);
    auto pointer = grab(middle, ClipView::TrimEdge::start);
    pointer.press();
    pointer.release();
    settle();
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());

    auto drag = grab(middle, ClipView::TrimEdge::start);
    drag.press();
    drag.moveBy(50);
    EXPECT_EQ(middle.barRect(), QRectF(50, ClipView::hintLift, 150, middle.barHeight()));
    drag.release();
    settle();
    EXPECT_EQ(editor.project->clips[1].sourceStart, 12.5);
    EXPECT_EQ(undoNames(editor), std::vector<std::string> { "Trim" });
}

TEST_F(ThreeClips, TicksOncePerNewlyReachedTargetAndNeverOutsideTheAllowedRange)
{
    auto project = *editor.project;
    project.zoomSpans.resize(1);
    project.zoomSpans[0].id = Uuid::random();
    project.zoomSpans[0].startTime = 16;
    project.zoomSpans[0].endTime = 25;
    editor.project.set(project);
    // The playhead's source time lies below the end's lowest place, 11.
    editor.playback().currentTime().set(10.8);
    timeline->timeline->refresh();
    ClipView& middle = bar(1);
    auto pointer = grab(middle, ClipView::TrimEdge::end);
    struct Step {
        double dx;
        double value;
        std::optional<double> target;
        int ticks;
    };
    const std::vector<Step> steps {
        { 0, 20, 20, 1 },
        { -40, 18, std::nullopt, 1 },
        { -40, 16, 16, 2 },
        { -1, 16, 16, 2 },
        { -100, 11, std::nullopt, 2 },
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(index);
        clock.advance(0.1);
        if (index == 0)
            pointer.press();
        else
            pointer.moveBy(steps[index].dx);
        EXPECT_DOUBLE_EQ(*middle.liveTrimEnd(), steps[index].value);
        EXPECT_EQ(middle.activeSnapTarget(), steps[index].target);
        EXPECT_EQ(ticks, steps[index].ticks);
    }
    pointer.release();
}

TEST_F(ThreeClips, ATrimWhoseBarGoesAwayEndsWithoutHoldingTheSnapshot)
{
    ClipView& middle = bar(1);
    const Uuid id = middle.inputs().clip.id;
    auto pointer = grab(middle, ClipView::TrimEdge::end);
    pointer.press();
    pointer.moveBy(-60);
    ASSERT_TRUE(editor.timeline().trimSnapshot().has_value());
    editor.timeline().selectClip(id);
    editor.timeline().deleteSelectedClip();
    settle();
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());
    EXPECT_EQ(editor.project->clips.size(), 2u);
    EXPECT_EQ(row.bars().size(), 2u);
    EXPECT_EQ(undoNames(editor), std::vector<std::string> { "Delete" });
}

TEST_F(ThreeClips, AGrabTakenAwayDropsTheLiveValue)
{
    ClipView& middle = bar(1);
    auto pointer = grab(middle, ClipView::TrimEdge::end);
    pointer.press();
    pointer.moveBy(-60);
    QEvent ungrab(QEvent::UngrabMouse);
    QApplication::sendEvent(&middle.handle(ClipView::TrimEdge::end), &ungrab);
    settle();
    EXPECT_FALSE(middle.isTrimming());
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());
    EXPECT_EQ(editor.project->clips[1].sourceEnd, 20);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST_F(ThreeClips, TheSelectedClipsSpeedControlCarriesTheLegacyIdentifiers)
{
    editor.timeline().selectClip(bar(1).inputs().clip.id);
    settle();
    ASSERT_NE(bar(1).speedControl(), nullptr);
    EXPECT_EQ(bar(1).speedControl()->objectName(), "output_speedPicker");
    EXPECT_EQ(bar(0).speedControl()->objectName().toStdString(), "output_speedPicker_" + bar(0).inputs().clip.id.string());
    auto* accessible = QAccessible::queryAccessibleInterface(&bar(1));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Timeline clip");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Duration 00:10, Selected");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Press Return to select the clip. Press Space to play or pause.");
    EXPECT_EQ(bar(1).objectName(), "timelineClip_root");
}

TEST_F(ThreeClips, OpeningAndClosingThePopoverRecordsAStepOnlyForAnOffGridSpeed)
{
    struct Case {
        const char* name;
        double speed;
        std::vector<std::string> steps;
        double after;
    };
    const std::vector<Case> cases {
        { "on the grid", 1.5, {}, 1.5 },
        { "off the grid", 1.25, { "Change Speed" }, 1.3 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        auto project = *editor.project;
        project.clips[0].speedMultiplier = item.speed;
        editor.project.set(project);
        settle();
        TimelineSpeedControl* control = bar(0).speedControl();
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_TRUE(control->isPopoverPresented());
        QTest::mouseClick(control, Qt::LeftButton);
        settle();
        EXPECT_EQ(editor.project->clips[0].speedMultiplier, item.after);
        EXPECT_EQ(undoNames(editor), item.steps);
    }
}

TEST_F(ClipViewTest, ShowsRestoreHintsFromHalfASecondAndBothOrNeither)
{
    VideoEditor video { {}, laidOut({ clipWithin(2, 12, 0, 20) }) };
    window->resize(800, 120);
    struct Case {
        const char* name;
        double availableStart;
        double availableEnd;
        double pixelsPerSecond;
        bool start;
        bool end;
        const char* startText;
    };
    const std::vector<Case> cases {
        { "just below the threshold", 1.51, 12, 20, false, false, nullptr },
        { "at the threshold", 1.5, 12, 20, true, false, "1s" },
        { "a half rounds up", -0.5, 12, 20, true, false, "3s" },
        { "both with room", 0, 20, 20, true, true, "2s" },
        // 10 s at 9 points per second: 90 points less 28 of padding cannot hold two 44-point hints.
        { "both without room", 0, 20, 9, false, false, nullptr },
        { "the end alone at its edge", 2, 20, 20, false, true, nullptr },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        ClipView view({ clipWithin(2, 12, item.availableStart, item.availableEnd), true, item.pixelsPerSecond, {}, 0 }, *video.editor, {},
            window.get(), &haptics);
        view.resize(view.width(), 76);
        view.show();
        const auto frames = view.restoreHints().frames();
        EXPECT_EQ(frames.start.has_value(), item.start);
        EXPECT_EQ(frames.end.has_value(), item.end);
        if (frames.end) {
            EXPECT_EQ(frames.end->right(), view.restoreHints().width());
        }
        if (frames.start) {
            EXPECT_EQ(frames.start->left(), 0);
        }
        if (item.startText) {
            EXPECT_EQ(ClipTrimRules::trimHintLabel(view.hiddenBefore()), item.startText);
            EXPECT_GE(frames.start->width(), TrimRestoreHint::minimumWidth);
        }
    }
}

TEST_F(ClipViewTest, ABarAtTheSpeedAreaWidthShowsNoControlAndReturnsTheKeysToTheClip)
{
    VideoEditor video { {}, laidOut({ clipWithin(0, 1, 0, 1) }) };
    window->resize(800, 120);
    int selections = 0;
    ClipView view({ video.clips[0], false, 200, {}, 0 }, *video.editor, { [&] { ++selections; }, {}, {}, {} }, window.get(), &haptics);
    view.resize(view.width(), 76);
    window->show();
    settle();
    ASSERT_NE(view.speedControl(), nullptr);
    view.speedControl()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_TRUE(view.isSpeedFocused());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(selections, 0);

    auto inputs = view.inputs();
    inputs.pixelsPerSecond = 32;
    view.setInputs(inputs);
    settle();
    EXPECT_EQ(view.liveWidth(), 32);
    EXPECT_EQ(view.speedControl(), nullptr);
    EXPECT_FALSE(view.isSpeedFocused());
    view.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(selections, 1);
    const bool wasPlaying = *video.editor->playback().isPlaying();
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_NE(*video.editor->playback().isPlaying(), wasPlaying);
}

TEST_F(ClipViewTest, AHandlePushesTheResizeCursorOnceAndPopsItOnLeaveAndHide)
{
    VideoEditor video { {}, laidOut({ clipWithin(0, 10, 0, 10) }) };
    window->resize(800, 120);
    ClipView view({ video.clips[0], true, 20, {}, 0 }, *video.editor, {}, window.get(), &haptics);
    view.resize(view.width(), 76);
    window->show();
    settle();
    auto& stack = CursorStack::shared();
    const std::size_t depth = stack.depth();
    TrimHandle& handle = view.handle(ClipView::TrimEdge::start);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), handle.mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(&handle, &enter);
    QApplication::sendEvent(&handle, &enter);
    EXPECT_EQ(stack.depth(), depth + 1);
    EXPECT_EQ(stack.topShape(), Qt::SizeHorCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&handle, &leave);
    EXPECT_EQ(stack.depth(), depth);
    QApplication::sendEvent(&handle, &enter);
    handle.hide();
    EXPECT_EQ(stack.depth(), depth);
    EXPECT_FALSE(handle.holdsCursor());
}

}

namespace kestrovane::ClipViewTests {

TEST_F(ClipViewTest, ShowsBadSpeedsAndStartsNoTrimWithoutAUsableScale)
{
    VideoEditor video { {}, laidOut({ clipWithin(0, 10, 0, 10) }) };
    window->resize(800, 120);
    window->show();
    struct Case {
        const char* name;
        double speed;
        double pixelsPerSecond;
    };
    const std::vector<Case> cases {
        { "speed not a number", std::numeric_limits<double>::quiet_NaN(), 20 },
        { "negative speed", -2, 20 },
        { "infinite speed", std::numeric_limits<double>::infinity(), 20 },
        { "no scale", 1, 0 },
        { "scale not a number", 1, std::numeric_limits<double>::quiet_NaN() },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        int begins = 0;
        ClipView view({ clipWithin(0, 10, 0, 10, item.speed), true, item.pixelsPerSecond, {}, 0 }, *video.editor,
            { {}, [&] { ++begins; }, {}, {} }, window.get(), &haptics);
        view.resize(view.width(), 76);
        view.show();
        // Painted into a small picture: a bar of a near-zero speed is as wide as a widget can be.
        QPixmap picture(300, 76);
        view.render(&picture);
        EXPECT_LE(view.width(), QWIDGETSIZE_MAX);
        if (!ClipTrimRules::canTrim(item.pixelsPerSecond)) {
            auto pointer = grab(view, ClipView::TrimEdge::end);
            pointer.press();
            pointer.moveBy(-20);
            pointer.release();
            EXPECT_EQ(begins, 0);
            EXPECT_FALSE(view.isTrimming());
        }
    }
    EXPECT_FALSE(video.editor->timeline().trimSnapshot().has_value());
    EXPECT_EQ(video.editor->project->clips, video.clips);
}

}
