#pragma once

#include "app/automation/ledgers/AutomationCaptionReadback.h"
#include "app/state/automation/AutomationCommandError.h"
#include "app/state/automation/AutomationCommandRecords.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

class AutomationCaptionJobRecord;
class AutomationCaptureOwnershipLedger;
class Clock;
class DefaultsReading;
class EditorViewModel;
class EditorWindowStoring;
class SharedRecoveryProcessLease;
struct CaptionOperation;
struct UserStylePreset;

// What an asynchronous handler answers: its value, or the error it threw.
template<typename Value>
class AutomationHandlerResult {
public:
    static AutomationHandlerResult success(Value value) { return AutomationHandlerResult(std::move(value)); }
    static AutomationHandlerResult failure(std::exception_ptr error) { return AutomationHandlerResult(std::move(error)); }

    // The value, or the handler's error rethrown.
    Value take()
    {
        if (auto* error = std::get_if<std::exception_ptr>(&m_outcome))
            std::rethrow_exception(*error);
        return std::move(std::get<Value>(m_outcome));
    }

private:
    explicit AutomationHandlerResult(Value value) : m_outcome(std::move(value)) { }
    explicit AutomationHandlerResult(std::exception_ptr error) : m_outcome(std::move(error)) { }

    std::variant<Value, std::exception_ptr> m_outcome;
};

// Called exactly once, on the main thread, possibly before the handler call returns.
template<typename Value>
using AutomationHandlerCompletion = std::function<void(AutomationHandlerResult<Value>)>;
using AutomationDone = std::monostate;

// The application-state operations behind the automation commands. Each one here refuses with
// editFailed "<operation> is not available in this build"; the application state overrides each
// as it gains the operation, so nothing answers a result it did not compute. Main thread only.
class AutomationCommandHandlers {
public:
    virtual ~AutomationCommandHandlers() = default;

    static AutomationCommandError notAvailable(std::string_view operation);

    // Refuses a caption text that is blank after trimming white space and newlines, longer than 512
    // Unicode scalars, or holding a scalar of the general category Control.
    static void automationValidateCaptionText(std::string_view text);

