#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace editorViewModelTimelineTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

struct TimelineEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit TimelineEditor(std::vector<Clip> clips)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.clips = std::move(clips);
        editor = surroundings.open(project);
        surroundings.executor.runUntilIdle();
    }

    void setClips(std::vector<Clip> clips)
    {
        Project project = *editor->project;
        project.clips = std::move(clips);
        editor->project.set(project);
    }
};

}

TEST(EditorViewModelTimeline, TheTimelineDurationCountsEachClipAtItsSpeed)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        double expected;
    };
    const Case cases[] = {
        { "no clips", {}, 0 },
        { "speeds 2 and 0.5", { clipOver(0, 4, 2), clipOver(10, 16, 0.5) }, 14 },
        { "a speed of 0 counts at the floor speed", { clipOver(0, 1, 0) }, 1 / Clip::minimumEffectiveSpeed },
        { "a negative speed counts at the floor speed", { clipOver(0, 2, 1), clipOver(2, 3, -1) }, 2 + 1 / Clip::minimumEffectiveSpeed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TimelineEditor timeline(testCase.clips);
        EXPECT_DOUBLE_EQ(timeline.editor->timeline().timelineDuration(), testCase.expected);
    }
}

TEST(EditorViewModelTimeline, DuringATrimDragTheTimelineKeepsTheDurationOfTheClipsBeforeIt)
{
    TimelineEditor timeline({ clipOver(0, 4), clipOver(6, 10, 2) });
    auto& editor = *timeline.editor;
    editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());

    timeline.setClips({ clipOver(1, 4), clipOver(6, 9, 2) });
    EXPECT_DOUBLE_EQ(editor.timeline().timelineDuration(), 6);

    editor.timeline().setTrimSnapshot(std::nullopt);
    EXPECT_DOUBLE_EQ(editor.timeline().timelineDuration(), 4.5);
}

TEST(EditorViewModelTimeline, OnlyTheStartAndEndOfADragAnnounceAChange)
{
    struct Step {
        const char* name;
        std::function<void(EditorViewModel&)> assign;
        int announcements;
    };
    const ClipsSnapshot snapshot;
    const Uuid timingEdit = Uuid::random();
    const Step steps[] = {
        { "no trim drag stays none", [](EditorViewModel& editor) { editor.timeline().setTrimSnapshot(std::nullopt); }, 0 },
        { "a trim drag begins", [&](EditorViewModel& editor) { editor.timeline().setTrimSnapshot(snapshot); }, 1 },
        { "a trim drag goes on", [&](EditorViewModel& editor) { editor.timeline().setTrimSnapshot(snapshot); }, 0 },
        { "a trim drag ends", [](EditorViewModel& editor) { editor.timeline().setTrimSnapshot(std::nullopt); }, 1 },
        { "no timing drag stays none", [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(std::nullopt); }, 0 },
        { "a timing drag begins", [&](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(timingEdit); }, 1 },
        { "a timing drag moves to another annotation", [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random()); }, 0 },
        { "a timing drag ends", [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(std::nullopt); }, 1 },
    };
    TimelineEditor timeline({ clipOver(0, 4) });
    int announcements = 0;
    auto connection = timeline.editor->objectWillChange().connect([&] { ++announcements; });
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        announcements = 0;
        step.assign(*timeline.editor);
        EXPECT_EQ(announcements, step.announcements);
    }
    EXPECT_FALSE(timeline.editor->timeline().trimSnapshot().has_value());
    EXPECT_FALSE(timeline.editor->annotations().activeVideoAnnotationTimingEditID().has_value());
}

