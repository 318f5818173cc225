#include "app/editor/EditorViewModel.h"

#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

std::string actionName(std::string_view english)
{
    return Localizer::shared().localizedString(english);
}

}

void EditorViewModel::setCursorScale(double scale)
{
    recordSnapshotUndo(EditorSnapshotUndoKey::cursor, actionName("Cursor"), [&] {
        updateProject([&](Project& changed) { changed.cursorScale = std::clamp(scale, 0.5, 4.0); });
        stampUpdatedAt();
    });
}

// The player follows at once, so the change is heard while the slider moves.
void EditorViewModel::setVolume(double volume)
{
    recordSnapshotUndo(EditorSnapshotUndoKey::audio, actionName("Volume"), [&] {
        updateProject([&](Project& changed) { changed.volume = std::clamp(volume, 0.0, 1.0); });
        applyVolumeToPlayer();
        stampUpdatedAt();
    });
}

void EditorViewModel::setCanvasBackgroundBlurRadius(double radius)
{
    recordSnapshotUndo(EditorSnapshotUndoKey::style, actionName("Background"), [&] {
        updateProject([&](Project& changed) { changed.look.canvasBackgroundBlurRadius = std::clamp(radius, 0.0, 120.0); });
        stampUpdatedAt();
    });
}

}
