#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/core/ScopedFlag.h"

#include "app/editor/look/EditorLook.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

namespace {

constexpr double snapshotUndoDelaySeconds = 0.35;


}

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

// The burst keeps the state from before its first change, however many changes follow. An open
// caption text edit is filed first, so that it stays a step of its own.
void EditorViewModel::beginSnapshotUndo(EditorSnapshotUndoKey key)
{
    m_captions->finishCaptionTextEditing();
    if (propertyUndoSnapshots.contains(key))
        return;
    propertyUndoSnapshots.emplace(key, makeUndoSnapshot(key));
}

void EditorViewModel::beginStyleSnapshotUndo() { beginSnapshotUndo(EditorSnapshotUndoKey::style); }
void EditorViewModel::beginCursorSnapshotUndo() { beginSnapshotUndo(EditorSnapshotUndoKey::cursor); }
void EditorViewModel::beginAudioSnapshotUndo() { beginSnapshotUndo(EditorSnapshotUndoKey::audio); }
void EditorViewModel::beginMosaicSettingsSnapshotUndo() { beginSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings); }
void EditorViewModel::beginAnnotationDefaultsSnapshotUndo() { beginSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults); }

void EditorViewModel::scheduleSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName, std::function<void()> body)
{
    if (auto armed = propertyUndoWorkItems.find(key); armed != propertyUndoWorkItems.end())
        armed->second.cancel();
    propertyUndoWorkItems[key] = m_services->mainExecutor->postAfter(snapshotUndoDelaySeconds, std::move(body));
    propertyUndoActionNames[key] = actionName;
    propertyUndoOrders[key] = ++propertyUndoSequence;
    // Undo availability counts pending groups, so the menus must look again.
    m_objectWillChange.emit();
}

// The timer must not keep a closed editor alive, nor act on one.
void EditorViewModel::scheduleSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName)
{
    scheduleSnapshotUndo(key, actionName, [weakEditor = weak_from_this(), key, actionName] {
        if (const auto editor = weakEditor.lock())
            editor->flushSnapshotUndo(key, actionName);
    });
}

void EditorViewModel::scheduleStyleSnapshotUndo(const std::string& name) { scheduleSnapshotUndo(EditorSnapshotUndoKey::style, name); }
void EditorViewModel::scheduleCursorSnapshotUndo(const std::string& name) { scheduleSnapshotUndo(EditorSnapshotUndoKey::cursor, name); }
void EditorViewModel::scheduleAudioSnapshotUndo(const std::string& name) { scheduleSnapshotUndo(EditorSnapshotUndoKey::audio, name); }
void EditorViewModel::scheduleMosaicSettingsSnapshotUndo(const std::string& name)
{
    scheduleSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, name);
}
void EditorViewModel::scheduleAnnotationDefaultsSnapshotUndo(const std::string& name)
{
    scheduleSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, name);
}

void EditorViewModel::recordSnapshotUndo(EditorSnapshotUndoKey key, const std::string& actionName, const std::function<void()>& change)
{
    if (suppressPropertyUndo) {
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
    cancelScheduledSnapshotUndo(key);
    auto pending = propertyUndoSnapshots.extract(key);
    if (pending.empty())
        return;
    EditorUndoSnapshot before = std::move(pending.mapped());
    EditorUndoSnapshot after = makeUndoSnapshot(key);
    if (before == after)
        return;
    registerUndoRedo(
        actionName, [before](EditorViewModel& editor) { editor.applyUndoSnapshot(before); },
        [after](EditorViewModel& editor) { editor.applyUndoSnapshot(after); });
}

void EditorViewModel::flushStyleSnapshotUndo(const std::string& name) { flushSnapshotUndo(EditorSnapshotUndoKey::style, name); }
void EditorViewModel::flushCursorSnapshotUndo(const std::string& name) { flushSnapshotUndo(EditorSnapshotUndoKey::cursor, name); }
void EditorViewModel::flushAudioSnapshotUndo(const std::string& name) { flushSnapshotUndo(EditorSnapshotUndoKey::audio, name); }
void EditorViewModel::flushMosaicSettingsSnapshotUndo(const std::string& name)
{
    flushSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, name);
}
void EditorViewModel::flushAnnotationDefaultsSnapshotUndo(const std::string& name)
{
    flushSnapshotUndo(EditorSnapshotUndoKey::annotationDefaults, name);
}

