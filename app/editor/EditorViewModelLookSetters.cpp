#include "app/editor/EditorViewModel.h"

#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A colour that is not finite would reach the preview and the saved project as it is.
bool areFinite(const std::vector<RGBAColor>& colors)
{
    return std::ranges::all_of(colors, &RGBAColor::isFinite);
}

}

// Begins the burst before the first write, so that its before-state is the project as the user saw it.
void EditorViewModel::recordLookChange(EditorSnapshotUndoKey key, std::string_view actionName, const std::function<void()>& writes)
{
    recordSnapshotUndo(key, Localizer::shared().localizedString(actionName), [&] {
        writes();
        stampUpdatedAt();
    });
}

void EditorViewModel::setCursorEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        updateProject([&](Project& changed) { changed.cursorEnabled = enabled; });
    });
}

void EditorViewModel::setCursorScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        updateProject([&](Project& changed) { changed.cursorScale = std::clamp(scale, 0.5, 4.0); });
    });
}

void EditorViewModel::applyCursorStyleSelection(CursorStyle style)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        updateProject([&](Project& changed) { changed.cursorStyle = style; });
        updateProject([&](Project& changed) { changed.cursorEnabled = style != CursorStyle::none; });
    });
}

void EditorViewModel::setCursorMotionSmoothingEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        updateProject([&](Project& changed) { changed.cursorMotionSmoothingEnabled = enabled; });
    });
}

void EditorViewModel::setClickHighlightEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        updateProject([&](Project& changed) { changed.clickHighlightEnabled = enabled; });
    });
}

void EditorViewModel::setKeystrokeOverlayEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Keystrokes", [&] {
        updateProject([&](Project& changed) { changed.keystrokeOverlayEnabled = enabled; });
    });
}

void EditorViewModel::setKeystrokeOverlayScale(double scale)
{
    const double stored = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
    if (stored == project->keystrokeOverlayScale)
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Keystrokes", [&] {
        updateProject([&](Project& changed) { changed.keystrokeOverlayScale = stored; });
    });
}

// The overlay goes with the keys it showed; undo brings back both.
void EditorViewModel::removeKeystrokeRecording()
{
    if (!project->keystrokeRecording)
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Remove Keystrokes", [&] {
        updateProject([](Project& changed) { changed.keystrokeRecording.reset(); });
        updateProject([](Project& changed) { changed.keystrokeOverlayEnabled = false; });
    });
}

// The player follows at once, so the change is heard while the slider moves.
void EditorViewModel::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    recordLookChange(EditorSnapshotUndoKey::audio, "Volume", [&] {
        updateProject([&](Project& changed) { changed.volume = std::clamp(volume, 0.0, 1.0); });
        applyVolumeToPlayer();
    });
}

void EditorViewModel::setCanvasBackgroundMode(CanvasBackgroundMode mode)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasBackgroundMode = mode; });
    });
}

void EditorViewModel::setCanvasBackground(const RGBAColor& color)
{
    if (!color.isFinite())
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasBackground = color; });
    });
}

void EditorViewModel::setCanvasGradientColors(const std::vector<RGBAColor>& colors)
{
    if (!areFinite(colors))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasGradientColors = colors; });
    });
}

void EditorViewModel::setCanvasGradientAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasGradientAngle = degrees; });
    });
}

// A chosen gradient always starts in the upper left, whatever angle the previous one had.
void EditorViewModel::applyLinearGradientBackground(const std::vector<RGBAColor>& colors)
{
    if (!areFinite(colors))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasGradientColors = colors; });
        updateProject([](Project& changed) { changed.look.canvasGradientAngle = 135; });
        updateProject([](Project& changed) { changed.look.canvasBackgroundMode = CanvasBackgroundMode::gradient; });
    });
}

void EditorViewModel::applyMeshGradientBackground(const CanvasMeshGradient& mesh)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasMeshGradient = mesh; });
        updateProject([](Project& changed) { changed.look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient; });
    });
}

void EditorViewModel::setCanvasBackgroundPreset(CanvasBackgroundPreset preset)
{
    if (preset == project->look.canvasBackgroundPreset && !project->look.canvasCustomBackgroundURL)
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasBackgroundPreset = preset; });
        writeCustomBackgroundSelection(std::nullopt);
    });
}

void EditorViewModel::setCanvasBackgroundBlurRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        updateProject([&](Project& changed) { changed.look.canvasBackgroundBlurRadius = std::clamp(radius, 0.0, 120.0); });
    });
}

}
