#include "app/ui/editor/timeline/tests/TimelineTestHost.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "tests/support/OwnedApplicationTest.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrovane::TimelineCommandsTests {

using namespace kestrovane::test;

struct TimelineCommandsTest : test::OwnedApplicationTest { };

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

ZoomSpan spanOver(double start, double end)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    return span;
}

// A shown timeline 1200 points wide over two laid-out clips of 30 s with a zoom span, writing its zoom at
// once.
struct Timeline : TimelineTestHost {
    explicit Timeline(std::vector<Annotation> annotations = {}, std::vector<Clip> clips = laidOut({ clipOver(0, 30), clipOver(30, 60) }))
        : TimelineTestHost(std::move(annotations), std::move(clips))
    {
        auto project = *editor().project;
        project.zoomSpans = { spanOver(6, 14) };
        editor().project.set(project);
        timeline->zoomGlide().setReducesMotion([] { return true; });
        window->show();
        settle();
    }
    EditorViewModel& editor() const { return *video.editor; }
    double viewportWidth() const { return timeline->metrics().viewportWidth; }
};

// A key press as X11 delivers it: the X keycode of the key, or none for a synthetic press.
struct Press {
    int key;
    quint32 xKeycode;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool isRepeat = false;

    QKeyEvent event() const { return QKeyEvent(QEvent::KeyPress, key, modifiers, xKeycode, 0, 0, QString(), isRepeat); }
};

constexpr quint32 backspaceX = 22;
constexpr quint32 deleteX = 119;
constexpr quint32 equalsX = 21;
constexpr quint32 minusX = 20;
constexpr quint32 zeroX = 19;

TEST_F(TimelineCommandsTest, TheKeyMapDeletesTheSelectedItemAndZoomsWithLinuxChords)
{
    enum Selection { nothing = 0, span = 1, clip = 2, annotation = 4, timingEdit = 8 };
    struct Case {
        const char* name;
        int selection;
        Press press;
        bool handled;
        std::size_t spans;
        std::size_t clips;
        std::string undoName;
        double zoom = 1;
    };
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const std::vector<Case> cases {
        { "Backspace with a span and a clip removes only the span", span | clip, { Qt::Key_Backspace, backspaceX }, true, 0, 2,
            "Remove Zoom Region" },
        { "Delete with a span and a clip removes only the span", span | clip, { Qt::Key_Delete, deleteX }, true, 0, 2, "Remove Zoom Region" },
        { "Backspace with only a clip", clip, { Qt::Key_Backspace, backspaceX }, true, 1, 1, "Delete" },
        { "Shift-Delete deletes", clip, { Qt::Key_Delete, deleteX, shift }, true, 1, 1, "Delete" },
        { "Backspace with nothing selected", nothing, { Qt::Key_Backspace, backspaceX }, false, 1, 2, "" },
        { "Backspace with only an annotation", annotation, { Qt::Key_Backspace, backspaceX }, false, 1, 2, "" },
        { "a held key deletes nothing more", clip, { Qt::Key_Backspace, backspaceX, Qt::NoModifier, true }, true, 1, 2, "" },
        { "during a lane timing edit", clip | timingEdit, { Qt::Key_Delete, deleteX }, true, 1, 2, "" },
        { "Ctrl-Backspace", clip, { Qt::Key_Backspace, backspaceX, ctrl }, false, 1, 2, "" },
        { "Alt-Delete", clip, { Qt::Key_Delete, deleteX, Qt::AltModifier }, false, 1, 2, "" },
        { "Super-Delete", span, { Qt::Key_Delete, deleteX, Qt::MetaModifier }, false, 1, 2, "" },
        { "Ctrl-= zooms in", nothing, { Qt::Key_Equal, equalsX, ctrl }, true, 1, 2, "", 1.25 },
        { "Ctrl-Shift-= zooms in", nothing, { Qt::Key_Plus, equalsX, ctrl | shift }, true, 1, 2, "", 1.25 },
        { "Ctrl-Shift-= without an X keycode zooms in", nothing, { Qt::Key_Plus, 0, ctrl | shift }, true, 1, 2, "", 1.25 },
        // A layout that puts another symbol on the key: the key's position decides.
        { "Ctrl and the = key of another layout", nothing, { Qt::Key_Dead_Acute, equalsX, ctrl }, true, 1, 2, "", 1.25 },
        { "Ctrl-Alt-=", nothing, { Qt::Key_Equal, equalsX, ctrl | Qt::AltModifier }, false, 1, 2, "" },
        { "Super-Ctrl-0", clip, { Qt::Key_0, zeroX, ctrl | Qt::MetaModifier }, false, 1, 2, "" },
        { "= alone", nothing, { Qt::Key_Equal, equalsX }, false, 1, 2, "" },
        { "Ctrl-- at the minimum", nothing, { Qt::Key_Minus, minusX, ctrl }, true, 1, 2, "" },
        // The clip covers the second half: 60 / 37.5 = 1.6.
        { "Ctrl-0 fits the selected clip", clip, { Qt::Key_0, zeroX, ctrl }, true, 1, 2, "", 1.6 },
        { "Ctrl-Shift-0 fits the selected span", span, { Qt::Key_ParenRight, zeroX, ctrl | shift }, true, 1, 2, "", 4 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Timeline host({ shownDuring(arrowAnnotation(), 2, 5, laidOut({ clipOver(0, 30), clipOver(30, 60) })) });
        auto& editor = host.editor();
        if (item.selection & span)
            editor.zoom().selectedZoomSpanId().set(editor.project->zoomSpans.front().id);
        if (item.selection & clip)
            editor.timeline().selectedClipId().set(editor.project->clips.back().id);
        if (item.selection & annotation)
            editor.annotations().selectAnnotation(editor.project->annotations.front().id, std::nullopt);
        if (item.selection & timingEdit)
            editor.annotations().setActiveVideoAnnotationTimingEditID(editor.project->annotations.front().id);
        auto event = item.press.event();
        EXPECT_EQ(host.timeline->handleTimelineKeyDown(event, host.viewportWidth()), item.handled);
        EXPECT_EQ(editor.project->zoomSpans.size(), item.spans);
        EXPECT_EQ(editor.project->clips.size(), item.clips);
        EXPECT_EQ(editor.undoManager().canUndo() ? editor.undoManager().undoActionName() : "", item.undoName);
        EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), item.zoom);
    }
}

