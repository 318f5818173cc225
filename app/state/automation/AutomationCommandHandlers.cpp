#include "app/state/automation/AutomationCommandHandlers.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalarProperties.h"
#include "platform/text/UnicodeScalars.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace kestrovane {

namespace {

constexpr std::size_t captionTextScalarLimit = 512;

template<typename Value>
void refuse(std::string_view operation, const AutomationHandlerCompletion<Value>& completion)
{
    completion(AutomationHandlerResult<Value>::failure(std::make_exception_ptr(AutomationCommandHandlers::notAvailable(operation))));
}

}

AutomationCaptionExportUnknown::AutomationCaptionExportUnknown(Uuid projectID, std::string path)
    : Error("automationCaptionExport.outcomeUnknown", "The subtitle write outcome could not be confirmed.")
    , m_projectID(projectID)
    , m_path(std::move(path))
{
}

AutomationCommandError AutomationCommandHandlers::notAvailable(std::string_view operation)
{
    return AutomationCommandError::editFailed(std::string(operation) + " is not available in this build");
}

void AutomationCommandHandlers::automationValidateCaptionText(std::string_view text)
{
    const auto scalars = UnicodeScalars::count(text);
    if (trimmedWhitespaceAndNewlines(text).empty() || !scalars || *scalars > captionTextScalarLimit || anyScalar(text, isControlScalar))
        throw AutomationCommandError::editFailed("caption text must be nonblank, at most 512 Unicode scalars, and contain no control characters");
}

AutomationRecordingStatus AutomationCommandHandlers::automationRecordingStatus()
{
    throw notAvailable("automationRecordingStatus");
}

AutomationStatusDetails AutomationCommandHandlers::automationStatusDetails()
{
    throw notAvailable("automationStatusDetails");
}

AutomationCommandHandlers::StatusWithDetails AutomationCommandHandlers::automationStatusWithDetails()
{
    auto status = automationRecordingStatus();
    return { std::move(status), automationStatusDetails() };
}

void AutomationCommandHandlers::automationDisplayTargets(AutomationHandlerCompletion<std::vector<AutomationRecordingTargets::DisplayTarget>> completion)
{
    refuse<std::vector<AutomationRecordingTargets::DisplayTarget>>("automationDisplayTargets", completion);
}

void AutomationCommandHandlers::automationWindowTargets(const AutomationTargetFilter&,
    AutomationHandlerCompletion<AutomationRecordingTargets::WindowListing> completion)
{
    refuse<AutomationRecordingTargets::WindowListing>("automationWindowTargets", completion);
}

void AutomationCommandHandlers::automationStartDisplayRecording(std::uint32_t, std::optional<bool>,
    AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    refuse<AutomationRecordingStatus>("automationStartDisplayRecording", completion);
}

void AutomationCommandHandlers::automationStartAreaRecording(const Rect&, std::optional<bool>, AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    refuse<AutomationRecordingStatus>("automationStartAreaRecording", completion);
}

void AutomationCommandHandlers::automationSetPaused(bool, AutomationHandlerCompletion<AutomationDone> completion)
{
    refuse<AutomationDone>("automationSetPaused", completion);
}

void AutomationCommandHandlers::automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult> completion)
{
    refuse<AutomationRecordingStopResult>("automationStopRecording", completion);
}

AutomationRecordingMarkerResult AutomationCommandHandlers::automationMarkRecording(const std::optional<std::string>&, Iso8601::Instant)
{
    throw notAvailable("automationMarkRecording");
}

void AutomationCommandHandlers::automationStartWindowRecording(std::uint32_t, const std::optional<WindowCaptureCrop>&, std::optional<bool>,
    AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    refuse<AutomationRecordingStatus>("automationStartWindowRecording", completion);
}

std::vector<nlohmann::json> AutomationCommandHandlers::automationCapturedWindowList(std::uint32_t)
{
    throw notAvailable("automationCapturedWindowList");
}

std::vector<nlohmann::json> AutomationCommandHandlers::automationOnScreenWindowList()
{
    throw notAvailable("automationOnScreenWindowList");
}

std::optional<Rect> AutomationCommandHandlers::automationWindowSourceRect()
{
    throw notAvailable("automationWindowSourceRect");
}

void AutomationCommandHandlers::automationOpenFile(const std::string&, AutomationHandlerCompletion<AutomationOpenedFile> completion)
{
    refuse<AutomationOpenedFile>("automationOpenFile", completion);
}

