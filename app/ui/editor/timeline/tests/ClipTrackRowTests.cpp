#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "tests/support/OwnedApplicationTest.h"
#include "app/ui/editor/timeline/tests/TimelineTestHost.h"

#include "app/ui/editor/timeline/ClipTrackRow.h"
#include "app/ui/editor/timeline/ClipView.h"
#include "app/ui/editor/timeline/SplitModeCursor.h"
#include "app/ui/editor/timeline/SplitModeCursorModifier.h"
#include "app/ui/editor/timeline/TimelineCutLine.h"
#include "app/ui/editor/timeline/TimelineScrubBubble.h"
#include "app/ui/editor/timeline/TimelineTrackBackground.h"
#include "app/ui/editor/timeline/TrimHandle.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScreenshotFolder.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::ClipTrackRowTests {

using namespace kestrovane::test;

Clip clipWithin(double sourceStart, double sourceEnd, double availableStart, double availableEnd)
{
    return { .id = Uuid::random(), .sourceStart = sourceStart, .sourceEnd = sourceEnd, .availableStart = availableStart,
        .availableEnd = availableEnd, .speedMultiplier = 1 };
}

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void send(QWidget& target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}
void hover(QWidget& target, double x) { send(target, QEvent::MouseMove, { x, 20 }, Qt::NoButton, Qt::NoButton); }
void press(QWidget& target, double x) { send(target, QEvent::MouseButtonPress, { x, 20 }, Qt::LeftButton, Qt::LeftButton); }
void dragTo(QWidget& target, double x) { send(target, QEvent::MouseMove, { x, 20 }, Qt::NoButton, Qt::LeftButton); }
void release(QWidget& target, double x) { send(target, QEvent::MouseButtonRelease, { x, 20 }, Qt::LeftButton, Qt::NoButton); }
void enter(QWidget& target)
{
    QEnterEvent event(QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)), target.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&target, &event);
}
void leave(QWidget& target)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&target, &event);
}

QAction& action(QMenu& menu, const char* objectName)
{
    for (QAction* item : menu.actions())
        if (item->objectName() == objectName)
            return *item;
    throw std::runtime_error(std::string("no menu item ") + objectName);
}

struct ClipTrackRowTest : test::OwnedApplicationTest {
};

// Three clips of 10 s over a content 1200 points wide: 40 points per second, bars of 400 points.
struct ThreeClipRow : ClipTrackRowTest {
    std::unique_ptr<TimelineTestHost> host = std::make_unique<TimelineTestHost>(std::vector<Annotation> {},
        laidOut({ clipOver(0, 10), clipOver(10, 20), clipOver(20, 30) }));
    EditorViewModel& editor = *host->video.editor;
    TimelineView& timeline = *host->timeline;
    ClipTrackRow& row = timeline.clipTrackRow();

    void SetUp() override
    {
        row.setReduceMotion([] { return false; });
        host->window->show();
        settle();
    }
    void TearDown() override
    {
        host.reset();
        settle();
    }
    std::vector<Uuid> clipIDs() const
    {
        std::vector<Uuid> ids;
        for (const Clip& clip : editor.project->clips)
            ids.push_back(clip.id);
        return ids;
    }
    void setSplitMode(bool on)
    {
        editor.timeline().isSplitModeEnabled().set(on);
        settle();
    }
};

