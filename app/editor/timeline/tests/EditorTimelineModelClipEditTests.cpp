#include "app/editor/playback/PlaybackDisplayClock.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace editorViewModelClipEditTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A video editor with the given clips laid out end to end.
struct ClipEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit ClipEditor(std::vector<Clip> clips, std::vector<Annotation> annotations = {})
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.clips = std::move(clips);
        project.annotations = std::move(annotations);
        editor = surroundings.open(project);
    }

    const Clip& clip(std::size_t index) const { return editor->project->clips.at(index); }
    std::vector<Uuid> clipIDs() const
    {
        std::vector<Uuid> ids;
        for (const auto& clip : editor->project->clips)
            ids.push_back(clip.id);
        return ids;
    }
};

Clip availableClip(double sourceStart, double sourceEnd, double availableStart, double availableEnd)
{
    Clip clip = clipOver(sourceStart, sourceEnd);
    clip.availableStart = availableStart;
    clip.availableEnd = availableEnd;
    return clip;
}

// The clip edits' own lines, in order.
std::vector<std::string> loggedMessages(const std::function<void()>& body)
{
    std::vector<std::string> messages;
    ScopedLogCapture capture([&](const LogRecord& record) {
        for (const char* prefix : { "Cannot split", "Split clip", "Deleted clip", "Clip speed" }) {
            if (record.category == "EditorViewModel" && record.message.starts_with(prefix))
                messages.push_back(record.message);
        }
    });
    body();
    return messages;
}

}

TEST(EditorViewModelClipTrim, EachEndStopsAtTheAvailableMediaAndKeepsOneSecond)
{
    struct Case {
        const char* name;
        Clip clip;
        bool trimsStart;
        double proposal;
        double expectedStart;
        double expectedEnd;
    };
    const Case cases[] = {
        { "start past the end", availableClip(2, 8, 0, 10), true, 9, 7, 8 },
        { "start before the media", availableClip(2, 8, 1, 10), true, -5, 1, 8 },
        { "start within", availableClip(2, 8, 0, 10), true, 3.5, 3.5, 8 },
        { "start with under a second of room", availableClip(0.5, 1.2, 0.5, 10), true, 0.9, 0.5, 1.2 },
        { "end before the start", availableClip(2, 8, 0, 10), false, 1, 2, 3 },
        { "end past the media", availableClip(2, 8, 0, 9), false, 20, 2, 9 },
        { "end with under a second of room", availableClip(2, 2.4, 0, 2.5), false, 2.2, 2, 2.5 },
        { "start not a number", availableClip(2, 8, 0, 10), true, notANumber, 2, 8 },
        { "end infinite", availableClip(2, 8, 0, 10), false, std::numeric_limits<double>::infinity(), 2, 8 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipEditor clips({ testCase.clip });
        int writes = 0;
        const auto counting = clips.editor->project.changes().connect([&](const Project&) { ++writes; });
        const Uuid id = clips.clip(0).id;

        if (testCase.trimsStart)
            clips.editor->timeline().trimClipStart(id, testCase.proposal);
        else
            clips.editor->timeline().trimClipEnd(id, testCase.proposal);

        EXPECT_EQ(clips.clip(0).sourceStart, testCase.expectedStart);
        EXPECT_EQ(clips.clip(0).sourceEnd, testCase.expectedEnd);
        EXPECT_EQ(writes, std::isfinite(testCase.proposal) ? 1 : 0);
    }
}

TEST(EditorViewModelClipTrim, TheLayoutFollowsOnlyWhenTheDragEndsAsOneStep)
{
    ClipEditor clips({ clipOver(0, 5), clipOver(10, 14) });
    auto& editor = *clips.editor;
    const Uuid first = clips.clip(0).id;
    editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());
    editor.timeline().trimClipEnd(first, 4);
    editor.timeline().trimClipEnd(first, 3);
    EXPECT_EQ(clips.clip(0).endTime, 5) << "no relayout during the drag";
    EXPECT_EQ(clips.clip(1).startTime, 5);

    editor.timeline().endTrim();
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());
    EXPECT_EQ(clips.clip(0).endTime, 3);
    EXPECT_EQ(clips.clip(1).startTime, 3);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Trim");

    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(clips.clip(0).sourceEnd, 5);
    EXPECT_EQ(clips.clip(1).startTime, 5);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelClipTrim, ADragEndingWhereItBeganFilesNoStepButStampsTheProject)
{
    ClipEditor clips({ clipOver(0, 5) });
    auto& editor = *clips.editor;
    clips.surroundings.clock.advance(60);
    const auto before = editor.project->updatedAt;
    editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());
    editor.timeline().trimClipStart(clips.clip(0).id, 2);
    editor.timeline().trimClipStart(clips.clip(0).id, 0);
    editor.timeline().endTrim();

    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_NE(editor.project->updatedAt, before);
    editor.timeline().endTrim();
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelClipTrim, ResettingRestoresTheAvailableRangeAndSelectsTheClip)
{
    ClipEditor clips({ availableClip(2, 6, 0, 10), clipOver(20, 21) });
    auto& editor = *clips.editor;
    const Uuid id = clips.clip(0).id;
    editor.timeline().resetClipTrim(id);
    EXPECT_EQ(clips.clip(0).sourceStart, 0);
    EXPECT_EQ(clips.clip(0).sourceEnd, 10);
    EXPECT_EQ(clips.clip(1).startTime, 10);
    EXPECT_EQ(editor.timeline().selectedClipId().get(), id);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Reset Trim");

    // An untrimmed clip is only selected.
    ClipEditor untrimmed({ clipOver(0, 4) });
    untrimmed.editor->timeline().resetClipTrim(untrimmed.clip(0).id);
    EXPECT_EQ(untrimmed.editor->timeline().selectedClipId().get(), untrimmed.clip(0).id);
    EXPECT_FALSE(untrimmed.editor->undoManager().canUndo());
}

