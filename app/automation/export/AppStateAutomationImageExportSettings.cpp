#include "app/automation/AppStateAutomation.h"

#include "app/automation/export/AutomationExportSettingsText.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "platform/text/NumberText.h"

#include <cmath>

namespace kestrovane {

namespace {

using AutomationExportSettingsText::matchesIgnoringCase;

constexpr std::int64_t smallestWidth = 2;
constexpr std::int64_t largestWidth = 8192;

std::string scaleList()
{
    return AppStateAutomation::automationImageScaleIDs();
}

// The settings, each checked; a field the request leaves out stays unset.
struct ImageExportSettings {
    std::optional<ExportFormat> format;
    std::optional<ImageExportScalePreset> scale;
    std::optional<std::int64_t> width;
    std::optional<double> quality;
};

ImageExportSettings validatedImageSettings(const AutomationExportSettingsRequest& request, const EditorViewModel& editor)
{
    using State = AppStateAutomation;
    ImageExportSettings settings;
    if (request.format)
        settings.format = State::automationImageExportFormat(*request.format);
    if (request.scale)
        settings.scale = State::automationImageExportScale(*request.scale);
    if (request.width)
        settings.width = State::automationImageExportWidth(*request.width, editor);
    if (request.quality)
        settings.quality = State::automationImageQualityPercent(*request.quality);
    return settings;
}

void applyImageSettings(const ImageExportSettings& settings, EditorViewModel& editor)
{
    if (settings.format)
        editor.exports().exportFormat().set(*settings.format);
    if (settings.quality)
        editor.exports().jpegQuality().set(*settings.quality / 100);
    if (settings.scale) {
        editor.exports().imageExportScalePreset().set(*settings.scale);
        editor.exports().syncImageExportWidthFromPreset();
    }
    if (settings.width) {
        editor.exports().imageExportScalePreset().set(ImageExportScalePreset::custom);
        editor.exports().imageExportWidthPx().set(*settings.width);
    }
}

}

void AppStateAutomation::automationApplyImageExportSettings(const AutomationExportSettingsRequest& request, EditorViewModel& editor)
{
    automationRejectVideoOnlyExportSettings(request);
    if (request.scale && request.width)
        throw AutomationCommandError::editFailed("\"scale\" and \"width\" are the same control: pass \"scale\" for a preset size (" + scaleList()
            + ") or \"width\" for an exact pixel width, not both");
    applyImageSettings(validatedImageSettings(request, editor), editor);
}

void AppStateAutomation::automationRejectVideoOnlyExportSettings(const AutomationExportSettingsRequest& request)
{
    const auto refuse = [](std::string_view key, const std::string& instead) {
        throw AutomationCommandError::editFailed(automationWrongKindExportMessage(key, "screenshot", instead));
    };
    if (request.resolution)
        refuse("resolution", "\"scale\" (" + scaleList() + ") or \"width\" sizes a still export");
    if (request.gifQuality)
        refuse("gifQuality", "\"quality\" is the JPEG quality of a still export");
    if (request.gifLoop)
        refuse("gifLoop", "a still image does not loop");
}

std::string AppStateAutomation::automationImageExportIdentifier(std::string_view value, std::string_view field)
{
    return automationExportIdentifier(value, field);
}

ExportFormat AppStateAutomation::automationImageExportFormat(std::string_view value)
{
    return AutomationExportSettingsText::format(automationImageExportIdentifier(value, "format"),
        { AutomationExportSettingsText::stillFormats, AutomationExportSettingsText::videoFormats,
            "a video format and the open editor holds a screenshot project" });
}

ImageExportScalePreset AppStateAutomation::automationImageExportScale(std::string_view value)
{
    const auto trimmed = automationImageExportIdentifier(value, "scale");
    for (const auto preset : automationImageScalePresets) {
        if (matchesIgnoringCase(trimmed, rawValue(preset)))
            return preset;
    }
    if (matchesIgnoringCase(trimmed, rawValue(ImageExportScalePreset::custom)))
        throw AutomationCommandError::editFailed("\"scale\" custom is set by passing \"width\" instead (presets: " + scaleList() + ")");
    throw AutomationCommandError::editFailed("unknown export scale: " + trimmed + " (expected one of: " + scaleList() + ")");
}

std::int64_t AppStateAutomation::automationImageExportWidth(double value, const EditorViewModel& editor)
{
    if (!std::isfinite(value) || value != std::round(value))
        throw AutomationCommandError::editFailed("\"width\" must be a whole number of pixels: " + NumberText::shortest(value));
    if (value < smallestWidth || value > largestWidth)
        throw AutomationCommandError::editFailed(
            "\"width\" must be from 2 to " + std::to_string(largestWidth) + " pixels: " + NumberText::shortest(value));
    const auto width = static_cast<std::int64_t>(value);
    const auto size = editor.exports().imageExportedPixelSize(width);
    if (!size)
        throw AutomationCommandError::editFailed("\"width\" cannot be validated until the screenshot dimensions are loaded");
    // The editor holds a width within its side and area limits; a width it would have to change is
    // not the width the agent asked for.
    if (std::round(size->width) != value)
        throw AutomationCommandError::editFailed(
            "\"width\" " + std::to_string(width) + " cannot be exported exactly for this image within the 8192px/48MP safety limits");
    return width;
}

double AppStateAutomation::automationImageQualityPercent(double value)
{
    return automationQualityPercent(value, "quality");
}

std::string AppStateAutomation::automationImageScaleIDs()
{
    return AutomationExportSettingsText::joined(automationImageScalePresets, [](ImageExportScalePreset preset) { return std::string(rawValue(preset)); });
}

}
