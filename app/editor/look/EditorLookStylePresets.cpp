#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

void EditorLook::setExportPreset(ExportPreset preset)
{
    if (*m_exportPreset == preset)
        return;
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::style, Localizer::shared().localizedString("Aspect Ratio"),
        [&] { m_exportPreset.set(preset); });
}

// The aspect and the project's record of it change back together, in the same coalesced step.
void EditorLook::applyAspectPreset(ExportPreset preset)
{
    if (*m_exportPreset == preset && m_core.project->lastExportPreset == preset)
        return;
    setExportPreset(preset);
    recordLookChange(EditorSnapshotUndoKey::style, "Aspect Ratio",
        [&] { m_core.updateProject([&](Project& changed) { changed.lastExportPreset = preset; }); });
}

StylePresetSnapshot EditorLook::currentStylePresetSnapshot() const
{
    return StylePresetSnapshot::captured(*m_core.project, *m_exportPreset);
}

// A recording without pointer samples keeps its own cursor settings.
void EditorLook::applyStylePresetSnapshot(const StylePresetSnapshot& snapshot)
{
    m_exportPreset.set(snapshot.exportPreset);
    m_core.updateProject([&](Project& changed) { changed.lastExportPreset = snapshot.exportPreset; });
    const bool includeCursor = hasCursorData();
    m_core.updateProject([&](Project& changed) { snapshot.apply(changed, includeCursor); });
    synchronizeBorderPresetFromProject();
    m_cachedCustomBackgroundImage = customBackgroundImage(m_core.project->look);
    m_core.stampUpdatedAt();
    m_host.invalidatePreviewRender();
}

// The picture is protected once, here; undo and redo reuse that protection.
void EditorLook::applyUserStylePreset(const UserStylePreset& preset)
{
    if (const auto& picture = preset.snapshot.look.canvasCustomBackgroundURL; picture && !m_host.protectAdditionalInput(*picture))
        return;
    m_core.flushPendingEditorSnapshotUndosClosingGroup();
    const StylePresetSnapshot before = currentStylePresetSnapshot();
    applyStylePresetSnapshot(preset.snapshot);
    const StylePresetSnapshot after = currentStylePresetSnapshot();
    if (before == after)
        return;
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Style"), [this, before] { applyStylePresetSnapshot(before); },
        [this, after] { applyStylePresetSnapshot(after); });
}

}
