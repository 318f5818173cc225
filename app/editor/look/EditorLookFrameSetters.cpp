#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "app/model/project/CanvasPaddingPolicy.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

// A frame or an outward border needs a sliver of canvas around it, so full scale is not offered then.
void EditorLook::setCanvasScale(double scale)
{
    if (!std::isfinite(scale))
        return;
    const double stored = std::min(std::clamp(scale, 0.5, 1.0), CanvasPaddingPolicy::maximumCanvasScale(*m_core.project));
    recordLookChange(EditorSnapshotUndoKey::style, "Padding", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.canvasScale = stored; });
        m_hasHandledBackgroundReveal = true;
    });
}

// The flag is set before the step's before-state is taken, so undoing the padding does not invite a
// second automatic padding.
bool EditorLook::revealBackgroundPaddingIfNeeded()
{
    if (m_hasHandledBackgroundReveal)
        return false;
    m_hasHandledBackgroundReveal = true;
    if (m_core.project->look.canvasScale < 0.999)
        return false;
    recordLookChange(EditorSnapshotUndoKey::style, "Padding", [&] {
        m_core.updateProject([](Project& changed) { changed.look.canvasScale = 0.92; });
    });
    return true;
}

// Unlike the background reveal this runs whenever a decoration becomes visible on a full-scale canvas,
// because a shadow or border at the canvas edge would be cut off.
void EditorLook::revealPaddingForDecoration()
{
    bool padded = false;
    m_core.updateProject([&](Project& changed) { padded = changed.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::decoration); });
    if (padded)
        m_hasHandledBackgroundReveal = true;
}

// A shadow switched on with no radius would stay invisible; it gets a soft default, and a drop below
// the content unless the user already chose an offset.
void EditorLook::applyShadowDefaults()
{
    const ProjectLook& look = m_core.project->look;
    if (!look.contentShadowEnabled || !(look.contentShadowOpacity > 0))
        return;
    if (look.contentShadowRadius <= 0) {
        m_core.updateProject([](Project& changed) {
            changed.look.contentShadowRadius = 18;
            if (changed.look.contentShadowOffsetY == 0)
                changed.look.contentShadowOffsetY = 10;
        });
    }
    revealPaddingForDecoration();
}

void EditorLook::setContentShadowEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentShadowEnabled = enabled; });
        if (enabled)
            applyShadowDefaults();
    });
}

void EditorLook::setContentShadowOpacity(double opacity)
{
    if (!std::isfinite(opacity))
        return;
    const double stored = std::clamp(opacity, 0.0, 1.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentShadowOpacity = stored; });
        m_core.updateProject([&](Project& changed) { changed.look.contentShadowEnabled = stored > 0; });
        applyShadowDefaults();
    });
}

void EditorLook::setContentShadowRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentShadowRadius = std::clamp(radius, 0.0, 60.0); });
        revealPaddingForDecoration();
    });
}

void EditorLook::setContentShadowOffsetY(double offset)
{
    if (!std::isfinite(offset))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentShadowOffsetY = std::clamp(offset, -40.0, 40.0); });
        revealPaddingForDecoration();
    });
}

// Rounded corners stay inside the content, so they never need padding.
void EditorLook::setContentCornerRadius(double radius)
{
    if (!std::isfinite(radius))
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentCornerRadius = std::clamp(radius, 0.0, 200.0); });
    });
}

void EditorLook::setContentBorderEnabled(bool enabled)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderEnabled = enabled; });
        revealPaddingForDecoration();
    });
}

void EditorLook::setContentBorderStyle(ContentBorderStyle style)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderStyle = style; });
        revealPaddingForDecoration();
    });
}

void EditorLook::setContentBorderWidth(double width)
{
    const double stored = std::clamp(std::isfinite(width) ? width : m_core.project->look.contentBorderWidth, 1.0, 20.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderWidth = stored; });
        revealPaddingForDecoration();
    });
}

void EditorLook::setContentBorderColor(const RGBAColor& color)
{
    if (!color.isFinite())
        return;
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderColor = color; });
        revealPaddingForDecoration();
    });
}

double EditorLook::contentBorderBlend() const
{
    return m_core.project->look.contentBorderColor.a;
}

void EditorLook::setContentBorderBlend(double blend)
{
    const double stored = std::clamp(std::isfinite(blend) ? blend : contentBorderBlend(), 0.0, 1.0);
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderColor.a = stored; });
        revealPaddingForDecoration();
    });
}

// `none` only switches the border off, so switching it back on restores the border the user had.
void EditorLook::applyBorderPreset(BorderPreset preset)
{
    recordLookChange(EditorSnapshotUndoKey::style, "Frame", [&] {
        m_borderPreset.set(preset);
        m_core.updateProject([&](Project& changed) { changed.look.contentBorderEnabled = preset != BorderPreset::none; });
        if (const auto border = BorderPresets::border(preset)) {
            m_core.updateProject([&](Project& changed) { changed.look.contentBorderStyle = border->style; });
            m_core.updateProject([&](Project& changed) { changed.look.contentBorderColor = border->color; });
            m_core.updateProject([&](Project& changed) { changed.look.contentBorderWidth = border->width; });
        }
        revealPaddingForDecoration();
    });
}

}