void AutomationCommandHandlers::automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion)
{
    refuse<EditorViewModel*>("automationEditorViewModel", completion);
}

void AutomationCommandHandlers::automationEditableViewModel(AutomationHandlerCompletion<EditorViewModel*> completion)
{
    refuse<EditorViewModel*>("automationEditableViewModel", completion);
}

AutomationProjectInfo AutomationCommandHandlers::automationProjectInfo(EditorViewModel&)
{
    throw notAvailable("automationProjectInfo");
}

std::optional<std::string> AutomationCommandHandlers::automationProjectPreconditionFailure(const std::optional<std::string>&, bool)
{
    throw notAvailable("automationProjectPreconditionFailure");
}

void AutomationCommandHandlers::automationSaveProject(const std::optional<std::string>&, AutomationHandlerCompletion<AutomationSavedProject> completion)
{
    refuse<AutomationSavedProject>("automationSaveProject", completion);
}

AutomationProjectCloseResult AutomationCommandHandlers::automationCloseProject(const Uuid&, bool)
{
    throw notAvailable("automationCloseProject");
}

void AutomationCommandHandlers::automationRenderedPreview(std::optional<double>, std::optional<double>,
    AutomationHandlerCompletion<AutomationPreviewResult> completion)
{
    refuse<AutomationPreviewResult>("automationRenderedPreview", completion);
}

void AutomationCommandHandlers::automationCaptureScreenshot(const AutomationScreenshotTarget&, SharedRecoveryProcessLease*,
    AutomationHandlerCompletion<AutomationScreenshotCaptureResult> completion)
{
    refuse<AutomationScreenshotCaptureResult>("automationCaptureScreenshot", completion);
}

void AutomationCommandHandlers::automationRecognizedText(AutomationHandlerCompletion<AutomationRecognizedTextResult> completion)
{
    refuse<AutomationRecognizedTextResult>("automationRecognizedText", completion);
}

void AutomationCommandHandlers::automationAddAnnotation(const AutomationAnnotationRequest&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationAddAnnotation", completion);
}

void AutomationCommandHandlers::automationRemoveAnnotation(const std::string&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationRemoveAnnotation", completion);
}

void AutomationCommandHandlers::automationAddMosaicRegion(const AutomationRectInfo&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationAddMosaicRegion", completion);
}

void AutomationCommandHandlers::automationRemoveMosaicRegion(double, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationRemoveMosaicRegion", completion);
}

AutomationRectInfo AutomationCommandHandlers::automationCocoaRect(const AutomationRectInfo&)
{
    throw notAvailable("automationCocoaRect");
}

void AutomationCommandHandlers::automationSetExportSettings(const AutomationExportSettingsRequest&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetExportSettings", completion);
}

AutomationExportJobClaimResult AutomationCommandHandlers::automationClaimExportJob(const Uuid&, const Uuid&, const std::optional<std::string>&)
{
    throw notAvailable("automationClaimExportJob");
}

void AutomationCommandHandlers::automationStartClaimedExport(const std::string&, const AutomationExportSettingsRequest&, const Uuid&, const Uuid&, SharedRecoveryProcessLease&, AutomationHandlerCompletion<AutomationExportJobIdentity> completion)
{
    refuse<AutomationExportJobIdentity>("automationStartClaimedExport", completion);
}

std::optional<std::string> AutomationCommandHandlers::automationRequestedExportOutputPath(const Uuid&, const Uuid&)
{
    throw notAvailable("automationRequestedExportOutputPath");
}

void AutomationCommandHandlers::automationRecordExportStartFailure(const Uuid&, const Uuid&, const std::string&)
{
    throw notAvailable("automationRecordExportStartFailure");
}

std::optional<AutomationExportStatus> AutomationCommandHandlers::automationExportStatus(const Uuid&, const Uuid&)
{
    throw notAvailable("automationExportStatus");
}

std::optional<bool> AutomationCommandHandlers::automationCancelExport(const Uuid&, const Uuid&)
{
    throw notAvailable("automationCancelExport");
}

void AutomationCommandHandlers::automationSetAspect(const std::optional<std::string>&, const std::optional<std::string>&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetAspect", completion);
}

AutomationProjectInfo AutomationCommandHandlers::automationSetCrop(const AutomationCropRequest&, EditorViewModel&)
{
    throw notAvailable("automationSetCrop");
}

