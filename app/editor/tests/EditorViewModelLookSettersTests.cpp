#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrovane;
using namespace kestrovane::test;

// Out-of-range values are clamped, the change is stamped, and it waits in its group's burst.
TEST(EditorViewModelLookSetters, SettersClampStampAndRecordInTheirGroup)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&, double)> set;
        std::function<double(const Project&)> read;
        double value;
        double stored;
        EditorSnapshotUndoKey key;
    };
    const auto cursorScale = [](EditorViewModel& e, double v) { e.setCursorScale(v); };
    const auto readCursorScale = [](const Project& p) { return p.cursorScale; };
    const auto volume = [](EditorViewModel& e, double v) { e.setVolume(v); };
    const auto readVolume = [](const Project& p) { return p.volume; };
    const auto blur = [](EditorViewModel& e, double v) { e.setCanvasBackgroundBlurRadius(v); };
    const auto readBlur = [](const Project& p) { return p.look.canvasBackgroundBlurRadius; };
    const Case cases[] = {
        { "cursor scale in range", cursorScale, readCursorScale, 2.25, 2.25, EditorSnapshotUndoKey::cursor },
        { "cursor scale below", cursorScale, readCursorScale, 0.1, 0.5, EditorSnapshotUndoKey::cursor },
        { "cursor scale above", cursorScale, readCursorScale, 9, 4, EditorSnapshotUndoKey::cursor },
        { "volume in range", volume, readVolume, 0.3, 0.3, EditorSnapshotUndoKey::audio },
        { "volume below", volume, readVolume, -1, 0, EditorSnapshotUndoKey::audio },
        { "volume above", volume, readVolume, 1.5, 1, EditorSnapshotUndoKey::audio },
        { "blur in range", blur, readBlur, 12, 12, EditorSnapshotUndoKey::style },
        { "blur below", blur, readBlur, -3, 0, EditorSnapshotUndoKey::style },
        { "blur above", blur, readBlur, 500, 120, EditorSnapshotUndoKey::style },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        surroundings.clock.advance(30);

        testCase.set(*editor, testCase.value);

        EXPECT_EQ(testCase.read(*editor->project), testCase.stored);
        EXPECT_EQ(editor->project->updatedAt, surroundings.clock.wallNow());
        ASSERT_EQ(editor->pendingSnapshotKeysInFlushOrder(), std::vector { testCase.key });
    }
}

// The player follows the volume at once, and stays silent while the project is muted.
TEST(EditorViewModelLookSetters, VolumeDrivesThePlayer)
{
    for (const bool muted : { false, true }) {
        SCOPED_TRACE(muted ? "muted" : "audible");
        EditorSurroundings surroundings;
        Project project = makeProject(*surroundings.preferences.defaults);
        project.isMuted = muted;
        const auto editor = surroundings.open(project);

        editor->setVolume(0.6);

        EXPECT_EQ(surroundings.player->volume(), muted ? 0.0f : 0.6f);
    }
}

// While an undo or redo applies a state, setters only apply their change.
TEST(EditorViewModelLookSetters, SuppressedSettersRecordNothing)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    editor->suppressPropertyUndo = true;

    editor->setCursorScale(3);
    editor->setVolume(0.1);
    editor->setCanvasBackgroundBlurRadius(5);

    EXPECT_EQ(editor->project->cursorScale, 3);
    EXPECT_EQ(editor->project->volume, 0.1);
    EXPECT_EQ(editor->project->look.canvasBackgroundBlurRadius, 5);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
    EXPECT_EQ(editor->propertyUndoSequence, 0u);
}