// Each way the modifier starts or stops applying leaves the stack as it was, and pops nothing that
// another owner pushed.
TEST_F(ClipTrackRowTest, TheSplitCursorKeepsTheCursorStackBalanced)
{
    enum class Step { enter, leave, enable, disable, move, hide, show, destroy };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t depthAfter;    // above the other owner's push
        bool showsScissors;
    };
    const std::vector<Case> cases {
        { "enter enabled, leave", { Step::enable, Step::enter, Step::leave }, 0, true },
        { "enter enabled stays", { Step::enable, Step::enter, Step::move }, 1, true },
        { "many enters and leaves", { Step::enable, Step::enter, Step::enter, Step::leave, Step::enter, Step::leave, Step::leave }, 0, true },
        { "enabled while inside, then leave", { Step::enter, Step::enable, Step::move, Step::leave }, 0, true },
        { "enter while disabled", { Step::enter, Step::move }, 0, false },
        { "disabled while inside", { Step::enable, Step::enter, Step::disable }, 0, false },
        { "hidden while inside", { Step::enable, Step::enter, Step::hide }, 0, true },
        { "destroyed while inside", { Step::enable, Step::enter, Step::destroy }, 0, false },
        { "enabled, hidden, shown and entered again", { Step::enable, Step::enter, Step::hide, Step::show, Step::enter, Step::move }, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorStack stack;
        const auto other = stack.push(QCursor(Qt::IBeamCursor));
        QWidget window;
        window.resize(200, 80);
        auto widget = std::make_unique<QWidget>(&window);
        widget->resize(100, 40);
        window.show();
        auto* modifier = new SplitModeCursorModifier(*widget, stack);
        for (Step step : c.steps) {
            switch (step) {
            case Step::enter: enter(*widget); break;
            case Step::leave: leave(*widget); break;
            case Step::enable: modifier->setEnabled(true); break;
            case Step::disable: modifier->setEnabled(false); break;
            case Step::move: hover(*widget, 30); break;
            case Step::hide: widget->hide(); break;
            case Step::show: widget->show(); break;
            case Step::destroy: widget.reset(); break;
            }
        }
        EXPECT_EQ(stack.depth(), 1 + c.depthAfter);
        if (widget) {
            EXPECT_EQ(modifier->pushedCursor(), c.depthAfter == 1);
            // The widget's own cursor shows the scissors at once while enabled, without a pointer move.
            EXPECT_EQ(widget->testAttribute(Qt::WA_SetCursor), c.showsScissors);
        }
        widget.reset();
        EXPECT_EQ(stack.depth(), 1u);
        stack.pop(other);
        EXPECT_EQ(stack.depth(), 0u);
    }
}

TEST_F(ClipTrackRowTest, TheScissorsComeFromThePictureAndTheCrosshairStandsInWithoutIt)
{
    const QImage picture = SplitModeCursor::makeImage(2);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(48, 62));
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), 2);
    EXPECT_GT(qAlpha(picture.pixel(24, 30)), 0);    // the cutting point
    const QCursor scissors = SplitModeCursor::makeCursor(picture);
    EXPECT_EQ(scissors.shape(), Qt::BitmapCursor);
    EXPECT_EQ(scissors.hotSpot(), QPoint(12, 15));
    EXPECT_EQ(SplitModeCursor::cursor().hotSpot(), QPoint(12, 15));
    EXPECT_EQ(&SplitModeCursor::cursor(), &SplitModeCursor::cursor());

    const auto empty = std::filesystem::temp_directory_path() / ("kv-scissors-" + Uuid::random().string());
    std::filesystem::create_directories(empty / "share" / "kestrovane" / "images");
    {
        Paths::ScopedOverrides overrides({ .installTree = empty });
        const QImage missing = SplitModeCursor::makeImage(1);
        EXPECT_TRUE(missing.isNull());
        EXPECT_EQ(SplitModeCursor::makeCursor(missing).shape(), Qt::CrossCursor);
    }
    std::filesystem::remove_all(empty);
}

TEST_F(ThreeClipRow, ResetTrimIsEnabledJustBeyondTheToleranceAtEitherEnd)
{
    struct Case {
        double sourceStart, sourceEnd;
        bool enabled;
    };
    const std::vector<Case> cases { { 0.0001, 10, false }, { 0, 9.9999, false }, { 0.0001, 9.9999, false }, { 0.00011, 10, true },
        { 0, 9.99989, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceStart);
        SCOPED_TRACE(c.sourceEnd);
        auto project = *editor.project;
        project.clips = laidOut({ clipWithin(c.sourceStart, c.sourceEnd, 0, 10), clipOver(10, 20) });
        editor.project.set(project);
        settle();
        auto menu = row.makeClipMenu(editor.project->clips[0].id);
        EXPECT_EQ(action(*menu, "timelineClip_resetTrim").isEnabled(), c.enabled);
        EXPECT_EQ(action(*menu, "timelineClip_resetTrim").text(), "Reset Trim");
    }
}

