#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/look/EditorLook.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/text/Localizer.h"

#include <utility>

namespace kestrovane {

EditorUndoSnapshot EditorViewModel::makeUndoSnapshot(EditorSnapshotUndoKey key) const
{
    switch (key) {
    case EditorSnapshotUndoKey::style:
        return EditorStyleUndoSnapshot(*this);
    case EditorSnapshotUndoKey::cursor:
        return EditorCursorUndoSnapshot(*this);
    case EditorSnapshotUndoKey::audio:
        return EditorAudioUndoSnapshot(*this);
    case EditorSnapshotUndoKey::mosaicSettings:
        return EditorMosaicSettingsUndoSnapshot(*this);
    case EditorSnapshotUndoKey::annotationDefaults:
        return EditorAnnotationDefaultsUndoSnapshot(*this);
    }
    return EditorStyleUndoSnapshot(*this);
}

// An open caption text edit is filed first, so that it stays a step of its own.
void EditorViewModel::beginSnapshotUndo(EditorSnapshotUndoKey key)
{
    m_captions->finishCaptionTextEditing();
    m_coalescedUndo.begin(key, [this, key] { return makeUndoSnapshot(key); });
}

// The timer must not keep a closed editor alive, nor act on one.
void EditorViewModel::scheduleSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName)
{
    m_coalescedUndo.schedule(key, actionName, [weakEditor = weak_from_this(), key, actionName] {
        if (const auto editor = weakEditor.lock())
            editor->flushSnapshotUndo(key, actionName);
    });
}

void EditorViewModel::recordSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName, const std::function<void()>& change)
{
    if (m_coalescedUndo.isApplyingUndo()) {
        change();
        return;
    }
    beginSnapshotUndo(key);
    change();
    scheduleSnapshotUndo(key, actionName);
}

// A burst that ends where it began files nothing. Otherwise registering files the other pending groups
// first, unless they are being flushed together, so this step lies above theirs.
void EditorViewModel::flushSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName)
{
    auto before = m_coalescedUndo.close(key);
    if (!before)
        return;
    EditorUndoSnapshot after = makeUndoSnapshot(key);
    if (*before == after)
        return;
    registerUndoRedo(
        actionName, [before = std::move(*before)](EditorViewModel& editor) { editor.applyUndoSnapshot(before); },
        [after](EditorViewModel& editor) { editor.applyUndoSnapshot(after); });
}

void EditorViewModel::flushSnapshotUndo(std::string_view keyText)
{
    const auto key = enumFromRawValue<EditorSnapshotUndoKey>(keyText);
    if (!key)
        return;
    const auto latest = m_coalescedUndo.latestActionName(*key);
    const std::string actionName = latest ? *latest : Localizer::shared().localizedString(EditorSnapshotUndoKeys::defaultActionName(*key));
    flushSnapshotUndo(*key, actionName);
}

void EditorViewModel::flushPendingEditorSnapshotUndos()
{
    m_coalescedUndo.flushAll([this](EditorSnapshotUndoKey key) { flushSnapshotUndo(rawValue(key)); });
}

void EditorViewModel::flushPendingEditorSnapshotUndosClosingGroup()
{
    if (!hasPendingEditorSnapshotUndo())
        return;
    flushPendingEditorSnapshotUndos();
}

void EditorViewModel::applyStyleUndoSnapshot(const EditorStyleUndoSnapshot& snapshot)
{
    const auto applying = m_coalescedUndo.applyingUndo();
    m_look->exportPreset().set(snapshot.exportPreset);
    updateProject([&](Project& changed) { changed.lastExportPreset = snapshot.lastExportPreset; });
    m_look->restoreLookState(snapshot.look, snapshot.borderPreset, snapshot.hasHandledBackgroundReveal);
    m_objectWillChange.emit();
}

