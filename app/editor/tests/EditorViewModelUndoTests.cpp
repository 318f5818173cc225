#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <gtest/gtest.h>

namespace editorViewModelUndoTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// An undoable edit as every edit files one: change, then register how to go back and forth.
void setVolume(EditorViewModel& editor, double volume)
{
    const double old = editor.project->volume;
    Project changed = *editor.project;
    changed.volume = volume;
    editor.project.set(changed);
    const auto apply = [](double value) {
        return [value](EditorViewModel& target) {
            Project restored = *target.project;
            restored.volume = value;
            target.project.set(restored);
        };
    };
    editor.registerUndoRedo("Volume", apply(old), apply(volume));
}

Annotation arrowAnnotation()
{
    return { .id = Uuid::random(), .kind = Annotation::Arrow {}, .color = { 1, 0, 0, 1 }, .lineWidth = 0.01 };
}

}

TEST(EditorViewModelUndo, AStepUndoesRedoesAndUndoesAgainUnderOneName)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    setVolume(*editor, 0.3);

    for (const double expected : { 1.0, 0.3, 1.0 }) {
        const bool undoing = expected == 1.0;
        EXPECT_TRUE(undoing ? editor->performUndo() : editor->performRedo());
        EXPECT_EQ(editor->project->volume, expected);
        EXPECT_EQ(undoing ? editor->undoManager().redoActionName() : editor->undoManager().undoActionName(), "Volume");
    }
    EXPECT_FALSE(editor->undoManager().canUndo());
}

TEST(EditorViewModelUndo, RegisteringAnnouncesAChangeEvenWhenNothingIsFiled)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    int announcements = 0;
    const auto counting = editor->objectWillChange().connect([&] { ++announcements; });

    editor->undoManager().disableUndoRegistration();
    editor->registerUndoRedo("Nothing", [](EditorViewModel&) { }, [](EditorViewModel&) { });

    EXPECT_EQ(announcements, 1);
    EXPECT_FALSE(editor->undoManager().canUndo());
}

TEST(EditorViewModelUndo, UndoWaitsForPendingEditsThatCannotBeCommitted)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    setVolume(*editor, 0.3);
    bool dragging = true;
    editor->pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::trim,
        { .hasPending = [&] { return dragging; },
            .blocks = [&](EditorPendingEditRegistry::Reason) { return dragging; },
            .commit = [](EditorPendingEditRegistry::Reason) { return true; } });

    EXPECT_FALSE(editor->performUndo());
    EXPECT_EQ(editor->project->volume, 0.3);

    dragging = false;
    EXPECT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->volume, 1.0);
}

TEST(EditorViewModelUndo, AClipStepPutsBackTheClipsAndClampsThePlayhead)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 4), clipOver(10, 14, 2) };
    project.annotations = { arrowAnnotation() };
    const auto editor = surroundings.open(project);
    editor->playback().currentTime().set(7);
    editor->timeline().selectedClipId().set(editor->project->clips[1].id);
    editor->timeline().syncSelectedSpeedWithSelection();
    const ClipsSnapshot before = editor->timeline().captureClipsSnapshot();

    // The edit: the second clip goes, the playhead follows.
    Project edited = *editor->project;
    edited.clips.pop_back();
    editor->project.set(edited);
    editor->playback().currentTime().set(3);
    editor->timeline().selectedClipId().set(std::nullopt);
    const ClipsSnapshot after = editor->timeline().captureClipsSnapshot();
    editor->timeline().registerClipsUndoRedo("Delete", before, after);

    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->project->clips, before.clips);
    EXPECT_EQ(*editor->playback().currentTime(), 7);
    EXPECT_EQ(editor->timeline().selectedClipId().get(), before.selectedClipId);
    EXPECT_EQ(*editor->timeline().selectedSpeed(), 2);

    ASSERT_TRUE(editor->performRedo());
    EXPECT_EQ(editor->project->clips, after.clips);
    EXPECT_FALSE(editor->timeline().selectedClipId()->has_value());
    EXPECT_EQ(*editor->timeline().selectedSpeed(), 1);

    // A playhead past the restored clips lands at their end; an annotation selection wins over a clip.
    ClipsSnapshot late = before;
    late.currentTime = 30;
    late.selectedAnnotationId = project.annotations[0].id;
    editor->timeline().registerClipsUndoRedo("Speed", late, after);
    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(*editor->playback().currentTime(), 8);
    EXPECT_EQ(editor->annotations().selectedAnnotationId().get(), project.annotations[0].id);
    EXPECT_FALSE(editor->timeline().selectedClipId()->has_value());
}

TEST(EditorViewModelUndo, ClipSnapshotsCompareOnlyTheirClips)
{
    ClipsSnapshot one { .clips = { clipOver(0, 1) }, .currentTime = 0.5, .selectedClipId = Uuid::random() };
    ClipsSnapshot other = one;
    other.currentTime = 9;
    other.selectedClipId.reset();
    other.autoZoom = true;
    EXPECT_EQ(one, other);
    other.clips[0].sourceEnd = 2;
    EXPECT_NE(one, other);
}

}
