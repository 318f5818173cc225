#include "app/ui/editor/timeline/tests/TimelineTestHost.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "tests/support/OwnedApplicationTest.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"
#include "app/ui/editor/timeline/PlayheadHitTarget.h"
#include "app/ui/editor/timeline/TimelineRuler.h"
#include "app/ui/editor/timeline/TimelineScrubBubble.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane::TimelineViewTests {

using namespace kestrovane::test;

struct TimelineViewTest : test::OwnedApplicationTest { };

// Lets the layout that published changes scheduled run.
void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

template<typename Widget = QWidget>
Widget& child(const QWidget& root, const char* objectName)
{
    // The timeline's widgets have no meta-objects of their own: found as widgets, then cast.
    auto* found = dynamic_cast<Widget*>(root.findChild<QWidget*>(objectName));
    if (!found)
        throw std::runtime_error(std::string("no widget named ") + objectName);
    return *found;
}

// Mouse events with screen positions of their own, so that a widget that moves under the pointer reads
// the pointer where the screen has it.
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

Pointer pointerAtCentre(QWidget& target) { return { target, target.mapToGlobal(QRectF(target.rect()).center()) }; }

double centreX(const QWidget& widget) { return QRectF(widget.geometry()).center().x(); }

QString bubbleText(const TimelineView& timeline)
{
    const auto& bubble = child<TimelineScrubBubble>(timeline, "timeline_scrubBubble");
    return bubble.isVisible() ? bubble.text() : QString();
}

TEST_F(TimelineViewTest, HandleDragBeginsOneScrubSeeksPerMoveAndEndsIt)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    auto& editor = *host.video.editor;
    auto& handle = child<PlayheadHitTarget>(*host.timeline, "timeline_playheadHandle");
    // A minute across 1200 points: 100 points are 5 seconds.
    EXPECT_DOUBLE_EQ(centreX(handle), 12);
    int scrubStarts = 0;
    const auto counting = editor.playback().isPreviewScrubbing().changes().connect([&](bool scrubbing) { scrubStarts += scrubbing; });
    const auto revision = editor.playback().playbackInteractionRevision();

    auto pointer = pointerAtCentre(handle);
    pointer.press();
    EXPECT_TRUE(host.timeline->isDraggingPlayhead());
    EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
    pointer.moveBy(100);
    settle();
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 5);
    EXPECT_EQ(bubbleText(*host.timeline), "00:05.0");
    EXPECT_NEAR(centreX(handle), 112, 1);
    pointer.moveBy(150);
    settle();
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 12.5);
    EXPECT_EQ(host.timeline->scrubTooltipState(), (TimelineView::ScrubTooltipState { 12.5, 250 }));
    EXPECT_EQ(bubbleText(*host.timeline), "00:12.5");
    // Past the end the playhead stops at the content's end.
    pointer.moveBy(5000);
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 60);
    pointer.release();
    settle();

    EXPECT_EQ(scrubStarts, 1);
    // One bump opens the scrub, one per seek (the press and three moves), one closes it.
    EXPECT_EQ(editor.playback().playbackInteractionRevision(), revision + 1 + 4 + 1);
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
    EXPECT_FALSE(host.timeline->isDraggingPlayhead());
    EXPECT_FALSE(host.timeline->scrubTooltipState());
    EXPECT_EQ(bubbleText(*host.timeline), "");
    EXPECT_DOUBLE_EQ(host.timeline->playheadDragStartX(), 0);
}

