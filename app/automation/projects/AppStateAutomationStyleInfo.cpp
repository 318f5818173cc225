#include "app/automation/AppStateAutomation.h"

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/look/CanvasBackground.h"

namespace kestrovane {

namespace {

template<typename Colors>
std::vector<std::string> hexStrings(const Colors& colors)
{
    std::vector<std::string> texts;
    texts.reserve(std::size(colors));
    for (const RGBAColor& color : colors)
        texts.push_back(AppStateAutomation::automationHexString(color));
    return texts;
}

}

AutomationProjectInfo::StyleInfo::BackgroundInfo AppStateAutomation::automationBackgroundInfo(const Project& project)
{
    const ProjectLook& look = project.look;
    AutomationProjectInfo::StyleInfo::BackgroundInfo background;
    background.mode = std::string(rawValue(look.canvasBackgroundMode));
    switch (look.canvasBackgroundMode) {
    case CanvasBackgroundMode::preset:
        if (look.canvasCustomBackgroundURL)
            background.customImagePath = look.canvasCustomBackgroundURL->path();
        else
            background.imagePreset = std::string(rawValue(look.canvasBackgroundPreset));
        break;
    case CanvasBackgroundMode::image:
        background.blurRadius = look.canvasBackgroundBlurRadius;
        break;
    case CanvasBackgroundMode::gradient:
        background.gradientColors = hexStrings(look.canvasGradientColors ? *look.canvasGradientColors : canvasGradientPresetColors(look.canvasGradientPreset));
        background.gradientAngle = look.canvasGradientAngle;
        break;
    case CanvasBackgroundMode::solid:
        background.color = automationHexString(look.canvasBackground);
        break;
    case CanvasBackgroundMode::meshGradient:
        if (look.canvasMeshGradient)
            background.meshColors = hexStrings(look.canvasMeshGradient->representativeGradientColors());
        break;
    }
    return background;
}

AutomationProjectInfo::StyleInfo AppStateAutomation::automationStyleInfo(const EditorViewModel& editor)
{
    const Project& project = *editor.project;
    const ProjectLook& look = project.look;
    AutomationProjectInfo::StyleInfo style;
    style.background = automationBackgroundInfo(project);
    style.border = std::string(rawValue(*editor.look().borderPreset()));
    if (auto preset = editor.look().matchingBuiltInPolishPreset())
        style.polishPreset = std::string(rawValue(*preset));
    style.canvasScale = look.canvasScale;
    style.padding = 1 - look.canvasScale;
    style.shadowEnabled = look.contentShadowEnabled;
    style.shadowOpacity = look.contentShadowOpacity;
    style.shadowRadius = look.contentShadowRadius;
    style.shadowOffsetY = look.contentShadowOffsetY;
    style.cornerRadius = look.contentCornerRadius;
    return style;
}

}
