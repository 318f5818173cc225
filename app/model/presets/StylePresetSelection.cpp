#include "app/model/presets/StylePresetSelection.h"

#include "app/model/coding/HashCombine.h"
#include "app/model/project/Project.h"

#include <cmath>

namespace kestrovane {

namespace {

bool hasStartingBackground(const Project& project)
{
    if (project.look.canvasCustomBackgroundURL)
        return false;
    switch (project.look.canvasBackgroundMode) {
    case CanvasBackgroundMode::preset:
        return project.look.canvasBackgroundPreset == CanvasBackgroundPreset::shadow6;
    case CanvasBackgroundMode::solid: {
        bool windowScreenshot = project.mediaKind == MediaKind::screenshot && project.isWindowCapture;
        RGBAColor starting { 0, 0, 0, windowScreenshot ? 0.0 : 1.0 };
        return project.look.canvasBackground == starting;
    }
    default:
        return false;
    }
}

}

std::optional<StylePresetSelection> StylePresetSelection::initial(const Project& project)
{
    const ProjectLook& look = project.look;
    bool untouched = std::fabs(look.canvasScale - 1) < 0.0001 && hasStartingBackground(project) && !look.contentShadowEnabled
        && look.contentShadowOpacity == 0 && look.contentShadowRadius == 0 && look.contentShadowOffsetY == 0
        && !look.contentBorderEnabled && look.contentCornerRadius == 0 && look.deviceFrameStyle == DeviceFrameStyle::none;
    if (!untouched)
        return std::nullopt;
    return builtIn(CanvasPolishPreset::original);
}

std::size_t hashValue(const StylePresetSelection& selection)
{
    std::size_t seed = 0;
    hashCombine(seed, selection.value.index());
    if (const auto* builtIn = std::get_if<StylePresetSelection::BuiltIn>(&selection.value))
        hashCombine(seed, rawValue(builtIn->preset));
    else
        hashCombine(seed, std::get<StylePresetSelection::Saved>(selection.value).id.string());
    return seed;
}

}