TEST_F(TimelineViewTest, AHandleDragThatLosesThePointerEndsOnce)
{
    struct Case {
        const char* name;
        std::function<void(TimelineTestHost&, QWidget& handle)> loseThePointer;
    };
    const std::vector<Case> cases {
        { "the grab is taken away", [](TimelineTestHost&, QWidget& handle) {
             QEvent ungrab(QEvent::UngrabMouse);
             QApplication::sendEvent(&handle, &ungrab);
         } },
        { "a modal window blocks the window", [](TimelineTestHost& host, QWidget&) {
             QEvent blocked(QEvent::WindowBlocked);
             QApplication::sendEvent(host.window.get(), &blocked);
         } },
        { "the window hides", [](TimelineTestHost& host, QWidget&) { host.window->hide(); } },
        { "the release went elsewhere", [](TimelineTestHost&, QWidget& handle) {
             QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), handle.mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(&handle, &move);
         } },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TimelineTestHost host;
        host.window->show();
        settle();
        auto& editor = *host.video.editor;
        auto& handle = child(*host.timeline, "timeline_playheadHandle");
        auto pointer = pointerAtCentre(handle);
        pointer.press();
        pointer.moveBy(100);
        const auto revision = editor.playback().playbackInteractionRevision();
        item.loseThePointer(host, handle);
        EXPECT_EQ(editor.playback().playbackInteractionRevision(), revision + 1);
        EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
        EXPECT_FALSE(host.timeline->isDraggingPlayhead());
        EXPECT_FALSE(host.timeline->scrubTooltipState());
        // What comes after belongs to no drag.
        pointer.moveBy(100);
        pointer.release();
        EXPECT_EQ(editor.playback().playbackInteractionRevision(), revision + 1);
        EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 5);
    }
}

TEST_F(TimelineViewTest, ADragEndsWhenTheTimelineGoesAway)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    auto& editor = *host.video.editor;
    auto pointer = pointerAtCentre(child(*host.timeline, "timeline_playheadHandle"));
    pointer.press();
    pointer.moveBy(50);
    ASSERT_TRUE(*editor.playback().isPreviewScrubbing());
    delete host.timeline;
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
}

TEST_F(TimelineViewTest, RulerAndTrackScrubSeekShowTheBubbleAndClearSelections)
{
    struct Case {
        const char* row;
        bool keepsAnnotations;
    };
    const std::vector<Case> cases { { "timeline_ruler", true }, { "timeline_clipTrack", false } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.row);
        TimelineTestHost host({ shownDuring(arrowAnnotation(), 2, 5, { clipOver(0, 60) }) });
        host.fitHeight();
        host.window->show();
        settle();
        auto& editor = *host.video.editor;
        const Uuid annotation = editor.project->annotations.front().id;
        editor.annotations().selectAnnotation(annotation, std::nullopt);
        editor.timeline().selectedClipId().set(editor.project->clips.front().id);
        auto& row = child(*host.timeline, item.row);
        Pointer pointer { row, row.mapToGlobal(QPointF(250, 20)) };
        pointer.press();
        EXPECT_TRUE(host.timeline->isTimelineScrubbing());
        EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
        EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 12.5);
        EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
        EXPECT_EQ(editor.annotations().selectedAnnotationId()->has_value(), item.keepsAnnotations);
        settle();
        EXPECT_EQ(bubbleText(*host.timeline), "00:12.5");
        pointer.moveBy(-1000);
        EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 0);
        pointer.release();
        settle();
        EXPECT_FALSE(host.timeline->isTimelineScrubbing());
        EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
        EXPECT_EQ(bubbleText(*host.timeline), "");
    }
}

TEST_F(TimelineViewTest, LaneScrubsFromItsEmptyAreaAndALaneThatGoesEndsTheScrub)
{
    const std::vector<Clip> clips { clipOver(0, 60) };
    TimelineTestHost host({ shownDuring(arrowAnnotation(), 40, 50, clips) }, clips);
    host.fitHeight();
    host.window->show();
    settle();
    auto& editor = *host.video.editor;
    auto& lane = child<VideoAnnotationLaneView>(*host.timeline, "videoAnnotationLane_root");
    // On the chip (40 to 50 s, 800 to 1000 points) a press is no scrub but a click that selects the
    // chip; beside it, once annotation editing is left again, a press scrubs.
    Pointer onChip { lane, lane.mapToGlobal(QPointF(900, 16)) };
    onChip.press();
    onChip.release();
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
    EXPECT_FALSE(host.timeline->isTimelineScrubbing());
    EXPECT_TRUE(editor.annotations().hasVideoAnnotationSelection());
    editor.annotations().selectAnnotation(std::nullopt, std::nullopt);
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({});
    editor.activeDrawTool.set(std::nullopt);
    settle();
    Pointer pointer { lane, lane.mapToGlobal(QPointF(100, 16)) };
    pointer.press();
    EXPECT_TRUE(host.timeline->isTimelineScrubbing());
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 5);

    // The annotation goes mid-scrub: the project change lays the timeline out again without the lane,
    // and the scrub ends with it.
    auto project = *editor.project;
    project.annotations.clear();
    editor.project.set(project);
    settle();
    EXPECT_EQ(host.timeline->findChild<QWidget*>("videoAnnotationLane_root"), nullptr);
    EXPECT_FALSE(host.timeline->annotationLaneYRange());
    EXPECT_FALSE(host.timeline->isTimelineScrubbing());
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
}

