#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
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
void EditorLook::recordLookChange(EditorSnapshotUndoKey key, std::string_view actionName, const std::function<void()>& writes)
{
    m_core.recordSnapshotUndo(key, Localizer::shared().localizedString(actionName), [&] {
        writes();
        m_core.stampUpdatedAt();
    });
}

void EditorLook::setCursorEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        m_core.updateProject([&](Project& changed) { changed.cursorEnabled = enabled; });
    });
}

void EditorLook::setCursorScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        m_core.updateProject([&](Project& changed) { changed.cursorScale = std::clamp(scale, 0.5, 4.0); });
    });
}

void EditorLook::applyCursorStyleSelection(CursorStyle style)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        m_core.updateProject([&](Project& changed) { changed.cursorStyle = style; });
        m_core.updateProject([&](Project& changed) { changed.cursorEnabled = style != CursorStyle::none; });
    });
}

void EditorLook::setCursorMotionSmoothingEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        m_core.updateProject([&](Project& changed) { changed.cursorMotionSmoothingEnabled = enabled; });
    });
}

void EditorLook::setClickHighlightEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Cursor", [&] {
        m_core.updateProject([&](Project& changed) { changed.clickHighlightEnabled = enabled; });
    });
}

void EditorLook::setKeystrokeOverlayEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::cursor, "Keystrokes", [&] {
        m_core.updateProject([&](Project& changed) { changed.keystrokeOverlayEnabled = enabled; });
    });
}

void EditorLook::setKeystrokeOverlayScale(double scale)
{
    const double stored = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
    if (stored == m_core.project->keystrokeOverlayScale)
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Keystrokes", [&] {
        m_core.updateProject([&](Project& changed) { changed.keystrokeOverlayScale = stored; });
    });
}

// The overlay goes with the keys it showed; undo brings back both.
void EditorLook::removeKeystrokeRecording()
{
    if (!m_core.project->keystrokeRecording)
        return;
    recordLookChange(EditorSnapshotUndoKey::cursor, "Remove Keystrokes", [&] {
        m_core.updateProject([](Project& changed) { changed.keystrokeRecording.reset(); });
        m_core.updateProject([](Project& changed) { changed.keystrokeOverlayEnabled = false; });
    });
}

// The player follows at once, so the change is heard while the slider moves.
void EditorLook::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    recordLookChange(EditorSnapshotUndoKey::audio, "Volume", [&] {
        m_core.updateProject([&](Project& changed) { changed.volume = std::clamp(volume, 0.0, 1.0); });
        m_host.volumeDidChange();
    });
}

void EditorLook::setCanvasBackgroundMode(CanvasBackgroundMode mode)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasBackgroundMode = mode; });
    });
}

void EditorLook::setCanvasBackground(const RGBAColor& color)
{
    if (!color.isFinite())
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasBackground = color; });
    });
}

void EditorLook::setCanvasGradientColors(const std::vector<RGBAColor>& colors)
{
    if (!areFinite(colors))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasGradientColors = colors; });
    });
}

void EditorLook::setCanvasGradientAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasGradientAngle = degrees; });
    });
}

// A chosen gradient always starts in the upper left, whatever angle the previous one had.
void EditorLook::applyLinearGradientBackground(const std::vector<RGBAColor>& colors)
{
    if (!areFinite(colors))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasGradientColors = colors; });
        m_core.updateProject([](Project& changed) { changed.look.canvasGradientAngle = 135; });
        m_core.updateProject([](Project& changed) { changed.look.canvasBackgroundMode = CanvasBackgroundMode::gradient; });
    });
}

void EditorLook::applyMeshGradientBackground(const CanvasMeshGradient& mesh)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasMeshGradient = mesh; });
        m_core.updateProject([](Project& changed) { changed.look.canvasBackgroundMode = CanvasBackgroundMode::meshGradient; });
    });
}

void EditorLook::setCanvasBackgroundPreset(CanvasBackgroundPreset preset)
{
    if (preset == m_core.project->look.canvasBackgroundPreset && !m_core.project->look.canvasCustomBackgroundURL)
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasBackgroundPreset = preset; });
        writeCustomBackgroundSelection(std::nullopt);
    });
}

void EditorLook::setCanvasBackgroundBlurRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Background", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasBackgroundBlurRadius = std::clamp(radius, 0.0, 120.0); });
    });
}

}