    // Status, targets and recordings.
    virtual AutomationRecordingStatus automationRecordingStatus();
    virtual AutomationStatusDetails automationStatusDetails();
    // Both, as the status command answers them: by default the status, then the details.
    struct StatusWithDetails {
        AutomationRecordingStatus status;
        AutomationStatusDetails details;
    };
    virtual StatusWithDetails automationStatusWithDetails();
    virtual void automationDisplayTargets(AutomationHandlerCompletion<std::vector<AutomationRecordingTargets::DisplayTarget>>);
    virtual void automationWindowTargets(const AutomationTargetFilter&, AutomationHandlerCompletion<AutomationRecordingTargets::WindowListing>);
    // The start answers the status after the start; pause and resume answer nothing, the router
    // reads the status afterwards. The area is in global bottom-left-origin coordinates.
    virtual void automationStartDisplayRecording(std::uint32_t displayID, std::optional<bool> recordsKeystrokesOverride,
        AutomationHandlerCompletion<AutomationRecordingStatus>);
    virtual void automationStartAreaRecording(const Rect& rect, std::optional<bool> recordsKeystrokesOverride,
        AutomationHandlerCompletion<AutomationRecordingStatus>);
    virtual void automationSetPaused(bool paused, AutomationHandlerCompletion<AutomationDone>);
    virtual void automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult>);
    virtual AutomationRecordingMarkerResult automationMarkRecording(const std::optional<std::string>& label, Iso8601::Instant now);

    // What record.start needs beyond the display and area starts. The window start takes the same
    // steps as they do (lease, start gate, recorder, completion flags) and answers the status after
    // it. The window lists are the window server's, under the window list's keys: just that window
    // (empty once it is gone), and the windows on screen front to back without desktop windows. The
    // source rectangle is the part of the window the running recording captures, in the window.
    virtual void automationStartWindowRecording(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
        std::optional<bool> recordsKeystrokesOverride, AutomationHandlerCompletion<AutomationRecordingStatus>);
    virtual std::vector<nlohmann::json> automationCapturedWindowList(std::uint32_t windowID);
    virtual std::vector<nlohmann::json> automationOnScreenWindowList();
    virtual std::optional<Rect> automationWindowSourceRect();

    // Projects and editors.
    virtual void automationOpenFile(const std::string& path, AutomationHandlerCompletion<AutomationOpenedFile>);
    virtual void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*>);
    virtual void automationEditableViewModel(AutomationHandlerCompletion<EditorViewModel*>);
    virtual AutomationProjectInfo automationProjectInfo(EditorViewModel&);
    virtual std::optional<std::string> automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
        bool allowsInitialFrontmostSelection);
    virtual void automationSaveProject(const std::optional<std::string>& path, AutomationHandlerCompletion<AutomationSavedProject>);
    // Closes the project's editor, with the production collaborators, and discards its capture when
    // asked and allowed; throws AutomationProjectCloseRefusal when it does nothing at all.
    virtual AutomationProjectCloseResult automationCloseProject(const Uuid& projectID, bool discardCapture);
    // The router passes a time only when it is finite and not negative; the width comes as sent.
    virtual void automationRenderedPreview(std::optional<double> requestedTime, std::optional<double> requestedMaxWidth,
        AutomationHandlerCompletion<AutomationPreviewResult>);
    // Screenshots and their edits. The capture fails with the lease's error, else AutomationCommandError;
    // the lease is the process's unless a test gives its own, and none skips its check.
    virtual void automationCaptureScreenshot(const AutomationScreenshotTarget&, SharedRecoveryProcessLease*,
        AutomationHandlerCompletion<AutomationScreenshotCaptureResult>);
    virtual void automationRecognizedText(AutomationHandlerCompletion<AutomationRecognizedTextResult>);
    virtual void automationAddAnnotation(const AutomationAnnotationRequest&, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationRemoveAnnotation(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationAddMosaicRegion(const AutomationRectInfo& rect, AutomationHandlerCompletion<AutomationProjectInfo>);
    // The index comes as sent, so that the handler judges a fraction or a value past the regions itself.
    virtual void automationRemoveMosaicRegion(double index, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft);

    // Export settings and export jobs.
    virtual void automationSetExportSettings(const AutomationExportSettingsRequest&, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual AutomationExportJobClaimResult automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
        const std::optional<std::string>& requestedOutputPath);
    virtual void automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest&, const Uuid& requestedProjectID,
        const Uuid& requestedJobID, SharedRecoveryProcessLease&, AutomationHandlerCompletion<AutomationExportJobIdentity>);
    virtual std::optional<std::string> automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID);
    virtual void automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message);
    virtual std::optional<AutomationExportStatus> automationExportStatus(const Uuid& projectID, const Uuid& jobID);
    virtual std::optional<bool> automationCancelExport(const Uuid& projectID, const Uuid& jobID);

    // Framing, history and overlays.
    virtual void automationSetAspect(const std::optional<std::string>& preset, const std::optional<std::string>& fit,
        AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual AutomationProjectInfo automationSetCrop(const AutomationCropRequest&, EditorViewModel&);
    virtual void automationAwaitSourceAspectRatio(EditorViewModel&, int attempts, double interval, AutomationHandlerCompletion<AutomationDone>);
    virtual AutomationHistoryResult automationHistory(AutomationHistoryAction, int steps, EditorViewModel&);
    virtual AutomationProjectInfo automationSetKeystrokes(const AutomationKeystrokeRequest&, EditorViewModel&);
    virtual AutomationProjectInfo automationSetCursor(const AutomationCursorRequest&, EditorViewModel&);

    // Timed video annotations. The removal takes the identifier as sent and judges it itself.
    virtual AutomationVideoAnnotationResult automationAddVideoAnnotation(const AutomationVideoAnnotationRequest&, EditorViewModel&);
    virtual AutomationVideoAnnotationResult automationRemoveVideoAnnotation(const std::string& id, EditorViewModel&);

    // Timeline and style edits.
    virtual AutomationZoomSpanEdit automationAddZoomSpan(double at, std::optional<double> duration, std::optional<double> level,
        std::optional<Point> focus, EditorViewModel&);
    virtual void automationRemoveZoomSpan(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationSetZoomLevel(const std::string& id, double level, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationTrimClip(const std::string& id, std::optional<double> newStart, std::optional<double> newEnd,
        AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationSplit(double atTime, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationSetClipSpeed(const std::string& id, double speed, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual AutomationStyleOptions automationStyleOptions(const std::vector<UserStylePreset>& savedPresets, EditorViewModel*);
    virtual void automationApplyStyle(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo>);
    // The mesh and gradient indexes come as sent, so that the handler judges a fraction or a value
    // past any index itself.
    virtual void automationSetBackground(const std::optional<std::string>& color, std::optional<double> meshIndex, std::optional<double> gradientIndex,
        AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationSetBorder(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo>);
    virtual void automationSetLook(std::optional<double> padding, std::optional<bool> shadow, std::optional<double> shadowOpacity,
        std::optional<double> shadowRadius, std::optional<double> shadowOffsetY, std::optional<double> cornerRadius,
        AutomationHandlerCompletion<AutomationProjectInfo>);

    // What the router reads beside the handlers: the wall clock that stamps markers, the preferences
    // that hold the saved style presets and the editor windows of the open projects. The base
    // answers the system's clock, the standard preferences suite and no editor windows.
    virtual const Clock& automationClock();
    virtual std::shared_ptr<const DefaultsReading> automationPreferences();
    virtual const EditorWindowStoring* automationEditorWindows();

    // Captions.
    virtual AutomationCaptionEditResult automationEditCaptions(const CaptionOperation&, EditorViewModel&);
    virtual AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel&);
    virtual void automationCaptionPage(std::int64_t offset, std::int64_t limit, AutomationHandlerCompletion<AutomationCaptionReadback::Page>);
    virtual void automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID,
        AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>>);
    virtual std::shared_ptr<AutomationCaptionJobRecord> automationCaptionJob(const Uuid& projectID, const Uuid& jobID);
    virtual std::string captionJobFailureCode(const std::exception& error);
};

}