TEST_F(TimelineViewTest, ProjectChangesDuringAScrubOnlyLayTheTimelineOutAgain)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    auto& editor = *host.video.editor;
    auto pointer = pointerAtCentre(child(*host.timeline, "timeline_playheadHandle"));
    pointer.press();
    pointer.moveBy(100);
    // The timeline becomes half as long: the drag goes on, and twice the distance reaches the same time.
    auto project = *editor.project;
    project.clips = { clipOver(0, 30) };
    editor.project.set(project);
    settle();
    EXPECT_TRUE(host.timeline->isDraggingPlayhead());
    EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
    EXPECT_DOUBLE_EQ(host.timeline->metrics().duration, 30);
    pointer.moveBy(100);
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 5);
    pointer.release();
    EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
}

TEST_F(TimelineViewTest, RowsFollowTheClampedMetricsAndTheBindingsKeepTheirValues)
{
    struct Case {
        const char* name;
        double zoom;
        double offset;
        int contentWidth;
        int columnX;
    };
    const std::vector<Case> cases {
        { "zoom below one", 0.5, 0, 1200, 0 }, { "zoom above four", 10, 0, 4800, 0 }, { "NaN zoom", std::nan(""), 0, 1200, 0 },
        { "negative offset", 2, -40, 2400, 0 }, { "offset beyond the content", 2, 5000, 2400, -1200 }, { "inside", 2, 300, 2400, -300 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TimelineTestHost host;
        host.bindings.setZoomScale(item.zoom);
        host.bindings.setContentOffsetX(item.offset);
        host.window->show();
        settle();
        const auto& ruler = child<TimelineRuler>(*host.timeline, "timeline_ruler");
        EXPECT_EQ(ruler.width(), item.contentWidth);
        EXPECT_EQ(child(*host.timeline, "zoomTrack_root").width(), item.contentWidth);
        EXPECT_EQ(child(*host.timeline, "timeline_content").x(), item.columnX);
        const auto& viewport = child(*host.timeline, "timeline_viewport");
        EXPECT_EQ(viewport.geometry(), QRect(12, 10, 1200, 146));
        EXPECT_EQ(ruler.inputs().viewportWidth, 1200);
        EXPECT_TRUE(std::isnan(item.zoom) ? std::isnan(host.bindings.zoomScale()) : host.bindings.zoomScale() == item.zoom);
        EXPECT_EQ(host.bindings.contentOffsetX(), item.offset);
    }
}

TEST_F(TimelineViewTest, RowsStackToTheHostHeightForTheLaneAndCaptionMode)
{
    const std::vector<Clip> clips { clipOver(0, 60) };
    struct Case {
        const char* name;
        std::vector<Annotation> annotations;
        bool captions;
    };
    const std::vector<Case> cases {
        { "no lane", {}, false }, { "no lane, captions", {}, true },
        { "one row", { shownDuring(arrowAnnotation(), 2, 5, clips) }, false },
        { "one row, captions", { shownDuring(arrowAnnotation(), 2, 5, clips) }, true },
        { "several rows", { shownDuring(arrowAnnotation(), 2, 9, clips), shownDuring(rectangleAnnotation(), 3, 9, clips),
                              shownDuring(textAnnotation(), 4, 9, clips) }, false },
        { "several rows, captions", { shownDuring(arrowAnnotation(), 2, 9, clips), shownDuring(rectangleAnnotation(), 3, 9, clips),
                                        shownDuring(textAnnotation(), 4, 9, clips) }, true },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TimelineTestHost host(item.annotations, clips);
        host.video.editor->captions().transcriptSession().isCaptionMode.set(item.captions);
        host.fitHeight();
        host.window->show();
        settle();
        const auto& editor = *host.video.editor;
        const int rows = editor.annotations().videoAnnotationChipLayout().rowCount;
        if (std::string(item.name).starts_with("several")) {
            EXPECT_GT(rows, 1);
        }
        const double expected = 156 + (item.annotations.empty() ? 0 : (std::max(rows - 1, 0) * 26 + 32) + 8) + (item.captions ? 52 : 0);
        EXPECT_EQ(host.timeline->height(), expected);
        // The last row ends at the bottom of the host's height, with no padding below.
        const auto& column = child(*host.timeline, "timeline_content");
        EXPECT_EQ(column.mapTo(host.timeline, QPoint(0, column.height())).y(), expected);
        const auto lane = host.timeline->annotationLaneYRange();
        EXPECT_EQ(lane.has_value(), !item.annotations.empty());
        if (lane) {
            EXPECT_EQ(*lane, (TimelineView::VerticalRange { 164, 164 + std::max(rows - 1, 0) * 26.0 + 32 }));
        }
        const auto captions = host.timeline->captionTrackYRange();
        EXPECT_EQ(captions.has_value(), item.captions);
        if (captions) {
            EXPECT_EQ(*captions, (TimelineView::VerticalRange { expected - 44, expected }));
        }
        // Double clicks on the lane and on the caption track are theirs; on the ruler they fit.
        EXPECT_FALSE(host.timeline->doubleClickExclusion({ 300, 20 }));
        EXPECT_EQ(host.timeline->doubleClickExclusion({ 300, 180 }), item.captions || !item.annotations.empty());
        EXPECT_EQ(host.timeline->doubleClickExclusion({ 300, expected - 10 }), item.captions || !item.annotations.empty());
    }
}

TEST(TimelineBindings, AnnounceEachRealChangeOnce)
{
    TimelineBindings bindings;
    std::vector<double> zooms;
    std::vector<double> offsets;
    const auto zoomed = bindings.zoomScaleChanged().connect([&](double zoom) { zooms.push_back(zoom); });
    const auto scrolled = bindings.contentOffsetXChanged().connect([&](double offset) { offsets.push_back(offset); });
    bindings.setZoomScale(1);
    bindings.setZoomScale(2.5);
    bindings.setZoomScale(2.5);
    bindings.setContentOffsetX(-3);
    bindings.setContentOffsetX(std::nan(""));
    bindings.setContentOffsetX(std::nan(""));
    EXPECT_EQ(zooms, (std::vector<double> { 2.5 }));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets.front(), -3);
    EXPECT_TRUE(std::isnan(offsets.back()));
    // Values are kept as written: readers clamp them.
    EXPECT_EQ(bindings.zoomScale(), 2.5);
    EXPECT_TRUE(std::isnan(bindings.contentOffsetX()));
}