TEST_F(TimelineCommandsTest, ZoomKeysStepAboutThePlayheadAndTheMonitorDeliversThem)
{
    Timeline host;
    auto& editor = host.editor();
    // With the playhead at the very end the content's end stays at the right edge.
    editor.playback().seek(60);
    settle();
    QKeyEvent zoomIn(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, equalsX, 0, 0);
    QApplication::sendEvent(host.timeline, &zoomIn);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1.25);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 300);
    // A stored zoom above the maximum steps in to the maximum and stays there.
    host.bindings.setZoomScale(5);
    QApplication::sendEvent(host.timeline, &zoomIn);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 4);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 3600);
    QKeyEvent zoomOut(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier, minusX, 0, 0);
    QApplication::sendEvent(host.timeline, &zoomOut);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 3.2);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 2640);
}

TEST_F(TimelineCommandsTest, AFocusedTextFieldTakesTheTimelinesKeys)
{
    Timeline host;
    auto& editor = host.editor();
    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    auto* field = new QLineEdit("caption", host.window.get());
    field->setObjectName("inspector_field");
    field->show();
    field->setFocus();
    settle();
    ASSERT_EQ(host.window->focusWidget(), field);
    Press backspace { Qt::Key_Backspace, backspaceX };
    auto event = backspace.event();
    EXPECT_TRUE(host.timeline->shouldIgnoreTimelineKeyDown(event));
    EXPECT_FALSE(host.timeline->handleTimelineKeyDown(event, host.viewportWidth()));
    Press fit { Qt::Key_0, zeroX, Qt::ControlModifier };
    auto fitEvent = fit.event();
    EXPECT_FALSE(host.timeline->handleTimelineKeyDown(fitEvent, host.viewportWidth()));
    // Through the window the press reaches the field and the clip stays.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "captio");
    EXPECT_EQ(editor.project->clips.size(), 2u);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1);
    // A read-only text view is no text input.
    field->setReadOnly(true);
    EXPECT_TRUE(host.timeline->shouldIgnoreTimelineKeyDown(event));
    field->clearFocus();
    host.timeline->setFocus();
    EXPECT_FALSE(host.timeline->shouldIgnoreTimelineKeyDown(event));
}