void EditorViewModel::flushSnapshotUndo(std::string_view keyText)
{
    const auto key = enumFromRawValue<EditorSnapshotUndoKey>(keyText);
    if (!key)
        return;
    const auto stored = propertyUndoActionNames.find(*key);
    const std::string actionName = stored != propertyUndoActionNames.end()
        ? stored->second
        : Localizer::shared().localizedString(EditorSnapshotUndoKeys::defaultActionName(*key));
    flushSnapshotUndo(*key, actionName);
}

// Each group's registration would flush the others again; the flag keeps one pass in charge, so every
// group becomes its own step in the order computed up front.
void EditorViewModel::flushPendingEditorSnapshotUndos()
{
    if (isFlushingEditorSnapshotUndo)
        return;
    ScopedFlag flushing(isFlushingEditorSnapshotUndo);
    for (auto key : pendingSnapshotKeysInFlushOrder())
        flushSnapshotUndo(rawValue(key));
}

void EditorViewModel::flushPendingEditorSnapshotUndosClosingGroup()
{
    if (!hasPendingEditorSnapshotUndo())
        return;
    flushPendingEditorSnapshotUndos();
}

void EditorViewModel::cancelScheduledSnapshotUndo(EditorSnapshotUndoKey key)
{
    if (auto armed = propertyUndoWorkItems.find(key); armed != propertyUndoWorkItems.end())
        armed->second.cancel();
    propertyUndoWorkItems.erase(key);
    propertyUndoActionNames.erase(key);
    propertyUndoOrders.erase(key);
}

// The group whose last change is oldest is filed first, so its step lies lowest in the history.
std::vector<EditorSnapshotUndoKey> EditorViewModel::pendingSnapshotKeysInFlushOrder() const
{
    std::vector<EditorSnapshotUndoKey> pending;
    for (auto key : EditorSnapshotUndoKeys::all) {
        if (propertyUndoSnapshots.contains(key))
            pending.push_back(key);
    }
    const auto order = [this](EditorSnapshotUndoKey key) -> std::uint64_t {
        const auto found = propertyUndoOrders.find(key);
        return found == propertyUndoOrders.end() ? 0 : found->second;
    };
    std::stable_sort(pending.begin(), pending.end(),
        [&](EditorSnapshotUndoKey left, EditorSnapshotUndoKey right) { return order(left) < order(right); });
    return pending;
}

bool EditorViewModel::hasPendingEditorSnapshotUndo() const
{
    return std::ranges::any_of(EditorSnapshotUndoKeys::all, [this](auto key) { return propertyUndoSnapshots.contains(key); });
}

void EditorViewModel::applyStyleUndoSnapshot(const EditorStyleUndoSnapshot& snapshot)
{
    ScopedFlag suppression(suppressPropertyUndo);
    m_look->exportPreset().set(snapshot.exportPreset);
    updateProject([&](Project& changed) { changed.lastExportPreset = snapshot.lastExportPreset; });
    m_look->restoreLookState(snapshot.look, snapshot.borderPreset, snapshot.hasHandledBackgroundReveal);
    m_objectWillChange.emit();
}

void EditorViewModel::applyCursorUndoSnapshot(const EditorCursorUndoSnapshot& snapshot)
{
    ScopedFlag suppression(suppressPropertyUndo);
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
    ScopedFlag suppression(suppressPropertyUndo);
    updateProject([&](Project& changed) { changed.volume = snapshot.volume; });
    updateProject([&](Project& changed) { changed.isMuted = snapshot.isMuted; });
    m_playback->applyVolumeToPlayer();
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::applyMosaicSettingsUndoSnapshot(const EditorMosaicSettingsUndoSnapshot& snapshot)
{
    ScopedFlag suppression(suppressPropertyUndo);
    m_annotations->mosaicBlockSize().set(snapshot.mosaicBlockSize);
    m_annotations->mosaicStyle().set(snapshot.mosaicStyle);
    m_annotations->updatePixelatedImage();
    m_objectWillChange.emit();
}

void EditorViewModel::applyAnnotationDefaultsUndoSnapshot(const EditorAnnotationDefaultsUndoSnapshot& snapshot)
{
    const auto colorsBefore = m_toolDefaults->annotationColorsBySlot();
    {
        ScopedFlag suppression(suppressPropertyUndo);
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