TEST_F(ThreeClipRow, TheClipMenuListsItsItemsInOrderAndDeletesTheClipItWasOpenedFor)
{
    const auto ids = clipIDs();
    auto menu = row.makeClipMenu(ids[1]);
    std::vector<QString> texts;
    for (QAction* item : menu->actions())
        texts.push_back(item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(texts, (std::vector<QString> { "Reset Trim", "Split Mode", "Speed", "-", "Delete Clip" }));
    action(*menu, "timelineClip_deleteClip").trigger();
    EXPECT_EQ(clipIDs(), (std::vector<Uuid> { ids[0], ids[2] }));
    EXPECT_EQ(editor.undoManager().undoActionName(), "Delete");

    // Down to one clip, the item is disabled and does nothing.
    editor.timeline().selectClip(ids[2]);
    editor.timeline().deleteSelectedClip();
    auto single = row.makeClipMenu(ids[0]);
    EXPECT_FALSE(action(*single, "timelineClip_deleteClip").isEnabled());
    action(*single, "timelineClip_deleteClip").trigger();
    EXPECT_EQ(clipIDs(), (std::vector<Uuid> { ids[0] }));
}

TEST_F(ThreeClipRow, AMenuForAClipRemovedMeanwhileDoesNothing)
{
    const auto ids = clipIDs();
    auto project = *editor.project;
    project.clips = laidOut({ clipWithin(1, 10, 0, 10), project.clips[1], project.clips[2] });
    editor.project.set(project);
    const Uuid trimmed = project.clips[0].id;
    auto menu = row.makeClipMenu(trimmed);
    editor.timeline().selectClip(trimmed);
    editor.timeline().deleteSelectedClip();
    const auto before = *editor.project;
    action(*menu, "timelineClip_resetTrim").trigger();
    action(*menu, "timelineClip_deleteClip").trigger();
    EXPECT_EQ(editor.project->clips, before.clips);
}

TEST_F(ThreeClipRow, TurningSplitModeOnFinishesAnnotationEditingAndTurningItOffDoesNot)
{
    for (const char* item : { "timelineClip_splitMode", "timelineTrack_splitMode" }) {
        SCOPED_TRACE(item);
        const auto run = [&] {
            auto menu = std::string(item) == "timelineTrack_splitMode" ? row.makeTrackMenu() : row.makeClipMenu(clipIDs()[0]);
            EXPECT_EQ(action(*menu, item).text(), "Split Mode");
            action(*menu, item).trigger();
        };
        editor.activeDrawTool.set(DrawTool::select);
        run();
        EXPECT_TRUE(*editor.timeline().isSplitModeEnabled());
        EXPECT_FALSE(editor.activeDrawTool->has_value());
        editor.activeDrawTool.set(DrawTool::select);
        run();
        EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
        EXPECT_EQ(*editor.activeDrawTool, DrawTool::select);
    }
}

TEST_F(ThreeClipRow, AClickInSplitModeSplitsAtTheShownCutAsOneStep)
{
    setSplitMode(true);
    QWidget& layer = row.splitInputLayer();
    ASSERT_TRUE(layer.isVisible());
    EXPECT_TRUE(row.findChild<QWidget*>("timeline_splitModeIndicator")->isVisible());

    hover(layer, 100);
    settle();
    ASSERT_TRUE(timeline.clipSplitTarget());
    const double cutTime = timeline.clipSplitTarget()->time;
    EXPECT_TRUE(row.splitCursor().isEnabled());
    EXPECT_TRUE(row.findChild<QWidget*>("timeline_splitModeCutLine")->isVisible());
    ASSERT_TRUE(timeline.scrubTooltipState());

    press(layer, 100);
    release(layer, 100);
    settle();
    ASSERT_EQ(editor.project->clips.size(), 4u);
    EXPECT_NEAR(editor.project->clips[0].endTime, cutTime, 1e-9);
    EXPECT_FALSE(timeline.clipSplitTarget());
    EXPECT_FALSE(timeline.scrubTooltipState());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Split");
    editor.undoManager().undo();
    EXPECT_EQ(editor.project->clips.size(), 3u);
}

TEST_F(ThreeClipRow, AClickWithoutATargetOrBeyondTheContentOrTakenAwaySplitsNothing)
{
    setSplitMode(true);
    QWidget& layer = row.splitInputLayer();
    // On the boundary of two clips there is nothing to split.
    press(layer, 400);
    release(layer, 400);
    settle();
    EXPECT_EQ(editor.project->clips.size(), 3u);
    EXPECT_FALSE(timeline.clipSplitTarget());

    // Far beyond the content the click counts at its end.
    const double w = timeline.metrics().contentWidth;
    const bool endSplits = timeline.clipSplitTargetAt(w, timeline.metrics().pixelsPerSecond).has_value();
    press(layer, 1100);
    dragTo(layer, 5000);
    release(layer, 5000);
    settle();
    EXPECT_EQ(editor.project->clips.size(), endSplits ? 4u : 3u);
    EXPECT_FALSE(timeline.clipSplitTarget());

    // A drag taken away when split mode goes off ends without a cut.
    const std::size_t count = editor.project->clips.size();
    setSplitMode(true);
    press(layer, 100);
    setSplitMode(false);
    EXPECT_EQ(editor.project->clips.size(), count);
    EXPECT_FALSE(timeline.clipSplitTarget());
    EXPECT_FALSE(timeline.scrubTooltipState());
}

TEST_F(ThreeClipRow, TheScissorsShowWhileATargetLiesUnderThePointerAndGoWithSplitMode)
{
    CursorStack& stack = CursorStack::shared();
    const std::size_t depth = stack.depth();
    setSplitMode(true);
    QWidget& layer = row.splitInputLayer();
    hover(layer, 100);
    settle();
    EXPECT_TRUE(layer.testAttribute(Qt::WA_SetCursor));
    enter(layer);
    EXPECT_EQ(stack.depth(), depth + 1);
    leave(layer);
    EXPECT_EQ(stack.depth(), depth);
    EXPECT_FALSE(timeline.clipSplitTarget());
    EXPECT_FALSE(layer.testAttribute(Qt::WA_SetCursor));

    hover(layer, 100);
    enter(layer);
    settle();
    EXPECT_EQ(stack.depth(), depth + 1);
    setSplitMode(false);
    EXPECT_EQ(stack.depth(), depth);
    EXPECT_FALSE(layer.isVisible());
}

TEST_F(ThreeClipRow, ABackgroundDragScrubsWithoutTheAnnotationSelectionAndALostGrabEndsIt)
{
    QWidget& background = row.background();
    for (bool releases : { true, false }) {
        SCOPED_TRACE(releases);
        editor.annotations().selectedAnnotationId().set(Uuid::random());
        press(background, 200);
        dragTo(background, 240);
        EXPECT_TRUE(timeline.isTimelineScrubbing());
        EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
        EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
        EXPECT_TRUE(timeline.scrubTooltipState());
        if (releases) {
            release(background, 240);
        } else {
            host->window->hide();
            settle();
        }
        EXPECT_FALSE(timeline.isTimelineScrubbing());
        EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
        EXPECT_FALSE(timeline.scrubTooltipState());
    }
}

TEST_F(ThreeClipRow, BarsKeepTheirWidgetsAcrossASplitAndFadeInAndOut)
{
    const auto ids = clipIDs();
    std::vector<ClipView*> before = row.bars();
    ASSERT_EQ(before.size(), 3u);
    // The split clip gives way to two new ones; the bars of the others stay the same widgets.
    ASSERT_TRUE(editor.timeline().split(15));
    settle();
    const auto after = row.bars();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[3], before[2]);
    EXPECT_EQ(row.bar(ids[1]), nullptr);
    EXPECT_EQ(row.leavingBarCount(), 1u);
    EXPECT_TRUE(before[1]->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The new bars grow from 97 % while they fade in; the bars lie end to end.
    for (ClipView* born : { after[1], after[2] }) {
        const DSPresentation birth = row.barEffect(born)->presentation();
        EXPECT_LT(birth.opacity, 1);
        EXPECT_LT(birth.scale, 1);
        EXPECT_GE(birth.scale, ClipTrackRow::insertionScale);
    }
    for (std::size_t index = 1; index < after.size(); ++index)
        EXPECT_NEAR(after[index]->x(), after[index - 1]->x() + after[index - 1]->layoutWidth(), 1);
    // A removed bar fades out without input, then goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.leavingBarCount() == 0; }, 3000));

    // With reduced motion a new bar only fades in.
    row.setReduceMotion([] { return true; });
    ASSERT_TRUE(editor.timeline().split(25));
    settle();
    int newBars = 0;
    for (ClipView* view : row.bars()) {
        if (std::find(after.begin(), after.end(), view) != after.end())
            continue;
        ++newBars;
        EXPECT_LT(row.barEffect(view)->presentation().opacity, 1);
        EXPECT_DOUBLE_EQ(row.barEffect(view)->presentation().scale, 1);
    }
    EXPECT_EQ(newBars, 2);
}

TEST_F(ThreeClipRow, ATrimBeginStoresTheSnapshotTheTimelineFollows)
{
    ClipView& bar = *row.bars()[0];
    editor.timeline().selectClip(editor.project->clips[0].id);
    settle();
    TrimHandle& handle = bar.handle(ClipView::TrimEdge::end);
    const QPointF centre = QRectF(handle.rect()).center();
    send(handle, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    send(handle, QEvent::MouseMove, centre - QPointF(80, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(editor.timeline().trimSnapshot().has_value());
    EXPECT_DOUBLE_EQ(editor.timeline().timelineDuration(), 30);
    send(handle, QEvent::MouseButtonRelease, centre - QPointF(80, 0), Qt::LeftButton, Qt::NoButton);
    settle();
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());
    EXPECT_LT(editor.project->clips[0].sourceEnd, 10);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Trim");
}

// The cut line is one device pixel wide, on the pixel grid, dashed 4 points on and 3 off.
TEST_F(ClipTrackRowTest, TheCutLineLiesOnDevicePixelsAtScalesOneAndTwo)
{
    for (double scale : { 1.0, 2.0 }) {
        for (double cutX : { 100.0, 100.3, 100.5, 100.75 }) {
            SCOPED_TRACE(scale);
            SCOPED_TRACE(cutX);
            const double px = 1 / scale;
            const auto line = TimelineCutLine::geometry(cutX, scale);
            const double shift = std::round((cutX - px / 2) * scale) / scale;
            EXPECT_DOUBLE_EQ(line.widgetX + line.lineX, shift);
            QImage image(QSize(line.widgetWidth, 60) * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                TimelineCutLine::paint(painter, line.lineX, px, 60);
            }
            const int column = static_cast<int>(std::lround(line.lineX * scale));
            for (int y = 0; y < image.height(); ++y) {
                const bool on = (y % static_cast<int>(7 * scale)) < 4 * scale;
                for (int x = 0; x < image.width(); ++x) {
                    const int alpha = qAlpha(image.pixel(x, y));
                    if (x == column && on)
                        EXPECT_NEAR(alpha, 0.92 * 255, 2) << x << "," << y;
                    else
                        EXPECT_EQ(alpha, 0) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ThreeClipRow, SplitModeScreenshot)
{
    setSplitMode(true);
    hover(row.splitInputLayer(), 100);
    settle();
    const QImage picture = row.grab().toImage();
    EXPECT_EQ(picture.width(), row.width());
    const auto folder = test::screenshotFolder() / "timeline";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "clip-track-split-mode.png").string())));
}

}