void AutomationCommandHandlers::automationAwaitSourceAspectRatio(EditorViewModel&, int, double, AutomationHandlerCompletion<AutomationDone> completion)
{
    refuse<AutomationDone>("automationAwaitSourceAspectRatio", completion);
}

AutomationHistoryResult AutomationCommandHandlers::automationHistory(AutomationHistoryAction, int, EditorViewModel&)
{
    throw notAvailable("automationHistory");
}

AutomationProjectInfo AutomationCommandHandlers::automationSetKeystrokes(const AutomationKeystrokeRequest&, EditorViewModel&)
{
    throw notAvailable("automationSetKeystrokes");
}

AutomationProjectInfo AutomationCommandHandlers::automationSetCursor(const AutomationCursorRequest&, EditorViewModel&)
{
    throw notAvailable("automationSetCursor");
}

AutomationVideoAnnotationResult AutomationCommandHandlers::automationAddVideoAnnotation(const AutomationVideoAnnotationRequest&, EditorViewModel&)
{
    throw notAvailable("automationAddVideoAnnotation");
}

AutomationVideoAnnotationResult AutomationCommandHandlers::automationRemoveVideoAnnotation(const std::string&, EditorViewModel&)
{
    throw notAvailable("automationRemoveVideoAnnotation");
}

AutomationZoomSpanEdit AutomationCommandHandlers::automationAddZoomSpan(double, std::optional<double>, std::optional<double>, std::optional<Point>, EditorViewModel&)
{
    throw notAvailable("automationAddZoomSpan");
}

void AutomationCommandHandlers::automationRemoveZoomSpan(const std::string&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationRemoveZoomSpan", completion);
}

void AutomationCommandHandlers::automationSetZoomLevel(const std::string&, double, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetZoomLevel", completion);
}

void AutomationCommandHandlers::automationTrimClip(const std::string&, std::optional<double>, std::optional<double>, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationTrimClip", completion);
}

void AutomationCommandHandlers::automationSplit(double, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSplit", completion);
}

void AutomationCommandHandlers::automationSetClipSpeed(const std::string&, double, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetClipSpeed", completion);
}

AutomationStyleOptions AutomationCommandHandlers::automationStyleOptions(const std::vector<UserStylePreset>&, EditorViewModel*)
{
    throw notAvailable("automationStyleOptions");
}

void AutomationCommandHandlers::automationApplyStyle(const std::string&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationApplyStyle", completion);
}

void AutomationCommandHandlers::automationSetBackground(const std::optional<std::string>&, std::optional<double>, std::optional<double>, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetBackground", completion);
}

void AutomationCommandHandlers::automationSetBorder(const std::string&, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetBorder", completion);
}

void AutomationCommandHandlers::automationSetLook(std::optional<double>, std::optional<bool>, std::optional<double>, std::optional<double>, std::optional<double>, std::optional<double>, AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    refuse<AutomationProjectInfo>("automationSetLook", completion);
}

const Clock& AutomationCommandHandlers::automationClock()
{
    return Clock::system();
}

std::shared_ptr<const DefaultsReading> AutomationCommandHandlers::automationPreferences()
{
    return UserDefaults::standard();
}

const EditorWindowStoring* AutomationCommandHandlers::automationEditorWindows()
{
    return nullptr;
}

AutomationCaptionEditResult AutomationCommandHandlers::automationEditCaptions(const CaptionOperation&, EditorViewModel&)
{
    throw notAvailable("automationEditCaptions");
}

AutomationCaptionExportResult AutomationCommandHandlers::automationExportCaptions(const std::string&, EditorViewModel&)
{
    throw notAvailable("automationExportCaptions");
}

void AutomationCommandHandlers::automationCaptionPage(std::int64_t, std::int64_t, AutomationHandlerCompletion<AutomationCaptionReadback::Page> completion)
{
    refuse<AutomationCaptionReadback::Page>("automationCaptionPage", completion);
}

void AutomationCommandHandlers::automationStartCaptionJob(const Uuid&, const Uuid&, AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>> completion)
{
    refuse<std::shared_ptr<AutomationCaptionJobRecord>>("automationStartCaptionJob", completion);
}

std::shared_ptr<AutomationCaptionJobRecord> AutomationCommandHandlers::automationCaptionJob(const Uuid&, const Uuid&)
{
    throw notAvailable("automationCaptionJob");
}

std::string AutomationCommandHandlers::captionJobFailureCode(const std::exception&)
{
    throw notAvailable("captionJobFailureCode");
}

}
