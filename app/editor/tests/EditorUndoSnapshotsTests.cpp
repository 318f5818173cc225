#include "app/editor/EditorUndoSnapshots.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace editorUndoSnapshotsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const double notANumber = std::nan("");

template<typename Snapshot>
struct FieldCase {
    std::string name;
    std::function<void(Snapshot&)> change;
};

// A changed field breaks equality, and so does a field that is not a number, even against itself.
template<typename Snapshot>
void expectEveryFieldCounts(const EditorViewModel& editor, const std::vector<FieldCase<Snapshot>>& changes,
    const std::vector<FieldCase<Snapshot>>& notANumbers)
{
    const Snapshot taken(editor);
    EXPECT_EQ(taken, Snapshot(editor));
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        Snapshot changed = taken;
        change.change(changed);
        EXPECT_NE(changed, taken);
    }
    for (const auto& poisoned : notANumbers) {
        SCOPED_TRACE(poisoned.name + " not a number");
        Snapshot withNaN = taken;
        poisoned.change(withNaN);
        EXPECT_FALSE(withNaN == withNaN);
        EXPECT_FALSE(EditorUndoSnapshot(withNaN) == EditorUndoSnapshot(withNaN));
    }
}

}

TEST(EditorUndoSnapshots, StyleTakesTheEditorsLookAndComparesEveryField)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    editor->look().exportPreset().set(ExportPreset::square1x1);
    editor->look().borderPreset().set(BorderPreset::matte);
    // Spends the one automatic padding; the canvas scale is set below.
    editor->look().revealBackgroundPaddingIfNeeded();
    Project project = *editor->project;
    project.lastExportPreset = ExportPreset::tall3x4;
    project.look.canvasScale = 0.8;
    editor->project.set(project);

    const EditorStyleUndoSnapshot taken(*editor);
    EXPECT_EQ(taken.exportPreset, ExportPreset::square1x1);
    EXPECT_EQ(taken.lastExportPreset, ExportPreset::tall3x4);
    EXPECT_EQ(taken.look, editor->project->look);
    EXPECT_EQ(taken.borderPreset, BorderPreset::matte);
    EXPECT_TRUE(taken.hasHandledBackgroundReveal);

    using Style = EditorStyleUndoSnapshot;
    expectEveryFieldCounts<Style>(*editor,
        {
            { "exportPreset", [](Style& s) { s.exportPreset = ExportPreset::wide16x9; } },
            { "lastExportPreset", [](Style& s) { s.lastExportPreset.reset(); } },
            { "look", [](Style& s) { s.look.contentCornerRadius += 1; } },
            { "borderPreset", [](Style& s) { s.borderPreset = BorderPreset::bold; } },
            { "hasHandledBackgroundReveal", [](Style& s) { s.hasHandledBackgroundReveal = false; } },
        },
        { { "canvasScale", [](Style& s) { s.look.canvasScale = notANumber; } } });
}

TEST(EditorUndoSnapshots, CursorComparesEveryField)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();
    Project project = *editor->project;
    project.cursorScale = 2.5;
    project.keystrokeRecording = KeystrokeRecording {};
    editor->project.set(project);
    EXPECT_EQ(EditorCursorUndoSnapshot(*editor).cursorScale, 2.5);

    using Cursor = EditorCursorUndoSnapshot;
    expectEveryFieldCounts<Cursor>(*editor,
        {
            { "cursorEnabled", [](Cursor& s) { s.cursorEnabled = !s.cursorEnabled; } },
            { "cursorStyle", [](Cursor& s) { s.cursorStyle = CursorStyle::none; } },
            { "cursorScale", [](Cursor& s) { s.cursorScale = 3; } },
            { "cursorMotionSmoothingEnabled", [](Cursor& s) { s.cursorMotionSmoothingEnabled = !s.cursorMotionSmoothingEnabled; } },
            { "clickHighlightEnabled", [](Cursor& s) { s.clickHighlightEnabled = !s.clickHighlightEnabled; } },
            { "clickHighlightColor", [](Cursor& s) { s.clickHighlightColor.g = 0.25; } },
            { "keystrokeRecording", [](Cursor& s) { s.keystrokeRecording.reset(); } },
            { "keystrokeOverlayEnabled", [](Cursor& s) { s.keystrokeOverlayEnabled = !s.keystrokeOverlayEnabled; } },
            { "keystrokeOverlayScale", [](Cursor& s) { s.keystrokeOverlayScale = 1.5; } },
        },
        {
            { "cursorScale", [](Cursor& s) { s.cursorScale = notANumber; } },
            { "clickHighlightColor", [](Cursor& s) { s.clickHighlightColor.a = notANumber; } },
            { "keystrokeOverlayScale", [](Cursor& s) { s.keystrokeOverlayScale = notANumber; } },
        });
}

TEST(EditorUndoSnapshots, AudioMosaicAndAnnotationDefaultsCompareEveryField)
{
    EditorSurroundings surroundings;
    const auto editor = surroundings.open();

    using Audio = EditorAudioUndoSnapshot;
    expectEveryFieldCounts<Audio>(*editor,
        { { "volume", [](Audio& s) { s.volume = 0.4; } }, { "isMuted", [](Audio& s) { s.isMuted = !s.isMuted; } } },
        { { "volume", [](Audio& s) { s.volume = notANumber; } } });

    using Mosaic = EditorMosaicSettingsUndoSnapshot;
    expectEveryFieldCounts<Mosaic>(*editor,
        { { "mosaicBlockSize", [](Mosaic& s) { s.mosaicBlockSize = 30; } },
            { "mosaicStyle", [](Mosaic& s) { s.mosaicStyle = MosaicStyle::blur; } } },
        { { "mosaicBlockSize", [](Mosaic& s) { s.mosaicBlockSize = notANumber; } } });

    using Defaults = EditorAnnotationDefaultsUndoSnapshot;
    expectEveryFieldCounts<Defaults>(*editor,
        {
            { "textColor", [](Defaults& s) { s.textColor.b = 0.5; } },
            { "freehandColor", [](Defaults& s) { s.freehandColor.r = 0; } },
            { "arrowLineWidth", [](Defaults& s) { s.arrowLineWidth = 0.02; } },
            { "freehandLineWidth", [](Defaults& s) { s.freehandLineWidth = 0.02; } },
            { "annotationFontSize", [](Defaults& s) { s.annotationFontSize = 0.1; } },
            { "annotationNumberSize", [](Defaults& s) { s.annotationNumberSize = 0.1; } },
            { "annotationTextBackground", [](Defaults& s) { s.annotationTextBackground = !s.annotationTextBackground; } },
        },
        {
            { "lineColor", [](Defaults& s) { s.lineColor.r = notANumber; } },
            { "ellipseLineWidth", [](Defaults& s) { s.ellipseLineWidth = notANumber; } },
        });
}

}
