#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/model/coding/TimeFormatting.h"
#include "app/ui/editor/timeline/CaptionCueBar.h"
#include "app/ui/editor/timeline/CaptionTimingHandle.h"
#include "app/ui/editor/timeline/CaptionTrackView.h"
#include "app/ui/editor/timeline/tests/TimelineTestHost.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::captionTrackViewTests {

using namespace kestrovane::test;

namespace {

using Edge = CaptionTimingDrag::Edge;

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sends a pointer event at a point of the widget; the answer is whether the widget took it.
bool send(QWidget& target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, target.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

bool key(QWidget& target, int code)
{
    QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

struct CaptionTrackViewTest : ::testing::Test {
    int argc = 1;
    char name[24] = "kv_ui_timeline_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    ~CaptionTrackViewTest() override { settle(); }
};

// A timeline in caption mode over two clips with a cut between them: [0, 2] and [3, 10] of the
// recording. "One" lies in the first clip, "Two halves" across the cut (two cues, 1…2 and 2…3.5 on the
// timeline) and "Three four", on two lines, in the second clip (4…5 on the timeline).
struct CaptionLane {
    TimelineTestHost host;
    EditorViewModel& editor;
    TranscriptEditorSession& session;

    explicit CaptionLane(std::optional<TranscriptDocument> transcript = documentOf({ testSegment("One", 0.5, 1), testSegment("Two halves", 1, 4.5),
                             testSegment("Three\nfour", 5, 6) }))
        : host({}, laidOut({ clipOver(0, 2), clipOver(3, 10) }))
        , editor(*host.video.editor)
        , session(editor.captions().transcriptSession())
    {
        auto project = *editor.project;
        project.transcript = std::move(transcript);
        editor.project.set(project);
        session.isCaptionMode.set(true);
        host.fitHeight();
        host.window->show();
        settle();
    }

    CaptionTrackView& lane() const { return *host.timeline->captionTrack(); }
    const std::vector<TranscriptCaptionCue>& cues() const { return lane().cues(); }
    CaptionCueBar& bar(std::size_t index) const { return *lane().bar(cues().at(index).id); }
    double pixelsPerSecond() const { return lane().inputs().pixelsPerSecond; }
    void select(std::size_t index)
    {
        editor.captions().selectCaption(cues().at(index).captionID, cues().at(index).id, false, false);
        settle();
    }
    CaptionTimingHandle& handle(std::size_t index, Edge edge) const { return *bar(index).handle(edge); }
    TranscriptTimeRange range(std::size_t index) const { return editor.captions().makeTranscriptCaptionCues().at(index).displayRange; }
    std::string undoName() const { return editor.undoManager().canUndo() ? editor.undoManager().undoActionName() : ""; }
    QPointF centre(const QWidget& widget) const { return QPointF(widget.rect().center()); }
};

std::string upper(const Uuid& id)
{
    return QString::fromStdString(id.string()).toUpper().toStdString();
}

QString accessibleText(QWidget& widget, QAccessible::Text kind)
{
    return QAccessible::queryAccessibleInterface(&widget)->text(kind);
}

}

TEST_F(CaptionTrackViewTest, EveryCueIsABarNamedByItsIDAndReadWithItsTimes)
{
    CaptionLane lane;
    ASSERT_EQ(lane.cues().size(), 4u);
    ASSERT_EQ(lane.lane().bars().size(), 4u);
    const auto& first = lane.cues()[0];
    EXPECT_EQ(lane.bar(0).objectName().toStdString(),
        "captionTrack_cue_" + upper(first.id.recognitionID) + "_" + upper(first.id.captionID) + "_" + upper(first.id.firstClipID) + "_0");
    EXPECT_EQ(lane.cues()[2].id.pieceIndex, 1);
    EXPECT_TRUE(lane.bar(2).objectName().endsWith("_1"));
    EXPECT_EQ(lane.lane().objectName(), "captionTrack_root");
    EXPECT_EQ(accessibleText(lane.lane(), QAccessible::Name), "Captions");

    EXPECT_EQ(accessibleText(lane.bar(3), QAccessible::Name), "Three\nfour");
    EXPECT_EQ(lane.bar(3).shownText(), "Three four");
    EXPECT_EQ(accessibleText(lane.bar(3), QAccessible::Value), "00:04.0 to 00:05.0");
    EXPECT_EQ(accessibleText(lane.bar(3), QAccessible::Help), "Press Return to edit. Use Left and Right Arrow to select a caption.");
    lane.select(3);
    EXPECT_EQ(accessibleText(lane.bar(3), QAccessible::Value), "00:04.0 to 00:05.0, Selected");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&lane.bar(3))->state().selected);
    // The selected, adjustable cue has its handles, read as its edges.
    EXPECT_EQ(lane.lane().adjustableCueID(), lane.cues()[3].id);
    auto& end = lane.handle(3, Edge::trailing);
    EXPECT_EQ(end.objectName(), lane.bar(3).objectName() + "_end");
    EXPECT_EQ(accessibleText(end, QAccessible::Name), "Caption end");
    EXPECT_EQ(accessibleText(end, QAccessible::Value), "00:05.0");
    EXPECT_EQ(accessibleText(end, QAccessible::Help), "Use Left and Right Arrow to adjust the caption time.");
    EXPECT_EQ(accessibleText(lane.handle(3, Edge::leading), QAccessible::Name), "Caption start");

