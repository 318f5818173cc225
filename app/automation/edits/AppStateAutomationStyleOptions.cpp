#include "app/automation/AppStateAutomation.h"

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/UserStylePreset.h"
#include "platform/json/EnumRawValues.h"

namespace kestrovane {

namespace {

using StylePreset = AutomationStyleOptions::StylePreset;

StylePreset savedStylePreset(const UserStylePreset& saved)
{
    const ProjectLook& look = saved.snapshot.look;
    StylePreset::Settings settings;
    settings.background = AppStateAutomation::automationStyleBackground(saved.snapshot);
    settings.border = AppStateAutomation::automationBorderPresetID(look.contentBorderEnabled, look.contentBorderWidth, look.contentBorderColor);
    settings.padding = 1 - look.canvasScale;
    settings.shadow = { look.contentShadowEnabled, look.contentShadowOpacity, look.contentShadowRadius, look.contentShadowOffsetY };
    settings.cornerRadius = look.contentCornerRadius;
    return { saved.id.string(), saved.name, std::string(rawValue(saved.snapshot.exportPreset)), settings };
}

}

AutomationStyleOptions AppStateAutomation::automationStyleOptions(const std::vector<UserStylePreset>& savedPresets, EditorViewModel* editor)
{
    AutomationStyleOptions options;
    for (const auto& entry : EnumRawValues<CanvasPolishPreset>::cases)
        options.builtInStylePresets.push_back({ std::string(entry.rawValue), displayName(entry.value), std::nullopt, std::nullopt });
    options.savedStylePresets.reserve(savedPresets.size());
    for (const auto& saved : savedPresets)
        options.savedStylePresets.push_back(savedStylePreset(saved));
    for (const auto& entry : EnumRawValues<BorderPreset>::cases)
        options.borderPresets.emplace_back(entry.rawValue);
    if (editor) {
        options.recommendedMeshCount = static_cast<std::int64_t>(editor->look().recommendedMeshGradients()->size());
        options.recommendedGradientCount = static_cast<std::int64_t>(editor->look().recommendedGradients()->size());
    }
    return options;
}

AutomationStyleOptions::StylePreset::Settings::Background AppStateAutomation::automationStyleBackground(const StylePresetSnapshot& snapshot)
{
    const ProjectLook& look = snapshot.look;
    switch (look.canvasBackgroundMode) {
    case CanvasBackgroundMode::image:
        return { "image", std::nullopt };
    case CanvasBackgroundMode::gradient:
        if (look.canvasGradientColors)
            return { "gradient", std::nullopt };
        return { "gradient", std::string(rawValue(look.canvasGradientPreset)) };
    case CanvasBackgroundMode::solid:
        return { "color", automationHexString(look.canvasBackground) };
    case CanvasBackgroundMode::meshGradient:
        return { "mesh", std::nullopt };
    case CanvasBackgroundMode::preset:
        if (look.canvasCustomBackgroundURL)
            return { "preset", std::nullopt };
        return { "preset", std::string(rawValue(look.canvasBackgroundPreset)) };
    }
    return { "color", automationHexString(look.canvasBackground) };
}

std::string AppStateAutomation::automationBorderPresetID(bool enabled, double width, const RGBAColor& color)
{
    // The editor's own reading of a border, so that a saved style names the preset the inspector shows.
    ProjectLook look;
    look.contentBorderEnabled = enabled;
    look.contentBorderWidth = width;
    look.contentBorderColor = color;
    return std::string(rawValue(BorderPresets::matching(look)));
}

}
