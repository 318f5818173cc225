#include "app/editor/look/EditorLook.h"

#include "app/editor/core/EditorCore.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr RGBAColor fallbackPolishBaseColor { 0.4, 0.45, 0.62, 1.0 };

// The recipe's background into the look. A blur's fallback colours only stand in for its picture in a
// thumbnail; the project does not keep them.
void writeBackground(const CanvasPolishBackgroundValue& background, ProjectLook& look)
{
    std::visit(
        [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, CanvasPolishBackground::Blur>) {
                look.canvasBackgroundMode = CanvasBackgroundMode::image;
                look.canvasBackgroundBlurRadius = std::clamp(value.radius, 0.0, 120.0);
            } else if constexpr (std::is_same_v<Value, CanvasPolishBackground::Solid>) {
                look.canvasBackgroundMode = CanvasBackgroundMode::solid;
                look.canvasBackground = value.color;
            } else if constexpr (std::is_same_v<Value, CanvasPolishBackground::Gradient>) {
                look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
                look.canvasGradientColors = value.colors;
                look.canvasGradientAngle = value.angle;
            } else {
                look.canvasBackgroundMode = CanvasBackgroundMode::preset;
                look.canvasBackgroundPreset = value.preset;
                look.unknownRawValues.erase("canvasBackgroundPreset");
            }
        },
        background);
}

}

RGBAColor EditorLook::polishBaseColor() const
{
    if (!m_recommendedBackgrounds->empty())
        return m_recommendedBackgrounds->front();
    if (!m_recommendedGradients->empty() && !m_recommendedGradients->front().empty())
        return m_recommendedGradients->front().front();
    return fallbackPolishBaseColor;
}

// A window screenshot's own transparent surroundings stay see-through in the original look.
CanvasPolishBackgroundValue EditorLook::originalPolishBackground() const
{
    if (m_core.project->mediaKind == MediaKind::screenshot && m_core.project->isWindowCapture)
        return CanvasPolishBackground::Solid { RGBAColor { 0, 0, 0, 0 } };
    return CanvasPolishBackground::Preset { CanvasBackgroundPreset::shadow6 };
}

// The tinted looks follow the hue of the picture's suggested colour.
PolishRecipe EditorLook::polishRecipe(CanvasPolishPreset preset) const
{
    const RGBAColor base = polishBaseColor();
    const double hue = base.hsb().hue;
    const auto tint = [&](double hueShift, double saturation, double brightness) {
        return RGBAColor::fromHSB({ hue + hueShift, saturation, brightness }, base.a);
    };
    using namespace CanvasPolishBackground;
    switch (preset) {
    case CanvasPolishPreset::original:
        return { 1.0, originalPolishBackground(), BorderPreset::none, 0, { 0, 0, 0 } };
    case CanvasPolishPreset::clean:
        return { 0.86, Blur { 48, { tint(0, 0.24, 0.64), tint(0, 0.30, 0.24) } }, BorderPreset::fine, 12, { 0.30, 22, 10 } };
    case CanvasPolishPreset::soft:
        return { 0.80, Gradient { { tint(0.035, 0.34, 0.90), tint(0.075, 0.46, 0.54) }, 135 }, BorderPreset::none, 18,
            { 0.24, 28, 12 } };
    case CanvasPolishPreset::focus:
        return { 0.84, Gradient { { tint(0, 0.52, 0.20), tint(0, 0.44, 0.07) }, 180 }, BorderPreset::bold, 8, { 0.52, 34, 16 } };
    case CanvasPolishPreset::docs:
        return { 0.91, Gradient { { tint(0, 0.10, 0.28), tint(0, 0.08, 0.18) }, 120 }, BorderPreset::fine, 6, { 0.16, 12, 5 } };
    case CanvasPolishPreset::launch:
        break;
    }
    return { 0.78, Preset { CanvasBackgroundPreset::gloss0 }, BorderPreset::fine, 18, { 0.45, 32, 16 } };
}

// Unlike the border preset setter this also resets the style of a switched-off border to an outline.
void EditorLook::applyBorderValues(BorderPreset preset, ProjectLook& look)
{
    look.contentBorderEnabled = preset != BorderPreset::none;
    look.contentBorderStyle = ContentBorderStyle::outline;
    if (const auto border = BorderPresets::border(preset)) {
        look.contentBorderColor = border->color;
        look.contentBorderWidth = border->width;
    }
}