    // Without a transcript the lane has no cues and no bars.
    auto project = *lane.editor.project;
    project.transcript.reset();
    lane.editor.project.set(project);
    settle();
    EXPECT_TRUE(lane.cues().empty());
    EXPECT_TRUE(lane.lane().bars().empty());
}

TEST_F(CaptionTrackViewTest, AClickSelectsADoubleClickOpensTheTextAndTheKeysWalkThroughEveryCaption)
{
    CaptionLane lane;
    auto& first = lane.bar(0);
    const auto selections = *lane.session.selectionRequestID;
    EXPECT_TRUE(send(first, QEvent::MouseButtonPress, lane.centre(first), Qt::LeftButton));
    send(first, QEvent::MouseButtonRelease, lane.centre(first), Qt::NoButton);
    EXPECT_EQ(*lane.session.selectedCueID, lane.cues()[0].id);
    EXPECT_EQ(*lane.session.selectionRequestID, selections + 1);

    const auto edits = *lane.session.textEditingRequestID;
    send(first, QEvent::MouseButtonDblClick, lane.centre(first), Qt::LeftButton);
    settle();
    EXPECT_EQ(*lane.session.textEditingRequestID, edits + 1);

    // Left on the first cue changes nothing, and is still taken.
    EXPECT_TRUE(key(lane.bar(0), Qt::Key_Left));
    EXPECT_EQ(*lane.session.selectedCueID, lane.cues()[0].id);
    for (std::size_t next = 1; next < 4; ++next) {
        SCOPED_TRACE(next);
        EXPECT_TRUE(key(lane.bar(next - 1), Qt::Key_Right));
        settle();
        EXPECT_EQ(*lane.session.selectedCueID, lane.cues()[next].id);
        EXPECT_EQ(lane.lane().focusedTarget(), (CaptionTrackView::FocusTarget { CaptionTrackView::FocusTarget::Kind::cue, lane.cues()[next].id }));
    }
    EXPECT_TRUE(key(lane.bar(3), Qt::Key_Right));
    EXPECT_EQ(*lane.session.selectedCueID, lane.cues()[3].id);

    EXPECT_TRUE(key(lane.bar(3), Qt::Key_Return));
    settle();
    EXPECT_EQ(*lane.session.textEditingRequestID, edits + 2);
    const auto toggles = lane.editor.playback().playbackInteractionRevision();
    EXPECT_TRUE(key(lane.bar(3), Qt::Key_Space));
    EXPECT_GT(lane.editor.playback().playbackInteractionRevision(), toggles);
}