TEST_F(TimelineViewTest, PanIsClampedAndIgnoresTinyMoves)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    auto& timeline = *host.timeline;
    // Nothing to scroll: the offset is put back to 0.
    host.bindings.setContentOffsetX(30);
    settle();
    EXPECT_FALSE(timeline.onPan(50));
    EXPECT_EQ(host.bindings.contentOffsetX(), 0);

    host.bindings.setZoomScale(2);
    settle();
    EXPECT_TRUE(timeline.onPan(400));
    EXPECT_EQ(host.bindings.contentOffsetX(), 400);
    EXPECT_FALSE(timeline.onPan(0.0005));
    EXPECT_EQ(host.bindings.contentOffsetX(), 400);
    EXPECT_TRUE(timeline.onPan(5000));
    EXPECT_EQ(host.bindings.contentOffsetX(), 1200);
    EXPECT_FALSE(timeline.onPan(10));
    EXPECT_TRUE(timeline.onPan(-9000));
    EXPECT_EQ(host.bindings.contentOffsetX(), 0);
    host.bindings.setContentOffsetX(std::nan(""));
    EXPECT_TRUE(timeline.onPan(0));
    EXPECT_EQ(host.bindings.contentOffsetX(), 0);

    timeline.onPlayheadAutoScroll(1500);
    EXPECT_EQ(host.bindings.contentOffsetX(), 1200);
    timeline.onPlayheadAutoScroll(-5);
    EXPECT_EQ(host.bindings.contentOffsetX(), 0);
}