TEST(EditorViewModelClipSplit, SplitsUnderThePlayheadIntoPiecesThatKeepToTheirSide)
{
    ClipEditor clips({ availableClip(2, 8, 0, 10) });
    auto& editor = *clips.editor;
    const Uuid original = clips.clip(0).id;

    std::vector<std::string> messages;
    messages = loggedMessages([&] { EXPECT_TRUE(editor.timeline().split(2)); });
    EXPECT_EQ(messages, std::vector<std::string> { "Split clip at sourceTime=4, timelineTime=2" });

    ASSERT_EQ(editor.project->clips.size(), 2u);
    const Clip left = clips.clip(0);
    const Clip right = clips.clip(1);
    EXPECT_EQ(left.sourceStart, 2);
    EXPECT_EQ(left.sourceEnd, 4);
    EXPECT_EQ(left.availableStart, 0);
    EXPECT_EQ(left.availableEnd, 4);
    EXPECT_EQ(right.sourceStart, 4);
    EXPECT_EQ(right.availableStart, 4);
    EXPECT_EQ(right.availableEnd, 10);
    EXPECT_EQ(right.startTime, 2);
    EXPECT_EQ(editor.timeline().selectedClipId().get(), right.id);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Split");

    // A piece's trim reset reaches only to the cut.
    editor.timeline().resetClipTrim(right.id);
    EXPECT_EQ(clips.clip(1).sourceStart, 4);
    EXPECT_EQ(clips.clip(1).sourceEnd, 10);

    ASSERT_TRUE(editor.performUndo());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(clips.clipIDs(), std::vector<Uuid> { original });
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(clips.clipIDs(), (std::vector<Uuid> { left.id, right.id }));
}

TEST(EditorViewModelClipSplit, RefusalsMoveThePlayheadAndChangeNothingElse)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        double displayTime;
        double expectedPlayhead;
        const char* message;
    };
    const Case cases[] = {
        { "the boundary belongs to the later clip", { clipOver(0, 3), clipOver(3, 6) }, 3, 3,
            "Cannot split: position is too close to a clip boundary" },
        { "0.3 s from the end", { clipOver(0, 3) }, 2.75, 2.75, "Cannot split: position is too close to a clip boundary" },
        { "a short clip", { clipOver(0, 0.5), clipOver(1, 4) }, 0.25, 0.25, "Cannot split: clip too short" },
        { "the end of the timeline", { clipOver(0, 3) }, 9, 3, "Cannot split: position not within a valid clip" },
        { "not a number", { clipOver(0, 3) }, notANumber, 0, "Cannot split: position is too close to a clip boundary" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipEditor clips(testCase.clips);
        const auto ids = clips.clipIDs();

        const auto messages = loggedMessages([&] { EXPECT_FALSE(clips.editor->timeline().split(testCase.displayTime)); });

        EXPECT_EQ(messages, std::vector<std::string> { testCase.message });
        EXPECT_EQ(*clips.editor->playback().currentTime(), testCase.expectedPlayhead);
        EXPECT_EQ(clips.clipIDs(), ids);
        EXPECT_FALSE(clips.editor->undoManager().canUndo());
    }

    // Exactly 0.3 s from an end is allowed.
    ClipEditor edge({ clipOver(0, 3) });
    EXPECT_TRUE(edge.editor->timeline().split(0.3));
}

TEST(EditorViewModelClipSplit, SplitModeSelectsNeitherPieceAndEnds)
{
    ClipEditor clips({ clipOver(0, 4) });
    auto& editor = *clips.editor;
    editor.timeline().isSplitModeEnabled().set(true);
    editor.timeline().selectedClipId().set(clips.clip(0).id);

    ASSERT_TRUE(editor.timeline().split(1));

    EXPECT_FALSE(editor.timeline().selectedClipId()->has_value());
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
}

