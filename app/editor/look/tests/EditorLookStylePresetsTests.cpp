#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/CustomBackgroundTestSupport.h"

#include <gtest/gtest.h>

namespace editorLookStylePresetsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

UserStylePreset presetOf(StylePresetSnapshot snapshot)
{
    return { .id = Uuid::random(), .name = "Style 1", .snapshot = std::move(snapshot) };
}

// A style unlike the new project's: square, a bold border on a gradient, a larger dot cursor.
StylePresetSnapshot distinctStyle()
{
    StylePresetSnapshot snapshot;
    snapshot.exportPreset = ExportPreset::square1x1;
    snapshot.look = ProjectLook::plain();
    snapshot.look.canvasScale = 0.8;
    snapshot.look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
    snapshot.look.canvasGradientColors = std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } };
    snapshot.look.contentBorderEnabled = true;
    snapshot.look.contentBorderWidth = 4;
    snapshot.look.contentBorderColor = { 1, 1, 1, 0.55 };
    snapshot.cursorStyle = CursorStyle::dot;
    snapshot.cursorScale = 2;
    return snapshot;
}

}

// The aspect and the project's record of it change together in one coalesced step; nothing happens
// when both already hold the preset.
TEST(EditorViewModelStylePresets, AspectPreset)
{
    struct Case {
        const char* name;
        ExportPreset current;
        std::optional<ExportPreset> last;
        bool writes;
    };
    const Case cases[] = {
        { "both in place", ExportPreset::wide16x9, ExportPreset::wide16x9, false },
        { "never exported", ExportPreset::wide16x9, std::nullopt, true },
        { "last export differs", ExportPreset::wide16x9, ExportPreset::square1x1, true },
        { "another aspect", ExportPreset::vertical9x16, ExportPreset::wide16x9, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open();
        editor->look().exportPreset().set(testCase.current);
        editor->updateProject([&](Project& changed) { changed.lastExportPreset = testCase.last; });
        surroundings.clock.advance(30);
        const auto updatedAt = editor->project->updatedAt;

        editor->look().applyAspectPreset(ExportPreset::wide16x9);

        EXPECT_EQ(*editor->look().exportPreset(), ExportPreset::wide16x9);
        EXPECT_EQ(editor->project->lastExportPreset, ExportPreset::wide16x9);
        EXPECT_EQ(editor->project->updatedAt, testCase.writes ? surroundings.clock.wallNow() : updatedAt);
        surroundings.settleSnapshotUndo();
        ASSERT_EQ(editor->undoManager().canUndo(), testCase.writes);
        if (!testCase.writes)
            continue;
        EXPECT_EQ(editor->undoManager().undoActionName(), "Aspect Ratio");
        ASSERT_TRUE(editor->performUndo());
        EXPECT_EQ(*editor->look().exportPreset(), testCase.current);
        EXPECT_EQ(editor->project->lastExportPreset, testCase.last);
        EXPECT_FALSE(editor->undoManager().canUndo());
    }
}

// While an undo step is applied, the aspect is written without opening a step of its own.
TEST(EditorViewModelStylePresets, AspectPresetDuringUndoRecordsNothing)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    surroundings.clock.advance(30);
    {
        const auto applying = editor->coalescedUndo().applyingUndo();
        editor->look().applyAspectPreset(ExportPreset::tall3x4);
    }
    EXPECT_EQ(*editor->look().exportPreset(), ExportPreset::tall3x4);
    EXPECT_EQ(editor->project->lastExportPreset, ExportPreset::tall3x4);
    EXPECT_EQ(editor->project->updatedAt, surroundings.clock.wallNow());
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());

    editor->look().setExportPreset(ExportPreset::tall3x4);
    EXPECT_FALSE(editor->hasPendingEditorSnapshotUndo());
}