// A look removes any device frame (its fit, orientation and tilt stay for the next frame). Strings a
// newer version stored are dropped only for the settings written here; the others still hold the case
// that stood in for them and are written back with it.
ProjectLook EditorLook::polishedLook(const PolishRecipe& recipe, ProjectLook look, bool isWindowCapture)
{
    look.canvasScale = std::clamp(recipe.canvasScale, 0.5, 1.0);
    look.canvasCustomBackgroundURL.reset();
    writeBackground(recipe.background, look);
    look.deviceFrameStyle = DeviceFrameStyle::none;
    look.deviceFrameColorway = DeviceFrameColorway::standard;
    look.deviceFrameContentOffsetX = 0;
    look.deviceFrameContentOffsetY = 0;
    applyBorderValues(recipe.border, look);
    if (!isWindowCapture)
        look.contentCornerRadius = std::clamp(recipe.cornerRadius, 0.0, 200.0);
    look.contentShadowOpacity = std::clamp(recipe.shadow.opacity, 0.0, 1.0);
    look.contentShadowEnabled = look.contentShadowOpacity > 0;
    look.contentShadowRadius = std::clamp(recipe.shadow.radius, 0.0, 60.0);
    look.contentShadowOffsetY = std::clamp(recipe.shadow.offsetY, -40.0, 40.0);
    for (const char* written : { "canvasBackgroundMode", "contentBorderStyle", "deviceFrameStyle", "deviceFrameColorway" })
        look.unknownRawValues.erase(written);
    return look;
}

void EditorLook::applyPolishRecipe(const PolishRecipe& recipe, Project& project)
{
    project.look = polishedLook(recipe, project.look, project.isWindowCapture);
}

// The recipe's own canvas scale stands: no automatic padding follows.
void EditorLook::applyPolishRecipe(const PolishRecipe& recipe)
{
    m_hasHandledBackgroundReveal = true;
    m_cachedCustomBackgroundImage.reset();
    m_borderPreset.set(recipe.border);
    m_core.updateProject([&](Project& changed) { applyPolishRecipe(recipe, changed); });
    m_core.stampUpdatedAt();
    m_host.invalidatePreviewRender();
}

PolishSnapshot EditorLook::polishSnapshot() const
{
    return { m_core.project->look, *m_borderPreset, m_hasHandledBackgroundReveal };
}

void EditorLook::applyPolishSnapshot(const PolishSnapshot& snapshot)
{
    restoreLookState(snapshot.look, snapshot.borderPreset, snapshot.hasHandledBackgroundReveal);
}

// A pending coalesced look edit is filed first, as a step of its own below this one. The writes happen
// even when they change nothing; only then is no step recorded.
void EditorLook::applyPolishPreset(CanvasPolishPreset preset)
{
    m_core.flushPendingEditorSnapshotUndosClosingGroup();
    const PolishSnapshot before = polishSnapshot();
    applyPolishRecipe(polishRecipe(preset));
    const PolishSnapshot after = polishSnapshot();
    if (before == after)
        return;
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Polish"), [this, before] { applyPolishSnapshot(before); },
        [this, after] { applyPolishSnapshot(after); });
}

// Compared with what applying each look now would give, so the picture's colours and a window
// capture's own corner radius count. The list of used pictures, the tilt and stored unknown strings are
// left out of the comparison.
std::optional<CanvasPolishPreset> EditorLook::matchingBuiltInPolishPreset() const
{
    const auto comparable = [](ProjectLook look) {
        look.canvasCustomBackgroundURLs.clear();
        look.deviceFrameTilt = DeviceFrameTilt::none;
        look.unknownRawValues.clear();
        return look;
    };
    const ProjectLook current = comparable(m_core.project->look);
    for (const auto preset : allCases<CanvasPolishPreset>()) {
        if (comparable(polishedLook(polishRecipe(preset), m_core.project->look, m_core.project->isWindowCapture)) == current)
            return preset;
    }
    return std::nullopt;
}

// Restoring a look at full scale with a frame or outward border makes room for it, and then the one
// automatic reveal counts as done.
void EditorLook::restoreLookState(const ProjectLook& look, BorderPreset preset, bool handledBackgroundReveal)
{
    m_core.updateProject([&](Project& changed) { changed.look = look; });
    bool paddingChanged = false;
    m_core.updateProject([&](Project& changed) { paddingChanged = changed.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::frame); });
    m_borderPreset.set(preset);
    m_hasHandledBackgroundReveal = paddingChanged || handledBackgroundReveal;
    m_cachedCustomBackgroundImage = customBackgroundImage(look);
    m_core.stampUpdatedAt();
    m_host.invalidatePreviewRender();
}

}
