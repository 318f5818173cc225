#include "app/automation/AppStateAutomation.h"

#include "app/automation/export/AutomationExportSettingsText.h"
#include "app/editor/export/automation/AutomationExportError.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"

#include <cmath>

namespace kestrovane {

namespace {

using AutomationExportSettingsText::joined;
using AutomationExportSettingsText::matchesIgnoringCase;
using AutomationExportSettingsText::stillFormats;
using AutomationExportSettingsText::videoFormats;

std::string quoted(std::string_view key)
{
    return "\"" + std::string(key) + "\"";
}

// The settings, each checked; a field the request leaves out stays unset.
struct VideoExportSettings {
    std::optional<ExportFormat> format;
    std::optional<ExportResolution> resolution;
    std::optional<double> quality;
    std::optional<double> gifQuality;
    std::optional<GIFLoopMode> gifLoop;
};

VideoExportSettings validatedVideoSettings(const AutomationExportSettingsRequest& request)
{
    using State = AppStateAutomation;
    VideoExportSettings settings;
    if (request.format)
        settings.format = State::automationExportFormat(*request.format);
    if (request.resolution)
        settings.resolution = State::automationExportResolution(*request.resolution);
    if (request.quality)
        settings.quality = State::automationQualityPercent(*request.quality, "quality");
    if (request.gifQuality)
        settings.gifQuality = State::automationQualityPercent(*request.gifQuality, "gifQuality");
    if (request.gifLoop)
        settings.gifLoop = State::automationGIFLoopMode(*request.gifLoop);
    return settings;
}

void applyVideoSettings(const VideoExportSettings& settings, EditorViewModel& editor)
{
    if (settings.format)
        editor.exports().exportFormat().set(*settings.format);
    if (settings.resolution)
        editor.exports().exportResolution().set(*settings.resolution);
    if (settings.quality)
        editor.exports().exportVideoQualityPercent().set(*settings.quality);
    if (settings.gifQuality)
        editor.exports().exportGifQualityPercent().set(*settings.gifQuality);
    if (settings.gifLoop)
        editor.exports().gifLoopMode().set(*settings.gifLoop);
}

}

void AppStateAutomation::automationSetExportSettings(const AutomationExportSettingsRequest& request,
    AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    using Result = AutomationHandlerResult<AutomationProjectInfo>;
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationEditorViewModel([weakState, request, completion](AutomationHandlerResult<EditorViewModel*> lookup) {
        try {
            auto* editor = lookup.take();
            auto state = weakState.lock();
            if (!editor || !state)
                throw AutomationCommandError::noEditor();
            // A running export reads the settings it started with; nothing of the request matters then.
            if (editor->exports().isExportBusy())
                throw AutomationExportError::alreadyExporting();
            if (!request.hasSettings())
                throw AutomationCommandError::editFailed("edit.export needs at least one of \"format\", \"resolution\", \"quality\", \"gifQuality\", "
                                                         "\"gifLoop\" (video projects) or \"format\", \"scale\", \"width\", \"quality\" "
                                                         "(screenshot projects)");
            automationApplyExportSettings(request, *editor);
            completion(Result::success(state->automationProjectInfo(*editor)));
        } catch (...) {
            completion(Result::failure(std::current_exception()));
        }
    });
}

void AppStateAutomation::automationApplyExportSettings(const AutomationExportSettingsRequest& request, EditorViewModel& editor)
{
    const auto open = rawValue(editor.project->mediaKind);
    if (request.mediaKind && *request.mediaKind != open)
        throw AutomationCommandError::editFailed(
            "export settings target a " + *request.mediaKind + " project, but the open editor holds a " + std::string(open) + " project");
    if (editor.project->mediaKind == MediaKind::screenshot)
        return automationApplyImageExportSettings(request, editor);
    automationRejectImageOnlyExportSettings(request);
    applyVideoSettings(validatedVideoSettings(request), editor);
}

std::string AppStateAutomation::automationExportIdentifier(std::string_view value, std::string_view field)
{
    const auto trimmed = trimmedWhitespaceAndNewlines(value);
    if (trimmed.empty())
        throw AutomationCommandError::editFailed(quoted(field) + " must not be empty");
    return std::string(trimmed);
}

ExportFormat AppStateAutomation::automationExportFormat(std::string_view value)
{
    return AutomationExportSettingsText::format(automationExportIdentifier(value, "format"),
        { videoFormats, stillFormats, "a still-image format and the open editor holds a video project" });
}

ExportResolution AppStateAutomation::automationExportResolution(std::string_view value)
{
    const auto trimmed = automationExportIdentifier(value, "resolution");
    for (const auto& entry : automationResolutionLabels) {
        if (matchesIgnoringCase(trimmed, rawValue(entry.value)) || matchesIgnoringCase(trimmed, entry.rawValue))
            return entry.value;
    }
    const auto expected = joined(automationResolutionLabels,
        [](const RawValueCase<ExportResolution>& entry) { return std::string(rawValue(entry.value)) + " (" + std::string(entry.rawValue) + ")"; });
    throw AutomationCommandError::editFailed("unknown export resolution: " + trimmed + " (expected one of: " + expected + ")");
}

double AppStateAutomation::automationQualityPercent(double value, std::string_view field)
{
    if (!std::isfinite(value))
        throw AutomationCommandError::editFailed(quoted(field) + " is not a finite number: " + NumberText::shortest(value));
    if (value < 0 || value > 100)
        throw AutomationCommandError::editFailed(quoted(field) + " must be a percentage from 0 to 100: " + NumberText::shortest(value));
    return value;
}

GIFLoopMode AppStateAutomation::automationGIFLoopMode(std::string_view value)
{
    const auto trimmed = automationExportIdentifier(value, "gifLoop");
    for (const auto& entry : EnumRawValues<GIFLoopMode>::cases) {
        if (matchesIgnoringCase(trimmed, entry.rawValue))
            return entry.value;
    }
    const auto expected = joined(EnumRawValues<GIFLoopMode>::cases, [](const RawValueCase<GIFLoopMode>& entry) { return std::string(entry.rawValue); });
    throw AutomationCommandError::editFailed("unknown GIF loop mode: " + trimmed + " (expected one of: " + expected + ")");
}

void AppStateAutomation::automationRejectImageOnlyExportSettings(const AutomationExportSettingsRequest& request)
{
    const char* key = request.scale ? "scale" : request.width ? "width" : nullptr;
    if (key)
        throw AutomationCommandError::editFailed(automationWrongKindExportMessage(key, "video", "\"resolution\" sizes a video export"));
}

std::string AppStateAutomation::automationWrongKindExportMessage(std::string_view key, std::string_view open, std::string_view instead)
{
    return quoted(key) + " does not apply to a " + std::string(open) + " project: " + std::string(instead);
}

}