TEST(EditorViewModelTimeline, AnUnusableDurationChangesNothing)
{
    struct Case {
        const char* name;
        std::optional<double> duration;
    };
    const Case cases[] = {
        { "none", std::nullopt },
        { "not a number", std::nan("") },
        { "zero", 0.0 },
        { "negative", -3.0 },
        { "infinite", std::numeric_limits<double>::infinity() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A measured 8 s would cut the second clip back.
        TimelineEditor timeline({ clipOver(0, 4), clipOver(6, 10) });
        auto& editor = *timeline.editor;
        // The source measured at its clips' own end.
        ASSERT_FALSE(editor.timeline().applyActualDuration(10));
        const auto clipsBefore = editor.project->clips;

        EXPECT_FALSE(editor.timeline().applyActualDuration(testCase.duration));
        EXPECT_EQ(editor.timeline().reconciledSourceDuration(), 10);
        EXPECT_EQ(editor.project->clips, clipsBefore);
        EXPECT_FALSE(editor.saving().isDirtyTrackingSuppressed());
    }
}

TEST(EditorViewModelTimeline, AMeasuredDurationFitsTheClipsAsACorrection)
{
    TimelineEditor timeline({ clipOver(0, 4), clipOver(6, 10) });
    auto& editor = *timeline.editor;
    editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());
    std::vector<bool> suppressedAtEachProjectChange;
    auto connection = editor.project.changes().connect(
        [&](const Project&) { suppressedAtEachProjectChange.push_back(editor.saving().isDirtyTrackingSuppressed()); });
    std::vector<LogRecord> records;

    bool changed = false;
    {
        ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });
        changed = editor.timeline().applyActualDuration(8);
    }

    EXPECT_TRUE(changed);
    EXPECT_EQ(editor.timeline().reconciledSourceDuration(), 8);
    const auto& clips = editor.project->clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].sourceEnd, 8);
    EXPECT_EQ(clips[1].startTime, 4);
    EXPECT_EQ(clips[1].endTime, 6);
    // The fitting ends the live trim drag.
    EXPECT_FALSE(editor.timeline().trimSnapshot().has_value());

    // Dirty tracking is off for every project write of the fitting and back on afterwards; no step is filed.
    ASSERT_FALSE(suppressedAtEachProjectChange.empty());
    for (bool suppressed : suppressedAtEachProjectChange)
        EXPECT_TRUE(suppressed);
    EXPECT_FALSE(editor.saving().isDirtyTrackingSuppressed());
    EXPECT_FALSE(editor.undoManager().canUndo());

    const LogRecord* line = nullptr;
    for (const auto& record : records) {
        if (record.message == "Reconciled project clips to actual asset duration: 8s")
            line = &record;
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->category, "EditorViewModel");
    EXPECT_EQ(line->level, LogLevel::info);
    EXPECT_EQ(line->fields, (std::vector<std::pair<std::string, std::string>> { { "duration", "8" } }));
}

TEST(EditorViewModelTimeline, AFittingThatChangesNothingLogsNothingAndKeepsTheDrag)
{
    TimelineEditor timeline({ clipOver(0, 4), clipOver(6, 10) });
    auto& editor = *timeline.editor;
    editor.saving().setDirtyTrackingSuppressed(true);
    editor.timeline().setTrimSnapshot(editor.timeline().captureClipsSnapshot());
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) { records.push_back(record); });

    EXPECT_FALSE(editor.timeline().applyActualDuration(10));
    EXPECT_EQ(editor.timeline().reconciledSourceDuration(), 10);
    EXPECT_TRUE(editor.timeline().trimSnapshot().has_value());
    EXPECT_TRUE(editor.saving().isDirtyTrackingSuppressed());
    EXPECT_TRUE(records.empty());
}

// The timeline reaches the project, undo and dirty tracking only through its editor's core: an edit
// through it is a named step of the editor's history and an unsaved change of the project.
TEST(EditorViewModelTimeline, AClipEditThroughTheTimelineIsAStepOfTheEditorAndAnUnsavedChange)
{
    struct Case {
        const char* name;
        const char* step;
        std::function<void(EditorViewModel&)> edit;
    };
    const Case cases[] = {
        { "split", "Split", [](EditorViewModel& editor) { editor.timeline().split(2); } },
        { "speed", "Change Speed", [](EditorViewModel& editor) { editor.timeline().setClipSpeed(editor.project->clips[0].id, 2); } },
        { "delete", "Delete",
            [](EditorViewModel& editor) {
                editor.timeline().selectClip(editor.project->clips[1].id);
                editor.timeline().deleteSelectedClip();
            } },
        { "trim", "Trim",
            [](EditorViewModel& editor) {
                auto& timeline = editor.timeline();
                timeline.setTrimSnapshot(timeline.captureClipsSnapshot());
                timeline.trimClipEnd(editor.project->clips[0].id, 3);
                timeline.endTrim();
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TimelineEditor timeline({ clipOver(0, 4), clipOver(6, 10) });
        auto& editor = *timeline.editor;
        const std::vector<Clip> before = editor.project->clips;
        ASSERT_FALSE(*editor.saving().needsSave());

        testCase.edit(editor);

        EXPECT_NE(editor.project->clips, before);
        EXPECT_TRUE(*editor.saving().needsSave());
        EXPECT_EQ(editor.undoActionName(), testCase.step);
        editor.performUndo();
        EXPECT_EQ(editor.project->clips, before);
        EXPECT_TRUE(editor.canRedo());
    }
}

}