TEST(EditorViewModelClipDelete, DeletesTheSelectedClipAndFixesSelectionPlayheadAndAnnotations)
{
    const Clip first = clipOver(0, 4);
    const Clip second = clipOver(10, 12);
    const Clip third = clipOver(20, 23);
    Annotation onlyInThird { .id = Uuid::random(), .kind = Annotation::Arrow {}, .color = { 1, 0, 0, 1 }, .lineWidth = 0.01,
        .videoTiming = VideoAnnotationTiming { .clipID = third.id, .sourceStart = 21, .sourceEnd = 22 } };
    Annotation inFirst = onlyInThird;
    inFirst.id = Uuid::random();
    inFirst.videoTiming = VideoAnnotationTiming { .clipID = first.id, .sourceStart = 1, .sourceEnd = 2 };

    ClipEditor clips({ first, second, third }, { onlyInThird, inFirst });
    auto& editor = *clips.editor;
    editor.timeline().selectedClipId().set(third.id);
    editor.playback().currentTime().set(7);

    const auto messages = loggedMessages([&] { editor.timeline().deleteSelectedClip(); });

    EXPECT_EQ(messages, std::vector<std::string> { "Deleted clip" });
    EXPECT_EQ(clips.clipIDs(), (std::vector<Uuid> { first.id, second.id }));
    EXPECT_EQ(editor.timeline().selectedClipId().get(), second.id);
    EXPECT_EQ(*editor.playback().currentTime(), 6) << "a playhead inside the clip lands at its old start";
    ASSERT_EQ(editor.project->annotations.size(), 1u);
    EXPECT_EQ(editor.project->annotations[0].id, inFirst.id);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Delete");

    // A playhead after the removed clip moves back by its length.
    editor.timeline().selectedClipId().set(first.id);
    editor.playback().currentTime().set(5);
    editor.timeline().deleteSelectedClip();
    EXPECT_EQ(*editor.playback().currentTime(), 1);
    EXPECT_EQ(editor.timeline().selectedClipId().get(), second.id);

    // The last clip stays.
    editor.timeline().deleteSelectedClip();
    EXPECT_EQ(clips.clipIDs(), std::vector<Uuid> { second.id });
}

TEST(EditorViewModelClipSpeed, ClampsTheSpeedAndFilesAStepOnlyForAChange)
{
    struct Case {
        const char* name;
        double speed;
        double expected;
        const char* line;
    };
    const Case cases[] = {
        { "double", 2, 2, "Clip speed set to 2x" },
        { "below normal", 0.5, 1, "Clip speed set to 1x" },
        { "above the limit", 20, 8, "Clip speed set to 8x" },
        { "not a number", notANumber, 1, "Clip speed set to 1x" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ClipEditor clips({ clipOver(0, 4, 3) });
        auto& editor = *clips.editor;
        const auto messages = loggedMessages([&] { editor.timeline().setClipSpeed(clips.clip(0).id, testCase.speed); });
        EXPECT_EQ(clips.clip(0).speedMultiplier, testCase.expected);
        EXPECT_EQ(*editor.timeline().selectedSpeed(), testCase.expected);
        EXPECT_EQ(editor.timeline().selectedClipId().get(), clips.clip(0).id);
        EXPECT_EQ(messages, std::vector<std::string> { testCase.line });
        EXPECT_EQ(editor.undoManager().undoActionName(), "Change Speed");
    }

    ClipEditor same({ clipOver(0, 4, 2) });
    same.editor->timeline().setClipSpeed(same.clip(0).id, 2);
    same.editor->timeline().setClipSpeed(Uuid::random(), 4);
    EXPECT_FALSE(same.editor->undoManager().canUndo());
}

TEST(EditorViewModelClipSpeed, DuringPlaybackTheClockContinuesFromThePlayheadAtTheNewRate)
{
    ClipEditor clips({ clipOver(0, 10) });
    auto& editor = *clips.editor;
    const double now = clips.surroundings.clock.continuousNow();
    editor.playback().isPlaying().set(true);
    editor.playback().setPlaybackIntent(PlaybackIntent::playing);
    editor.playback().playbackClock().anchor(2, now, 1, true);
    clips.surroundings.clock.advance(1.5);

    editor.timeline().setClipSpeed(clips.clip(0).id, 4);

    EXPECT_DOUBLE_EQ(*editor.playback().currentTime(), 3.5);
    EXPECT_TRUE(editor.playback().playbackClock().isRunning());
    EXPECT_DOUBLE_EQ(editor.playback().playbackClock().anchorCompositionTime(), 3.5);
    EXPECT_DOUBLE_EQ(editor.playback().playbackClock().anchorHostTime(), now + 1.5);
    EXPECT_EQ(editor.playback().playbackClock().rate(), 4);
    EXPECT_EQ(clips.surroundings.player->rate(), 4.0f);
}

}