TEST_F(TimelineCommandsTest, ScrubClearsSelectionsOncePerGestureAndSeeksOnEveryUpdate)
{
    const auto clips = laidOut({ clipOver(0, 30), clipOver(30, 60) });
    Timeline host({ shownDuring(arrowAnnotation(), 2, 5, clips) }, clips);
    auto& editor = host.editor();
    auto& timeline = *host.timeline;
    const Uuid annotation = editor.project->annotations.front().id;
    editor.annotations().selectAnnotation(annotation, std::nullopt);
    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    const auto revision = editor.playback().playbackInteractionRevision();
    const double width = timeline.metrics().contentWidth;
    const double pixelsPerSecond = timeline.metrics().pixelsPerSecond;

    timeline.updateTimelineScrub(300, width, pixelsPerSecond, true);
    EXPECT_TRUE(*editor.playback().isPreviewScrubbing());
    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_EQ(*editor.annotations().selectedAnnotationId(), annotation);
    EXPECT_EQ(timeline.scrubTooltipState(), (TimelineView::ScrubTooltipState { 15, 300 }));
    // The same x again seeks again; a selection made mid-gesture stays, whatever the flag.
    editor.annotations().selectedVideoAnnotationChipMemberIDs().set({ annotation });
    int chipWrites = 0;
    const auto counting = editor.annotations().selectedVideoAnnotationChipMemberIDs().changes().connect([&](const auto&) { ++chipWrites; });
    timeline.updateTimelineScrub(300, width, pixelsPerSecond, false);
    EXPECT_EQ(editor.playback().playbackInteractionRevision(), revision + 1 + 2);
    EXPECT_EQ(editor.annotations().selectedVideoAnnotationChipMemberIDs()->size(), 1u);
    EXPECT_EQ(chipWrites, 0);
    // A pointer that is not a number counts as the start.
    timeline.updateTimelineScrub(std::nan(""), width, pixelsPerSecond, false);
    EXPECT_EQ(timeline.scrubTooltipState(), (TimelineView::ScrubTooltipState { 0, 0 }));
    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 0);

    // Without keeping annotations they are cleared too, and only what was set is written.
    timeline.clearSelectionsForTimelineScrub(false);
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_TRUE(editor.annotations().selectedVideoAnnotationChipMemberIDs()->empty());
    const int writesOfTheClearing = chipWrites;
    EXPECT_GE(writesOfTheClearing, 1);
    timeline.clearSelectionsForTimelineScrub(false);
    EXPECT_EQ(chipWrites, writesOfTheClearing);

    // A zoom span is cleared by a scrub that keeps annotations as well.
    editor.zoom().selectedZoomSpanId().set(editor.project->zoomSpans.front().id);
    timeline.clearSelectionsForTimelineScrub(true);
    EXPECT_FALSE(editor.zoom().selectedZoomSpanId()->has_value());
}

TEST_F(TimelineCommandsTest, AScrubWithoutAScaleDoesNothing)
{
    Timeline host;
    auto& editor = host.editor();
    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    for (const double scale : { 0.0, -20.0, std::nan("") }) {
        host.timeline->updateTimelineScrub(100, 1200, scale, false);
        EXPECT_FALSE(host.timeline->isTimelineScrubbing());
        EXPECT_FALSE(*editor.playback().isPreviewScrubbing());
        EXPECT_TRUE(editor.timeline().selectedClipId()->has_value());
    }
}