TEST_F(TimelineViewTest, ChangeHandlersFollowTheEditorAndTheWidth)
{
    TimelineTestHost host;
    auto& editor = *host.video.editor;
    auto& timeline = *host.timeline;
    EXPECT_TRUE(host.reportedViewportWidths.empty());
    host.window->show();
    settle();
    EXPECT_EQ(host.reportedViewportWidths, (std::vector<double> { 1200 }));
    timeline.resize(1024, timeline.height());
    settle();
    EXPECT_EQ(host.reportedViewportWidths, (std::vector<double> { 1200, 1000 }));

    // Split mode turning off takes the split target and the bubble with it.
    editor.timeline().isSplitModeEnabled().set(true);
    settle();
    timeline.setClipSplitTarget(TimelineView::SplitTrackTarget { Uuid::random(), 0, 100, 40, 2 });
    timeline.updateTimelineScrub(100, timeline.metrics().contentWidth, timeline.metrics().pixelsPerSecond, true);
    ASSERT_TRUE(timeline.scrubTooltipState());
    editor.timeline().isSplitModeEnabled().set(false);
    settle();
    EXPECT_FALSE(timeline.clipSplitTarget());
    EXPECT_FALSE(timeline.scrubTooltipState());

    // Playback starting clears the handle's hover.
    auto& handle = child(timeline, "timeline_playheadHandle");
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), handle.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&handle, &enter);
    EXPECT_TRUE(timeline.isPlayheadHovering());
    editor.playback().isPlaying().set(true);
    settle();
    EXPECT_FALSE(timeline.isPlayheadHovering());
    // While playing the handle cannot be grabbed.
    EXPECT_TRUE(handle.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TimelineViewTest, DuringPlaybackThePlayheadFollowsThePlaybackClockWithoutAnyChangeOfTheEditor)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    auto& editor = *host.video.editor;
    auto& line = child(*host.timeline, "timeline_playheadHandle");
    const double startX = centreX(line);
    editor.playback().isPlaying().set(true);
    editor.playback().setPlaybackIntent(PlaybackIntent::playing);
    editor.playback().anchorPlaybackDisplayClock(0, editor.playback().playbackHostNow(), true);
    settle();
    host.video.surroundings.clock.advance(2);
    // No change is published: only the display ticks place the playhead again.
    const double pixelsPerSecond = host.timeline->metrics().pixelsPerSecond;
    QElapsedTimer waited;
    waited.start();
    while (std::abs(centreX(line) - (startX + 2 * pixelsPerSecond)) > 0.5 && waited.elapsed() < 10'000)
        QTest::qWait(5);
    EXPECT_NEAR(centreX(line), startX + 2 * pixelsPerSecond, 0.5);
}