void EditorViewModel::applyCursorUndoSnapshot(const EditorCursorUndoSnapshot& snapshot)
{
    const auto applying = m_coalescedUndo.applyingUndo();
    updateProject([&](Project& changed) { changed.cursorEnabled = snapshot.cursorEnabled; });
    updateProject([&](Project& changed) { changed.cursorStyle = snapshot.cursorStyle; });
    updateProject([&](Project& changed) { changed.cursorScale = snapshot.cursorScale; });
    updateProject([&](Project& changed) { changed.cursorMotionSmoothingEnabled = snapshot.cursorMotionSmoothingEnabled; });
    updateProject([&](Project& changed) { changed.clickHighlightEnabled = snapshot.clickHighlightEnabled; });
    updateProject([&](Project& changed) { changed.clickHighlightColor = snapshot.clickHighlightColor; });
    updateProject([&](Project& changed) { changed.keystrokeRecording = snapshot.keystrokeRecording; });
    updateProject([&](Project& changed) { changed.keystrokeOverlayEnabled = snapshot.keystrokeOverlayEnabled; });
    updateProject([&](Project& changed) { changed.keystrokeOverlayScale = snapshot.keystrokeOverlayScale; });
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::applyAudioUndoSnapshot(const EditorAudioUndoSnapshot& snapshot)
{
    const auto applying = m_coalescedUndo.applyingUndo();
    updateProject([&](Project& changed) { changed.volume = snapshot.volume; });
    updateProject([&](Project& changed) { changed.isMuted = snapshot.isMuted; });
    m_playback->applyVolumeToPlayer();
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::applyMosaicSettingsUndoSnapshot(const EditorMosaicSettingsUndoSnapshot& snapshot)
{
    const auto applying = m_coalescedUndo.applyingUndo();
    m_annotations->mosaicBlockSize().set(snapshot.mosaicBlockSize);
    m_annotations->mosaicStyle().set(snapshot.mosaicStyle);
    m_annotations->updatePixelatedImage();
    m_objectWillChange.emit();
}

void EditorViewModel::applyAnnotationDefaultsUndoSnapshot(const EditorAnnotationDefaultsUndoSnapshot& snapshot)
{
    const auto colorsBefore = m_toolDefaults->annotationColorsBySlot();
    {
        const auto applying = m_coalescedUndo.applyingUndo();
        m_toolDefaults->textColor().set(snapshot.textColor);
        m_toolDefaults->numberColor().set(snapshot.numberColor);
        m_toolDefaults->arrowColor().set(snapshot.arrowColor);
        m_toolDefaults->rectangleColor().set(snapshot.rectangleColor);
        m_toolDefaults->ellipseColor().set(snapshot.ellipseColor);
        m_toolDefaults->lineColor().set(snapshot.lineColor);
        m_toolDefaults->freehandColor().set(snapshot.freehandColor);
        m_toolDefaults->arrowLineWidth().set(snapshot.arrowLineWidth);
        m_toolDefaults->rectangleLineWidth().set(snapshot.rectangleLineWidth);
        m_toolDefaults->ellipseLineWidth().set(snapshot.ellipseLineWidth);
        m_toolDefaults->lineLineWidth().set(snapshot.lineLineWidth);
        m_toolDefaults->freehandLineWidth().set(snapshot.freehandLineWidth);
        m_toolDefaults->annotationFontSize().set(snapshot.annotationFontSize);
        m_toolDefaults->annotationNumberSize().set(snapshot.annotationNumberSize);
        m_toolDefaults->annotationTextBackground().set(snapshot.annotationTextBackground);
        m_objectWillChange.emit();
    }
    // The saved colours follow the restored ones, as they follow a colour picked by hand.
    m_toolDefaults->persistStoredAnnotationColors(colorsBefore);
}

void EditorViewModel::applyUndoSnapshot(const EditorUndoSnapshot& snapshot)
{
    std::visit(
        [this](const auto& state) {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, EditorStyleUndoSnapshot>)
                applyStyleUndoSnapshot(state);
            else if constexpr (std::is_same_v<State, EditorCursorUndoSnapshot>)
                applyCursorUndoSnapshot(state);
            else if constexpr (std::is_same_v<State, EditorAudioUndoSnapshot>)
                applyAudioUndoSnapshot(state);
            else if constexpr (std::is_same_v<State, EditorMosaicSettingsUndoSnapshot>)
                applyMosaicSettingsUndoSnapshot(state);
            else
                applyAnnotationDefaultsUndoSnapshot(state);
        },
        snapshot);
}

}