TEST_F(TimelineCommandsTest, TheSplitTargetFollowsThePointerAndThePausedPlayhead)
{
    Timeline host;
    auto& editor = host.editor();
    auto& timeline = *host.timeline;
    // 20 points a second; the playhead at 10 s lies at x 200.
    editor.playback().seek(10);
    const double pixelsPerSecond = timeline.metrics().pixelsPerSecond;
    ASSERT_DOUBLE_EQ(pixelsPerSecond, 20);
    timeline.updateClipSplitTarget(207, pixelsPerSecond);
    const auto& clips = editor.project->clips;
    EXPECT_EQ(timeline.clipSplitTarget(), (SplitTrackTarget { clips[0].id, 0, 600, 200, 10 }));
    EXPECT_EQ(timeline.scrubTooltipState(), (TimelineView::ScrubTooltipState { 10, 200 }));
    timeline.updateClipSplitTarget(700, pixelsPerSecond);
    EXPECT_EQ(timeline.clipSplitTarget(), (SplitTrackTarget { clips[1].id, 600, 600, 700, 35 }));
    // On the border of the two clips there is no cut, and the bubble goes with the marker.
    timeline.updateClipSplitTarget(600, pixelsPerSecond);
    EXPECT_FALSE(timeline.clipSplitTarget());
    EXPECT_FALSE(timeline.scrubTooltipState());
    EXPECT_FALSE(timeline.clipSplitTargetAt(100, 0));

    // Snap targets: the playhead while paused, then every clip's ends and the span's.
    EXPECT_EQ(timeline.clipSnapTargets(10), (std::vector<double> { 10, 0, 30, 30, 60, 6, 14 }));
}

TEST_F(TimelineCommandsTest, TheAccessibilityValueTellsThePlayheadOfTheDuration)
{
    Timeline host;
    host.editor().playback().seek(37.4);
    auto* element = QAccessible::queryAccessibleInterface(host.timeline);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Value), "Current time 00:37 of 01:00");
    EXPECT_EQ(element->text(QAccessible::Name), "Timeline");

    // An empty project reads its duration from 0.1 s.
    auto project = *host.editor().project;
    project.clips.clear();
    host.editor().project.set(project);
    settle();
    EXPECT_EQ(host.timeline->timelineAccessibilityValue(), "Current time 00:00 of 00:00");
}

TEST_F(TimelineCommandsTest, FitZoomPanAndClampFollowTheSelectionAndTheBounds)
{
    Timeline host;
    auto& editor = host.editor();
    auto& timeline = *host.timeline;
    const double width = host.viewportWidth();
    // A stale span id with a selected clip fits the clip: 60 / 37.5 = 1.6, its middle at the viewport's.
    editor.zoom().selectedZoomSpanId().set(Uuid::random());
    editor.timeline().selectedClipId().set(editor.project->clips.front().id);
    timeline.fitTimelineToSelectionOrViewport(width);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1.6);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 0);
    editor.timeline().selectedClipId().set(editor.project->clips.back().id);
    timeline.fitTimelineToSelectionOrViewport(width);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 720);
    timeline.fitTimelineToSelectionOrViewport(0);
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 0);

    // Pinching about x 300 keeps the content point under it.
    timeline.updateTimelineZoomScale(2, TimelineView::TimelineZoomFocus::location(300), width);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 300);
    timeline.updateTimelineZoom(0.1, TimelineView::TimelineZoomFocus::location(300), width);
    EXPECT_NEAR(host.bindings.zoomScale(), 2 * std::exp(0.16), 1e-12);
    timeline.updateTimelineZoomScale(3, TimelineView::TimelineZoomFocus::location(300), std::nan(""));
    EXPECT_NEAR(host.bindings.zoomScale(), 2 * std::exp(0.16), 1e-12);
    settle();

    // Panning by the content's own largest offset, and clamping after the viewport shrinks.
    const double largest = timeline.metrics().maxContentOffsetX;
    EXPECT_TRUE(timeline.panTimelineContent(10000, largest));
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), largest);
    EXPECT_FALSE(timeline.panTimelineContent(0.0005, largest));
    host.bindings.setZoomScale(1.5);
    timeline.clampTimelineContentOffset(width);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 600);
    timeline.fitTimelineToViewport();
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 0);
}