TEST_F(CaptionTrackViewTest, DraggingTheEndHandleShowsTheBadgeAndCommitsOnceOnRelease)
{
    CaptionLane lane;
    lane.select(3);
    auto& end = lane.handle(3, Edge::trailing);
    const double pps = lane.pixelsPerSecond();
    const QPointF press = lane.centre(end);
    const int dx = static_cast<int>(std::lround(0.5 * pps));

    send(end, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // Under 2 points: no drag yet.
    send(end, QEvent::MouseMove, press + QPointF(1, 0), Qt::LeftButton);
    EXPECT_FALSE(lane.lane().draft());
    send(end, QEvent::MouseMove, press + QPointF(dx, 0), Qt::LeftButton);
    ASSERT_TRUE(lane.lane().draft());
    const double drafted = 5 + dx / pps;
    EXPECT_DOUBLE_EQ(lane.lane().draft()->end, drafted);
    EXPECT_TRUE(lane.lane().timeBadge().isVisible());
    EXPECT_EQ(lane.lane().timeBadgeText().toStdString(), "00:04.0 \u2013 " + TimeFormatting::preciseTime(drafted));
    EXPECT_EQ(lane.range(3).end(), 5) << "nothing is written while dragging";

    send(end, QEvent::MouseButtonRelease, press + QPointF(dx, 0), Qt::NoButton);
    settle();
    EXPECT_FALSE(lane.lane().draft());
    EXPECT_FALSE(lane.lane().timeBadge().isVisible());
    EXPECT_NEAR(lane.range(3).end(), drafted, 1e-9);
    EXPECT_EQ(lane.undoName(), "Captions");

    // Pressed and let go in place: nothing more is written.
    lane.editor.undoManager().undo();
    settle();
    auto& again = lane.handle(3, Edge::trailing);
    send(again, QEvent::MouseButtonPress, lane.centre(again), Qt::LeftButton);
    send(again, QEvent::MouseMove, lane.centre(again) + QPointF(1, 0), Qt::LeftButton);
    send(again, QEvent::MouseButtonRelease, lane.centre(again) + QPointF(1, 0), Qt::NoButton);
    settle();
    EXPECT_EQ(lane.range(3).end(), 5);
    EXPECT_FALSE(lane.editor.undoManager().canUndo());
}

// A drag from the middle of a bar moves the whole cue: its length is kept, it stays within the clip it
// lies in, either edge snaps to another cue's edge, and the move is written once, as one step.
TEST_F(CaptionTrackViewTest, DraggingTheMiddleOfACueMovesItWholeWithSnappingAsOneStep)
{
    struct Case {
        const char* name;
        // Where the start is asked to go, and how many points beyond it the pointer ends.
        double towards;
        double beyond;
        // Where the start lands; none for where the pointer took it.
        std::optional<double> start;
    };
    const std::vector<Case> cases {
        { "half a second later", 4.5, 0, std::nullopt },
        { "its start near the end of the cue before", 3.5, 3, 3.5 },
        { "its end near the end of the cue before", 2.5, -3, 2.5 },
        { "past the end of its clip", 20, 0, 8 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CaptionLane lane;
        // The last cue lies in the second clip, [2, 9] on the timeline; the cue across the cut ends at 3.5.
        ASSERT_EQ(lane.range(3).start(), 4);
        const double pps = lane.pixelsPerSecond();
        auto& bar = lane.bar(3);
        const QPointF press = lane.centre(bar);
        const double dx = std::round((test.towards - 4) * pps + test.beyond);
        const double start = test.start.value_or(4 + dx / pps);

        EXPECT_TRUE(send(bar, QEvent::MouseButtonPress, press, Qt::LeftButton));
        send(bar, QEvent::MouseMove, press + QPointF(1, 0), Qt::LeftButton);
        EXPECT_FALSE(lane.lane().draft()) << "under 2 points the press is a click";
        send(bar, QEvent::MouseMove, press + QPointF(dx, 0), Qt::LeftButton);
        ASSERT_TRUE(lane.lane().draft());
        EXPECT_EQ(lane.lane().draft()->edge, Edge::whole);
        EXPECT_NEAR(lane.lane().draft()->start, start, 1e-9);
        EXPECT_NEAR(lane.lane().draft()->end - lane.lane().draft()->start, 1, 1e-9) << "the length is kept";
        EXPECT_TRUE(lane.lane().timeBadge().isVisible());
        EXPECT_EQ(lane.range(3).start(), 4) << "nothing is written while dragging";

        send(bar, QEvent::MouseButtonRelease, press + QPointF(dx, 0), Qt::NoButton);
        settle();
        EXPECT_FALSE(lane.lane().draft());
        EXPECT_NEAR(lane.range(3).start(), start, 1e-6);
        EXPECT_NEAR(lane.range(3).end(), start + 1, 1e-6);
        EXPECT_EQ(*lane.session.selectedCueID, lane.cues()[3].id);
        ASSERT_EQ(lane.undoName(), "Captions");
        lane.editor.undoManager().undo();
        settle();
        EXPECT_EQ(lane.range(3).start(), 4);
        EXPECT_FALSE(lane.editor.undoManager().canUndo()) << "one step";
    }
}

// A cue moved out of the part of the timeline that shows keeps its bar, which holds the gesture, and
// the move is written when the button is let go.
TEST_F(CaptionTrackViewTest, ACueMovedOutOfTheWindowKeepsItsBarAndItsMove)
{
    CaptionLane lane;
    const double pps = lane.pixelsPerSecond();
    auto inputs = lane.lane().inputs();
    inputs.contentOffsetX = 0;
    inputs.viewportWidth = 4.5 * pps;
    lane.lane().setInputs(inputs);
    QPointer<CaptionCueBar> bar = &lane.bar(3);
    const QPointF press = lane.centre(*bar);
    const double dx = std::round(3 * pps);
    send(*bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // One move: the events are sent at points of the bar, which follows the draft.
    send(*bar, QEvent::MouseMove, press + QPointF(dx, 0), Qt::LeftButton);
    ASSERT_TRUE(bar) << "the dragged bar stays";
    ASSERT_TRUE(lane.lane().draft());
    EXPECT_GT(lane.lane().draft()->start * pps, inputs.viewportWidth + CaptionTimingDrag::visibilityMargin) << "out of the window";
    send(*bar, QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_NEAR(lane.range(3).start(), 4 + dx / pps, 1e-6);
    EXPECT_EQ(lane.undoName(), "Captions");
}

// Escape on the bar during a move of the whole cue drops it; the rest of the gesture writes nothing.
TEST_F(CaptionTrackViewTest, EscapeCancelsAMoveOfTheWholeCue)
{
    CaptionLane lane;
    auto& bar = lane.bar(3);
    const QPointF press = lane.centre(bar);
    send(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
    send(bar, QEvent::MouseMove, press + QPointF(20, 0), Qt::LeftButton);
    ASSERT_TRUE(lane.lane().draft());
    EXPECT_TRUE(key(bar, Qt::Key_Escape));
    EXPECT_FALSE(lane.lane().draft());
    send(bar, QEvent::MouseMove, press + QPointF(40, 0), Qt::LeftButton);
    EXPECT_FALSE(lane.lane().draft());
    send(bar, QEvent::MouseButtonRelease, press + QPointF(40, 0), Qt::NoButton);
    settle();
    EXPECT_EQ(lane.range(3).start(), 4);
    EXPECT_FALSE(lane.editor.undoManager().canUndo());
}

TEST_F(CaptionTrackViewTest, ACancelledDragCommitsNothingAndTheNextDragWorks)
{
    CaptionLane lane;
    lane.select(3);
    auto drag = [&](double dx) {
        auto& end = lane.handle(3, Edge::trailing);
        send(end, QEvent::MouseButtonPress, lane.centre(end), Qt::LeftButton);
        send(end, QEvent::MouseMove, lane.centre(end) + QPointF(dx, 0), Qt::LeftButton);
        return &end;
    };

    // Escape abandons the drag; the rest of its gesture is ignored and its end writes nothing.
    auto* end = drag(20);
    ASSERT_TRUE(lane.lane().draft());
    EXPECT_TRUE(key(*end, Qt::Key_Escape));
    EXPECT_FALSE(lane.lane().draft());
    send(*end, QEvent::MouseMove, lane.centre(*end) + QPointF(30, 0), Qt::LeftButton);
    EXPECT_FALSE(lane.lane().draft());
    send(*end, QEvent::MouseButtonRelease, lane.centre(*end) + QPointF(30, 0), Qt::NoButton);
    settle();
    EXPECT_EQ(lane.range(3).end(), 5);
    EXPECT_FALSE(lane.lane().dragCancelled());

    // Another caption selected mid-drag takes the handles away: the gesture never ends through them.
    drag(20);
    ASSERT_TRUE(lane.lane().draft());
    lane.select(0);
    EXPECT_FALSE(lane.lane().draft());
    EXPECT_EQ(lane.bar(3).handle(Edge::trailing), nullptr);
    EXPECT_EQ(lane.range(3).end(), 5);
    lane.select(3);
    drag(20);
    EXPECT_TRUE(lane.lane().draft()) << "the first drag after a cancelled one works";
    send(lane.handle(3, Edge::trailing), QEvent::MouseButtonRelease, lane.centre(lane.handle(3, Edge::trailing)), Qt::NoButton);
    settle();
    EXPECT_NE(lane.range(3).end(), 5);
    EXPECT_FALSE(lane.editor.captions().transcriptSession().errorMessage->has_value());
}

TEST_F(CaptionTrackViewTest, TheArrowKeysNudgeAnEdgeWithinItsBoundsAndTheCursorStaysBalanced)
{
    CaptionLane lane;
    lane.select(3);
    EXPECT_TRUE(key(lane.handle(3, Edge::trailing), Qt::Key_Right));
    settle();
    EXPECT_NEAR(lane.range(3).end(), 5.05, 1e-9);
    EXPECT_EQ(lane.undoName(), "Captions");
    EXPECT_TRUE(key(lane.handle(3, Edge::leading), Qt::Key_Left));
    settle();
    EXPECT_NEAR(lane.range(3).start(), 3.95, 1e-9);

    // The start of the first cue at the timeline's start cannot go earlier: nothing is written.
    lane.select(0);
    const auto bounds = lane.editor.captions().captionTimingBounds(lane.cues()[0].id);
    ASSERT_TRUE(bounds);
    for (int step = 0; step < 20; ++step)
        key(lane.handle(0, Edge::leading), Qt::Key_Left), settle();
    EXPECT_EQ(lane.range(0).start(), bounds->start());

    // A handle that vanishes under the pointer gives its cursor back.
    const auto depth = CursorStack::shared().depth();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&lane.handle(0, Edge::trailing), &enter);
    EXPECT_EQ(CursorStack::shared().depth(), depth + 1);
    EXPECT_EQ(CursorStack::shared().topShape(), Qt::SizeHorCursor);
    lane.select(3);
    EXPECT_EQ(CursorStack::shared().depth(), depth);
}

TEST_F(CaptionTrackViewTest, GenerationStartingCancelsADragAndTheClipsRebuildTheCues)
{
    CaptionLane lane;
    lane.select(3);
    auto& end = lane.handle(3, Edge::trailing);
    send(end, QEvent::MouseButtonPress, lane.centre(end), Qt::LeftButton);
    send(end, QEvent::MouseMove, lane.centre(end) + QPointF(20, 0), Qt::LeftButton);
    ASSERT_TRUE(lane.lane().draft());

    // Generating captions takes the timing away: the drag goes, uncommitted, and so do the handles.
    lane.session.phase.set(TranscriptEditorSession::Phase::recognizing);
    settle();
    EXPECT_FALSE(lane.lane().draft());
    EXPECT_FALSE(lane.lane().adjustableCueID());
    EXPECT_EQ(lane.bar(3).handle(Edge::trailing), nullptr);
    EXPECT_EQ(lane.range(3).end(), 5);
    lane.session.phase.set(TranscriptEditorSession::Phase::idle);
    settle();
    EXPECT_EQ(lane.lane().adjustableCueID(), lane.cues()[3].id);

    // Without the second clip only the captions of the first remain.
    auto project = *lane.editor.project;
    project.clips.pop_back();
    lane.editor.project.set(project);
    settle();
    EXPECT_EQ(lane.cues().size(), 2u);
    EXPECT_EQ(lane.lane().bars().size(), 2u);
}

TEST_F(CaptionTrackViewTest, DuringPlaybackTheCueUnderThePlayheadIsEmphasisedTheStartingOneAtABoundary)
{
    CaptionLane lane;
    lane.editor.playback().currentTime().set(2);
    lane.editor.playback().isPlaying().set(true);
    settle();
    EXPECT_FALSE(lane.bar(1).look().isEmphasized);
    EXPECT_TRUE(lane.bar(2).look().isEmphasized);
    EXPECT_TRUE(lane.bar(2).look().isHovered);
    EXPECT_FALSE(lane.bar(0).look().isHovered);
}

TEST_F(CaptionTrackViewTest, TheLaneAsItLooks)
{
    CaptionLane lane;
    lane.select(3);
    auto& end = lane.handle(3, Edge::trailing);
    send(end, QEvent::MouseButtonPress, lane.centre(end), Qt::LeftButton);
    send(end, QEvent::MouseMove, lane.centre(end) + QPointF(40, 0), Qt::LeftButton);
    const auto folder = screenshotFolder() / "timeline";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(lane.host.window->grab().save(QString::fromStdString((folder / "caption-lane-drag.png").string())));
    send(end, QEvent::MouseButtonRelease, lane.centre(end) + QPointF(40, 0), Qt::NoButton);

    CaptionLane empty(std::nullopt);
    EXPECT_TRUE(empty.host.window->grab().save(QString::fromStdString((folder / "caption-lane-empty.png").string())));
}

}
