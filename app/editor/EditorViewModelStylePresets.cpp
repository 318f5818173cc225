#include "app/editor/EditorViewModel.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

void EditorViewModel::setExportPreset(ExportPreset preset)
{
    if (*exportPreset == preset)
        return;
    recordSnapshotUndo(EditorSnapshotUndoKey::style, Localizer::shared().localizedString("Aspect Ratio"),
        [&] { exportPreset.set(preset); });
}

// The aspect and the project's record of it change back together, in the same coalesced step.
void EditorViewModel::applyAspectPreset(ExportPreset preset)
{
    if (*exportPreset == preset && project->lastExportPreset == preset)
        return;
    setExportPreset(preset);
    recordLookChange(EditorSnapshotUndoKey::style, "Aspect Ratio",
        [&] { updateProject([&](Project& changed) { changed.lastExportPreset = preset; }); });
}

StylePresetSnapshot EditorViewModel::currentStylePresetSnapshot() const
{
    return StylePresetSnapshot::captured(*project, *exportPreset);
}

// A recording without pointer samples keeps its own cursor settings.
void EditorViewModel::applyStylePresetSnapshot(const StylePresetSnapshot& snapshot)
{
    exportPreset.set(snapshot.exportPreset);
    updateProject([&](Project& changed) { changed.lastExportPreset = snapshot.exportPreset; });
    const bool includeCursor = hasCursorData();
    updateProject([&](Project& changed) { snapshot.apply(changed, includeCursor); });
    synchronizeBorderPresetFromProject();
    cachedCustomBackgroundImage = customBackgroundImage(project->look);
    stampUpdatedAt();
    ++previewRenderRevision;
}

// The picture is protected once, here; undo and redo reuse that protection.
void EditorViewModel::applyUserStylePreset(const UserStylePreset& preset)
{
    if (const auto& picture = preset.snapshot.look.canvasCustomBackgroundURL; picture && !protectCustomBackground(*picture))
        return;
    flushPendingEditorSnapshotUndosClosingGroup();
    const StylePresetSnapshot before = currentStylePresetSnapshot();
    applyStylePresetSnapshot(preset.snapshot);
    const StylePresetSnapshot after = currentStylePresetSnapshot();
    if (before == after)
        return;
    registerUndoRedo(
        Localizer::shared().localizedString("Style"), [before](EditorViewModel& editor) { editor.applyStylePresetSnapshot(before); },
        [after](EditorViewModel& editor) { editor.applyStylePresetSnapshot(after); });
}

}