TEST_F(TimelineCommandsTest, TheGlideLandsOnItsTargetAndANewChangeReplacesIt)
{
    Timeline host;
    auto& glide = host.timeline->zoomGlide();
    glide.setReducesMotion([] { return false; });
    auto& timeline = *host.timeline;
    host.editor().timeline().selectedClipId().set(host.editor().project->clips.back().id);
    timeline.fitTimelineToSelectionOrViewport(host.viewportWidth());
    ASSERT_TRUE(glide.isGliding());
    // The bindings are still on their way; the next command starts from where the glide goes.
    EXPECT_EQ(glide.target(), (TimelineZoomState { 1.6, 720 }));
    EXPECT_LT(host.bindings.zoomScale(), 1.6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !glide.isGliding(); }, 5000));
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1.6);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 720);

    // A pan mid-glide lands the zoom at once with the panned offset; so does anyone else's write.
    timeline.fitTimelineToViewport();
    ASSERT_TRUE(glide.isGliding());
    EXPECT_FALSE(timeline.panTimelineContent(50, 0));
    EXPECT_FALSE(glide.isGliding());
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 1);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 0);
    timeline.stepTimelineZoom(+1, host.viewportWidth());
    ASSERT_TRUE(glide.isGliding());
    host.bindings.setZoomScale(3);
    EXPECT_FALSE(glide.isGliding());
    settle();
    EXPECT_DOUBLE_EQ(host.bindings.zoomScale(), 3);
}

// Captions "Intro" over 2-4 s and "Later" over 40-45 s of a one-minute clip.
struct CaptionedTimeline : Timeline {
    explicit CaptionedTimeline(std::vector<Clip> clips = laidOut({ clipOver(0, 60) }))
        : Timeline({}, std::move(clips))
    {
        auto project = *editor().project;
        project.transcript = documentOf({ testSegment("Intro", 2, 4), testSegment("Later", 40, 45) });
        editor().project.set(project);
        editor().captions().transcriptSession().isCaptionMode.set(true);
        bindings.setZoomScale(4);
        settle();
    }
    void selectCue(const char* text)
    {
        auto& session = editor().captions().transcriptSession();
        const auto cues = editor().captions().makeTranscriptCaptionCues();
        const auto cue = std::find_if(cues.begin(), cues.end(), [&](const TranscriptCaptionCue& item) { return item.text == text; });
        ASSERT_NE(cue, cues.end());
        session.selectedCueID.set(cue->id);
        session.selectionRequestID.set(*session.selectionRequestID + 1);
        settle();
    }
};

TEST_F(TimelineCommandsTest, ASelectedCaptionIsScrolledIntoView)
{
    // 80 points a second: "Later" lies at 3200-3600 and is brought in by its end, 12 points in.
    CaptionedTimeline host;
    host.selectCue("Later");
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 3600 - 1200 + 12);
    // "Intro" (160-320) left of the window comes in by its start.
    host.selectCue("Intro");
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 148);
    // Visible with its margins: nothing moves.
    host.bindings.setContentOffsetX(100);
    settle();
    host.selectCue("Intro");
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 100);
    // Outside caption mode nothing is revealed.
    host.editor().captions().transcriptSession().isCaptionMode.set(false);
    host.selectCue("Later");
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 100);
}

TEST_F(TimelineCommandsTest, ACueListThatCannotBeBuiltLeavesTheOffset)
{
    CaptionedTimeline host;
    const auto& metrics = host.timeline->metrics();
    host.selectCue("Later");
    host.bindings.setContentOffsetX(40);
    // Clips without composition times are refused by the caption mapper.
    auto project = *host.editor().project;
    project.clips = { clipOver(0, 60) };
    host.editor().project.set(project);
    settle();
    ASSERT_THROW(host.editor().captions().makeTranscriptCaptionCues(), std::exception);
    host.timeline->revealSelectedCaption(metrics.contentWidth, metrics.viewportWidth, metrics.pixelsPerSecond);
    EXPECT_DOUBLE_EQ(host.bindings.contentOffsetX(), 40);
}

}
