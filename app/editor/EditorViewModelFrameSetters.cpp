#include "app/editor/EditorViewModel.h"

#include "app/model/project/CanvasPaddingPolicy.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

// A frame or an outward border needs a sliver of canvas around it, so full scale is not offered then.
void EditorViewModel::setCanvasScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    const double stored = std::min(std::clamp(scale, 0.5, 1.0), CanvasPaddingPolicy::maximumCanvasScale(*project));
    recordLookChange(EditorSnapshotUndoKey::style, "Padding", [&] {
        updateProject([&](Project& changed) { changed.look.canvasScale = stored; });
        hasHandledBackgroundReveal = true;
    });
}

// The flag is set before the step's before-state is taken, so undoing the padding does not invite a
// second automatic padding.
bool EditorViewModel::revealBackgroundPaddingIfNeeded()
{
    if (hasHandledBackgroundReveal)
        return false;
    hasHandledBackgroundReveal = true;
    if (project->look.canvasScale < 0.999)
        return false;
    recordLookChange(EditorSnapshotUndoKey::style, "Padding", [&] {
        updateProject([](Project& changed) { changed.look.canvasScale = 0.92; });
    });
    return true;
}

// Unlike the background reveal this runs whenever a decoration becomes visible on a full-scale canvas,
// because a shadow or border at the canvas edge would be cut off.
void EditorViewModel::revealPaddingForDecoration()
{
    bool padded = false;
    updateProject([&](Project& changed) { padded = changed.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::decoration); });
    if (padded)
        hasHandledBackgroundReveal = true;
}

// A shadow switched on with no radius would stay invisible; it gets a soft default, and a drop below
// the content unless the user already chose an offset.
void EditorViewModel::applyShadowDefaults()
{
    const ProjectLook& look = project->look;
    if (!look.contentShadowEnabled || !(look.contentShadowOpacity > 0))
        return;
    if (look.contentShadowRadius <= 0) {
        updateProject([](Project& changed) {
            changed.look.contentShadowRadius = 18;
            if (changed.look.contentShadowOffsetY == 0)
                changed.look.contentShadowOffsetY = 10;
        });
    }
    revealPaddingForDecoration();
}

void EditorViewModel::setContentShadowEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentShadowEnabled = enabled; });
        if (enabled)
            applyShadowDefaults();
    });
}

void EditorViewModel::setContentShadowOpacity(double opacity)
{
    if (!std::isfinite(opacity))
        return;
    const double stored = std::clamp(opacity, 0.0, 1.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentShadowOpacity = stored; });
        updateProject([&](Project& changed) { changed.look.contentShadowEnabled = stored > 0; });
        applyShadowDefaults();
    });
}

void EditorViewModel::setContentShadowRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentShadowRadius = std::clamp(radius, 0.0, 60.0); });
        revealPaddingForDecoration();
    });
}

void EditorViewModel::setContentShadowOffsetY(double offset)
{
    if (!std::isfinite(offset))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentShadowOffsetY = std::clamp(offset, -40.0, 40.0); });
        revealPaddingForDecoration();
    });
}

// Rounded corners stay inside the content, so they never need padding.
void EditorViewModel::setContentCornerRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentCornerRadius = std::clamp(radius, 0.0, 200.0); });
    });
}

void EditorViewModel::setContentBorderEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentBorderEnabled = enabled; });
        revealPaddingForDecoration();
    });
}

void EditorViewModel::setContentBorderStyle(ContentBorderStyle style)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentBorderStyle = style; });
        revealPaddingForDecoration();
    });
}

void EditorViewModel::setContentBorderWidth(double width)
{
    const double stored = std::clamp(std::isfinite(width) ? width : project->look.contentBorderWidth, 1.0, 20.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentBorderWidth = stored; });
        revealPaddingForDecoration();
    });
}

void EditorViewModel::setContentBorderColor(const RGBAColor& color)
{
    if (!color.isFinite())
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentBorderColor = color; });
        revealPaddingForDecoration();
    });
}

double EditorViewModel::contentBorderBlend() const
{
    return project->look.contentBorderColor.a;
}

void EditorViewModel::setContentBorderBlend(double blend)
{
    const double stored = std::clamp(std::isfinite(blend) ? blend : contentBorderBlend(), 0.0, 1.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        updateProject([&](Project& changed) { changed.look.contentBorderColor.a = stored; });
        revealPaddingForDecoration();
    });
}

// `none` only switches the border off, so switching it back on restores the border the user had.
void EditorViewModel::applyBorderPreset(BorderPreset preset)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        borderPreset.set(preset);
        updateProject([&](Project& changed) { changed.look.contentBorderEnabled = preset != BorderPreset::none; });
        if (const auto border = BorderPresets::border(preset)) {
            updateProject([&](Project& changed) { changed.look.contentBorderStyle = border->style; });
            updateProject([&](Project& changed) { changed.look.contentBorderColor = border->color; });
            updateProject([&](Project& changed) { changed.look.contentBorderWidth = border->width; });
        }
        revealPaddingForDecoration();
    });
}

}