TEST_F(TimelineViewTest, PlayheadOutOfViewCannotBeGrabbed)
{
    TimelineTestHost host;
    host.bindings.setZoomScale(4);
    host.bindings.setContentOffsetX(2000);
    host.window->show();
    settle();
    auto& handle = child(*host.timeline, "timeline_playheadHandle");
    EXPECT_FALSE(host.timeline->metrics().isPlayheadVisible);
    EXPECT_TRUE(handle.testAttribute(Qt::WA_TransparentForMouseEvents));
    host.video.editor->playback().seek(35);
    settle();
    // 35 s at 80 points a second: x 2800, 800 into the window.
    EXPECT_TRUE(host.timeline->metrics().isPlayheadVisible);
    EXPECT_FALSE(handle.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_DOUBLE_EQ(centreX(handle), 2800 - 2000 + 12);
}

TEST_F(TimelineViewTest, AccessibilityNamesTheTimelineAndTheRuler)
{
    TimelineTestHost host;
    host.window->show();
    settle();
    EXPECT_EQ(host.timeline->objectName(), "timeline_root");
    EXPECT_EQ(host.timeline->accessibleName(), "Timeline");
    EXPECT_EQ(host.timeline->accessibleDescription(), "Drag the timeline or playhead to seek. Use Ctrl plus or minus to zoom.");
    auto& ruler = child<TimelineRuler>(*host.timeline, "timeline_ruler");
    auto* element = QAccessible::queryAccessibleInterface(&ruler);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Timeline ruler");
    EXPECT_EQ(element->text(QAccessible::Value), "01:00");
    EXPECT_EQ(element->childCount(), 0);
    // The value follows the duration, not the zoom or the scroll.
    host.bindings.setZoomScale(3);
    host.bindings.setContentOffsetX(500);
    settle();
    EXPECT_EQ(element->text(QAccessible::Value), "01:00");
    auto project = *host.video.editor->project;
    project.clips = { clipOver(0, 125.4) };
    host.video.editor->project.set(project);
    settle();
    EXPECT_EQ(element->text(QAccessible::Value), "02:05");
}

// Half points: the screen has two pixels per point.
struct ScaleFactorTwo {
    ScaleFactorTwo() { qputenv("QT_SCALE_FACTOR", "2"); }
    ~ScaleFactorTwo() { qunsetenv("QT_SCALE_FACTOR"); }
};

struct ScaledTimelineViewTest : ::testing::Test {
    ScaleFactorTwo scale;
    int argc = 1;
    char name[24] = "kv_ui_timeline_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

TEST_F(ScaledTimelineViewTest, HandleCentreFallsOnHalfPointsAndTheStripIsPictured)
{
    const std::vector<Clip> clips { clipOver(0, 60) };
    TimelineTestHost host({ shownDuring(arrowAnnotation(), 8, 20, clips), shownDuring(textAnnotation(), 12, 30, clips) }, clips);
    host.video.editor->captions().transcriptSession().isCaptionMode.set(true);
    host.video.editor->playback().seek(21.5);
    host.fitHeight();
    host.window->resize(host.timeline->size());
    host.window->setStyleSheet("background: #1c1c1e");
    host.window->show();
    settle();
    ASSERT_DOUBLE_EQ(host.timeline->devicePixelRatioF(), 2);

    // Without the lane and caption mode, a view 157 points tall grabs 123 points: the centre 95.5.
    auto& editor = *host.video.editor;
    editor.captions().transcriptSession().isCaptionMode.set(false);
    auto project = *editor.project;
    const auto annotations = project.annotations;
    project.annotations.clear();
    editor.project.set(project);
    settle();
    host.timeline->resize(host.timeline->width(), 157);
    settle();
    EXPECT_DOUBLE_EQ(host.timeline->metrics().handleCenterY, 95.5);
    EXPECT_DOUBLE_EQ(host.timeline->metrics().devicePixel, 0.5);

    // The whole strip with the lane and the caption track, mid-scrub, for the eye.
    project.annotations = annotations;
    editor.project.set(project);
    editor.captions().transcriptSession().isCaptionMode.set(true);
    settle();
    host.fitHeight();
    settle();
    auto pointer = pointerAtCentre(child(*host.timeline, "timeline_playheadHandle"));
    pointer.press();
    pointer.moveBy(60);
    settle();
    EXPECT_EQ(bubbleText(*host.timeline), "00:24.5");
    const QImage picture = host.window->grab().toImage();
    EXPECT_EQ(picture.width(), 2 * host.timeline->width());
    const auto folder = test::screenshotFolder() / "timeline";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "strip.png").string())));
    pointer.release();
}

}