// A saved style is applied as one "Style" step; undo brings back the style before it.
TEST(EditorViewModelStylePresets, ApplyingASavedStyle)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    surroundings.clock.advance(30);
    const StylePresetSnapshot before = editor->look().currentStylePresetSnapshot();
    const auto revision = editor->previewCoordinator().previewRenderRevision();

    editor->look().applyUserStylePreset(presetOf(distinctStyle()));

    EXPECT_EQ(*editor->look().exportPreset(), ExportPreset::square1x1);
    EXPECT_EQ(editor->project->lastExportPreset, ExportPreset::square1x1);
    EXPECT_EQ(editor->project->look.canvasBackgroundMode, CanvasBackgroundMode::gradient);
    EXPECT_EQ(*editor->look().borderPreset(), BorderPreset::bold);
    EXPECT_EQ(editor->previewCoordinator().previewRenderRevision(), revision + 1);
    EXPECT_EQ(editor->project->updatedAt, surroundings.clock.wallNow());
    // Without pointer samples the project's own cursor settings stay.
    EXPECT_EQ(editor->project->cursorStyle, before.cursorStyle);
    EXPECT_EQ(editor->undoManager().undoActionName(), "Style");

    ASSERT_TRUE(editor->performUndo());
    EXPECT_EQ(editor->look().currentStylePresetSnapshot(), before);
    EXPECT_FALSE(editor->undoManager().canUndo());
}

// A style of the current state records no step.
TEST(EditorViewModelStylePresets, TheCurrentStyleRecordsNothing)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    editor->look().applyUserStylePreset(presetOf(editor->look().currentStylePresetSnapshot()));
    EXPECT_FALSE(editor->undoManager().canUndo());
}

// The cursor settings travel with a style only for a recording with pointer samples.
TEST(EditorViewModelStylePresets, CursorSettingsNeedCursorData)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, 1080, { { .timestamp = 0, .x = 0.5, .y = 0.5 } });
    const auto editor = surroundings.open(std::move(project));
    editor->look().applyUserStylePreset(presetOf(distinctStyle()));
    EXPECT_EQ(editor->project->cursorStyle, CursorStyle::dot);
    EXPECT_EQ(editor->project->cursorScale, 2);
}

// The current style: the published aspect, and the look without the list of used pictures.
TEST(EditorViewModelStylePresets, CurrentStyle)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    editor->look().exportPreset().set(ExportPreset::portrait4x5);
    editor->updateProject([](Project& changed) {
        changed.lastExportPreset = ExportPreset::wide16x9;
        changed.look.canvasCustomBackgroundURLs = { Url::fileUrl("/tmp/a.png") };
        changed.clickHighlightEnabled = true;
    });
    const StylePresetSnapshot current = editor->look().currentStylePresetSnapshot();
    EXPECT_EQ(current.exportPreset, ExportPreset::portrait4x5);
    EXPECT_TRUE(current.look.canvasCustomBackgroundURLs.empty());
    EXPECT_TRUE(current.clickHighlightEnabled);
}

// A style's picture is protected as an input before it is used: refused, the user is told and nothing
// changes; a picture that cannot be read is used all the same, with nothing decoded and no message.
TEST(EditorViewModelStylePresets, TheStylesPictureIsProtectedFirst)
{
    BackgroundFixture fixture;
    const Url taken = fixture.picture("taken.png");
    const Url unreadable = fixture.picture("unreadable.png", 8, false);
    fixture.exportTo(taken);
    const auto editor = fixture.open({});
    const auto lookBefore = editor->project->look;

    StylePresetSnapshot style = distinctStyle();
    style.look.canvasBackgroundMode = CanvasBackgroundMode::image;
    style.look.canvasCustomBackgroundURL = taken;
    editor->look().applyUserStylePreset(presetOf(style));
    EXPECT_EQ(fixture.alerts, std::vector { protectionRefused });
    EXPECT_EQ(editor->project->look, lookBefore);
    EXPECT_EQ(*editor->look().exportPreset(), ExportPreset::automatic);
    EXPECT_FALSE(editor->undoManager().canUndo());

    style.look.canvasCustomBackgroundURL = unreadable;
    editor->look().applyUserStylePreset(presetOf(style));
    EXPECT_EQ(fixture.alerts.size(), 1u);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURL, unreadable);
    EXPECT_EQ(editor->project->look.canvasCustomBackgroundURLs, std::vector { unreadable });
    EXPECT_FALSE(editor->look().cachedCustomBackgroundImage());
    EXPECT_EQ(editor->undoManager().undoActionName(), "Style");
}

}
