#pragma once

#include "app/automation/AutomationCaptionJobRecord.h"
#include "app/automation/router/wire/AutomationCommandRouterWire.h"
#include "app/model/captions/CaptionOperation.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrovane::test {

// A snapshot with only its identity and name; replies carry its encoding.
inline AutomationProjectInfo namedSnapshot(const Uuid& projectID, std::string name)
{
    AutomationProjectInfo info;
    info.projectID = projectID;
    info.name = std::move(name);
    info.mediaKind = "video";
    return info;
}

// Handlers that record what the router asked of them and answer what the test set up. The editor is
// an opaque token: the router passes it on and never looks inside.
class RecordingCommandHandlers : public AutomationCommandHandlers {
public:
    std::vector<std::string> calls;
    std::vector<CaptionOperation> editedOperations;
    std::vector<std::string> exportedPaths;
    bool hasEditor = true;
    std::exception_ptr editError;
    std::exception_ptr exportError;
    std::optional<AutomationCaptionEditResult> editResult;
    std::optional<AutomationCaptionExportResult> exportResult;

    EditorViewModel* editorToken() { return reinterpret_cast<EditorViewModel*>(&m_editorToken); }

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        calls.push_back("automationEditorViewModel");
        if (!hasEditor)
            return completion(AutomationHandlerResult<EditorViewModel*>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        completion(AutomationHandlerResult<EditorViewModel*>::success(editorToken()));
    }

    AutomationCaptionEditResult automationEditCaptions(const CaptionOperation& operation, EditorViewModel& editor) override
    {
        calls.push_back("automationEditCaptions");
        editedOperations.push_back(operation);
        checkEditor(editor);
        if (editError)
            std::rethrow_exception(editError);
        if (!editResult)
            return AutomationCommandHandlers::automationEditCaptions(operation, editor);
        return *editResult;
    }

    AutomationCaptionExportResult automationExportCaptions(const std::string& path, EditorViewModel& editor) override
    {
        calls.push_back("automationExportCaptions");
        exportedPaths.push_back(path);
        checkEditor(editor);
        if (exportError)
            std::rethrow_exception(exportError);
        if (!exportResult)
            return AutomationCommandHandlers::automationExportCaptions(path, editor);
        return *exportResult;
    }

    // Export jobs, history, keystrokes, caption pages and caption jobs: small working models of the
    // application state's job records and undo history, so that the replies follow real sequences.
    struct ExportJob {
        Uuid projectID;
        std::optional<std::string> requestedPath;
        std::optional<AutomationExportJobIdentity> bound;
        std::optional<AutomationExportStatus> finalStatus;
    };
    std::map<Uuid, ExportJob> exportJobs;
    std::vector<std::string> startedExportPaths;
    std::vector<AutomationExportSettingsRequest> startedExportSettings;
    std::exception_ptr exportStartError;
    AutomationExportStatus runningExportStatus { AutomationExportStatus::State::exporting, 0.5 };
    bool cancelsRunningExport = true;
    std::uint64_t exportRuns = 0;

    // The job under jobID when it belongs to projectID.
    ExportJob* exportJob(const Uuid& projectID, const Uuid& jobID)
    {
        const auto found = exportJobs.find(jobID);
        return found == exportJobs.end() || found->second.projectID != projectID ? nullptr : &found->second;
    }

    AutomationExportJobClaimResult automationClaimExportJob(const Uuid& projectID, const Uuid& jobID,
        const std::optional<std::string>& requestedOutputPath) override
    {
        calls.push_back("automationClaimExportJob");
        // The job ledger refuses with its own error type, as the application state does.
        if (const auto found = exportJobs.find(jobID); found != exportJobs.end()) {
            if (found->second.projectID != projectID)
                throw AutomationExportJobLedgerError(AutomationExportJobLedgerError::Kind::reusedForDifferentProject);
            if (found->second.bound)
                return { found->second.bound };
            throw AutomationExportJobLedgerError(AutomationExportJobLedgerError::Kind::alreadyConsumedWithoutStartedJob);
        }
        exportJobs[jobID] = ExportJob { projectID, requestedOutputPath, std::nullopt, std::nullopt };
        return {};
    }

    void automationStartClaimedExport(const std::string& outputPath, const AutomationExportSettingsRequest& settings, const Uuid& requestedProjectID,
        const Uuid& requestedJobID, SharedRecoveryProcessLease&, AutomationHandlerCompletion<AutomationExportJobIdentity> completion) override
    {
        calls.push_back("automationStartClaimedExport");
        startedExportPaths.push_back(outputPath);
        startedExportSettings.push_back(settings);
        if (exportStartError) {
            automationRecordExportStartFailure(requestedProjectID, requestedJobID, AutomationCommandRouter::errorDescription(exportStartError));
            return completion(AutomationHandlerResult<AutomationExportJobIdentity>::failure(exportStartError));
        }
        auto& job = exportJobs.at(requestedJobID);
        job.bound = AutomationExportJobIdentity { requestedProjectID, requestedJobID, ++exportRuns };
        completion(AutomationHandlerResult<AutomationExportJobIdentity>::success(*job.bound));
    }

    std::optional<std::string> automationRequestedExportOutputPath(const Uuid& projectID, const Uuid& jobID) override
    {
        const auto* job = exportJob(projectID, jobID);
        return job ? job->requestedPath : std::nullopt;
    }

    void automationRecordExportStartFailure(const Uuid& projectID, const Uuid& jobID, const std::string& message) override
    {
        calls.push_back("automationRecordExportStartFailure");
        auto* job = exportJob(projectID, jobID);
        if (!job || job->bound || job->finalStatus)
            return;
        job->finalStatus = AutomationExportStatus { AutomationExportStatus::State::failed };
        job->finalStatus->message = message.substr(0, 1024);
    }

    std::optional<AutomationExportStatus> automationExportStatus(const Uuid& projectID, const Uuid& jobID) override
    {
        const auto* job = exportJob(projectID, jobID);
        if (!job)
            return std::nullopt;
        if (job->finalStatus)
            return job->finalStatus;
        if (!job->bound) {
            AutomationExportStatus preparing { AutomationExportStatus::State::exporting, 0 };
            preparing.message = "export start is being prepared";
            return preparing;
        }
        return runningExportStatus;
    }

    std::optional<bool> automationCancelExport(const Uuid& projectID, const Uuid& jobID) override
    {
        calls.push_back("automationCancelExport");
        const auto* job = exportJob(projectID, jobID);
        if (!job)
            return std::nullopt;
        return !job->finalStatus && cancelsRunningExport;
    }

    std::vector<std::string> undoNames;
    std::vector<std::string> redoNames;
    // After how many performed steps a pending edit blocks the history.
    std::optional<std::size_t> historyBlocksAfter;
    // project.close answers the scripted result, or throws the scripted error.
    std::vector<std::pair<Uuid, bool>> closeRequests;
    std::optional<AutomationProjectCloseResult> closeResult;
    std::exception_ptr closeError;
    AutomationProjectCloseResult automationCloseProject(const Uuid& projectID, bool discardCapture) override
    {
        closeRequests.emplace_back(projectID, discardCapture);
        if (closeError)
            std::rethrow_exception(closeError);
        return closeResult.value_or(AutomationProjectCloseResult { projectID, true });
    }

    std::vector<std::pair<AutomationHistoryAction, int>> historyRequests;
    AutomationProjectInfo snapshot = namedSnapshot(*Uuid::fromString("7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B"), "Demo");

    AutomationHistoryResult automationHistory(AutomationHistoryAction action, int steps, EditorViewModel& editor) override
    {
        checkEditor(editor);
        historyRequests.emplace_back(action, steps);
        if (steps < 1 || steps > 10)
            throw AutomationCommandError::editFailed("history steps must be an integer from 1 through 10");
        auto& from = action == AutomationHistoryAction::undo ? undoNames : redoNames;
        auto& to = action == AutomationHistoryAction::undo ? redoNames : undoNames;
        AutomationHistoryResult result { action, steps, {}, AutomationHistoryResult::StopReason::completed, snapshot };
        while (static_cast<int>(result.actionNames.size()) < steps) {
            if (historyBlocksAfter && result.actionNames.size() == *historyBlocksAfter) {
                result.stopReason = AutomationHistoryResult::StopReason::blocked;
                break;
            }
            if (from.empty()) {
                result.stopReason = AutomationHistoryResult::StopReason::empty;
                break;
            }
            result.actionNames.push_back(from.back());
            to.push_back(from.back());
            from.pop_back();
        }
        return result;
    }

    std::vector<AutomationKeystrokeRequest> keystrokeRequests;
    std::exception_ptr keystrokeError;

    AutomationProjectInfo automationSetKeystrokes(const AutomationKeystrokeRequest& request, EditorViewModel& editor) override
    {
        checkEditor(editor);
        keystrokeRequests.push_back(request);
        if (keystrokeError)
            std::rethrow_exception(keystrokeError);
        return snapshot;
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> captionPageRequests;
    std::function<AutomationCaptionReadback::Page(std::int64_t offset, std::int64_t limit)> captionPage;

    void automationCaptionPage(std::int64_t offset, std::int64_t limit, AutomationHandlerCompletion<AutomationCaptionReadback::Page> completion) override
    {
        captionPageRequests.emplace_back(offset, limit);
        if (!hasEditor)
            return completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        if (!captionPage)
            return AutomationCommandHandlers::automationCaptionPage(offset, limit, std::move(completion));
        try {
            completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::success(captionPage(offset, limit)));
        } catch (...) {
            completion(AutomationHandlerResult<AutomationCaptionReadback::Page>::failure(std::current_exception()));
        }
    }

    // A caption job error with its failure code, as the caption job claim throws them.
    struct CaptionJobError : std::runtime_error {
        explicit CaptionJobError(std::string code) : std::runtime_error(code), code(std::move(code)) { }
        std::string code;
    };
    std::map<Uuid, std::shared_ptr<AutomationCaptionJobRecord>> captionJobs;
    // What happens to a new job before its start returns; nothing leaves it preparing.
    std::function<void(AutomationCaptionJobRecord&)> captionJobStart;

    void automationStartCaptionJob(const Uuid& projectID, const Uuid& jobID,
        AutomationHandlerCompletion<std::shared_ptr<AutomationCaptionJobRecord>> completion) override
    {
        calls.push_back("automationStartCaptionJob");
        using Result = AutomationHandlerResult<std::shared_ptr<AutomationCaptionJobRecord>>;
        if (const auto found = captionJobs.find(jobID); found != captionJobs.end()) {
            const auto* code = found->second->projectID == projectID ? "caption_job_consumed" : "caption_job_identity_mismatch";
            return completion(Result::failure(std::make_exception_ptr(CaptionJobError(code))));
        }
        auto record = std::make_shared<AutomationCaptionJobRecord>(projectID, jobID);
        captionJobs[jobID] = record;
        if (captionJobStart)
            captionJobStart(*record);
        completion(Result::success(record));
    }

    std::shared_ptr<AutomationCaptionJobRecord> automationCaptionJob(const Uuid& projectID, const Uuid& jobID) override
    {
        calls.push_back("automationCaptionJob");
        const auto found = captionJobs.find(jobID);
        if (found == captionJobs.end() || found->second->projectID != projectID)
            throw CaptionJobError("caption_job_unknown");
        return found->second;
    }

    std::string captionJobFailureCode(const std::exception& error) override
    {
        if (const auto* jobError = dynamic_cast<const CaptionJobError*>(&error))
            return jobError->code;
        return "caption_transcription_failed";
    }

    // Status, recording and project handlers, timeline and style edits, cursor, aspect and crop.
    // Each call is recorded with its arguments; a handler named in `failures` refuses with that
    // error, every other one answers what is set up here.
    std::map<std::string, std::exception_ptr> failures;
    ManualClock clock { Iso8601::Instant(std::chrono::seconds(1'700'000'000)) };
    std::shared_ptr<UserDefaults> preferences;
    const EditorWindowStoring* editorWindows = nullptr;
    AutomationRecordingStatus status;
    std::vector<AutomationRecordingTargets::DisplayTarget> displays { { 1, "Main Screen", true, { 0, 0, 1440, 900 } },
        { 2, "Screen 2", false, { 1440, 0, 1920, 1080 } } };
    AutomationRecordingTargets::WindowListing windowTargets { { { 7, "Mail", std::nullopt, { 10, 20, 300, 200 }, 1u, true } }, 3, { 3, 0, 0 } };
    AutomationRecordingStopResult stopResult;
    AutomationRecordingMarkerResult markerResult { { 2.5, "intro", std::nullopt }, { { 2.5, "intro", std::nullopt } } };
    std::string openedPath = "/home/user/Demo.kestrovane";
    static inline const Uuid projectID = *Uuid::fromString("6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8");
    static inline const Uuid spanID = *Uuid::fromString("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    AutomationSavedProject savedProject { Url::fileUrl("/home/user/Saved.kestrovane"), projectID };
    static AutomationProjectInfo projectSnapshot() { return namedSnapshot(projectID, "Edited"); }
    AutomationProjectInfo project = projectSnapshot();
    std::vector<std::vector<std::string>> savedPresetNames;

    static std::string described(const std::optional<double>& value) { return value ? numberText(*value) : "none"; }
    static std::string described(const std::optional<bool>& value) { return value ? (*value ? "true" : "false") : "none"; }
    static std::string described(const std::optional<std::string>& value) { return value ? "[" + *value + "]" : "none"; }

    AutomationRecordingStatus automationRecordingStatus() override { return answer("automationRecordingStatus", status); }
    AutomationStatusDetails automationStatusDetails() override
    {
        return answer("automationStatusDetails", AutomationStatusDetails { "2.1", { AutomationStatusDetails::PermissionState::granted, true,
                                                                                   AutomationStatusDetails::MicrophonePermissionState::unknown } });
    }
    void automationDisplayTargets(AutomationHandlerCompletion<std::vector<AutomationRecordingTargets::DisplayTarget>> completion) override
    {
        answer("automationDisplayTargets", completion, displays);
    }
    void automationWindowTargets(const AutomationTargetFilter& filter, AutomationHandlerCompletion<AutomationRecordingTargets::WindowListing> completion) override
    {
        answer("automationWindowTargets onScreenOnly=" + described(std::optional(filter.onScreenOnly)) + " app=" + described(filter.app)
                + " minSize=" + numberText(filter.minimumSize),
            completion, windowTargets);
    }
    void automationSetPaused(bool paused, AutomationHandlerCompletion<AutomationDone> completion) override
    {
        if (!failures.contains("automationSetPaused"))
            status.isPaused = paused;
        // It answers nothing: the router reads the status afterwards.
        answer("automationSetPaused paused=" + described(std::optional(paused)), completion, AutomationDone {});
    }
    void automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult> completion) override
    {
        answer("automationStopRecording", completion, stopResult);
    }
    // record.start: the starts answer `status`, once `startedStatus` is laid over it; the window
    // lists are the test's producer of the window server's entries.
    std::optional<AutomationRecordingStatus> startedStatus;
    std::vector<nlohmann::json> capturedWindowList;
    std::vector<nlohmann::json> onScreenWindowList;
    std::optional<Rect> windowSourceRect;
    static std::string described(const std::optional<WindowCaptureCrop>& crop)
    {
        if (!crop)
            return "none";
        if (crop->kind == WindowCaptureCrop::Kind::excludeTitleBar)
            return "excludeTitleBar";
        return "windowArea(" + numberText(crop->area.x) + "," + numberText(crop->area.y) + "," + numberText(crop->area.width) + ","
            + numberText(crop->area.height) + ")";
    }
    AutomationRecordingStatus started()
    {
        if (startedStatus)
            status = *startedStatus;
        return status;
    }
    void automationStartDisplayRecording(std::uint32_t displayID, std::optional<bool> keystrokes, AutomationHandlerCompletion<AutomationRecordingStatus> completion) override
    {
        answer("automationStartDisplayRecording id=" + std::to_string(displayID) + " keystrokes=" + described(keystrokes), completion, started());
    }
    void automationStartAreaRecording(const Rect& rect, std::optional<bool> keystrokes, AutomationHandlerCompletion<AutomationRecordingStatus> completion) override
    {
        answer("automationStartAreaRecording rect=" + numberText(rect.x) + "," + numberText(rect.y) + "," + numberText(rect.width) + ","
                + numberText(rect.height) + " keystrokes=" + described(keystrokes),
            completion, started());
    }
    void automationStartWindowRecording(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop, std::optional<bool> keystrokes,
        AutomationHandlerCompletion<AutomationRecordingStatus> completion) override
    {
        answer("automationStartWindowRecording id=" + std::to_string(windowID) + " crop=" + described(crop) + " keystrokes=" + described(keystrokes),
            completion, started());
    }
    // Flips y against a main screen 900 points high, and refuses what the application state refuses.
    AutomationRectInfo automationCocoaRect(const AutomationRectInfo& topLeft) override
    {
        answer("automationCocoaRect", 0);
        if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || !(topLeft.width > 0) || !(topLeft.height > 0))
            throw AutomationCommandError::invalidTarget("area must be finite and non-empty");
        return { topLeft.x, 900 - topLeft.y - topLeft.height, topLeft.width, topLeft.height };
    }
    std::vector<nlohmann::json> automationCapturedWindowList(std::uint32_t windowID) override
    {
        return answer("automationCapturedWindowList id=" + std::to_string(windowID), capturedWindowList);
    }
    std::vector<nlohmann::json> automationOnScreenWindowList() override { return answer("automationOnScreenWindowList", onScreenWindowList); }
    std::optional<Rect> automationWindowSourceRect() override { return answer("automationWindowSourceRect", windowSourceRect); }
    AutomationRecordingMarkerResult automationMarkRecording(const std::optional<std::string>& label, Iso8601::Instant now) override
    {
        return answer("automationMarkRecording label=" + described(label) + " now=" + Iso8601::string(now, Iso8601::Fraction::none), markerResult);
    }
    void automationOpenFile(const std::string& path, AutomationHandlerCompletion<AutomationOpenedFile> completion) override
    {
        answer("automationOpenFile path=[" + path + "]", completion, AutomationOpenedFile { status, openedPath });
    }
    void automationEditableViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        answer("automationEditableViewModel", completion, editorToken());
    }
    AutomationProjectInfo automationProjectInfo(EditorViewModel& editor) override
    {
        checkEditor(editor);
        return answer("automationProjectInfo", project);
    }
    void automationSaveProject(const std::optional<std::string>& path, AutomationHandlerCompletion<AutomationSavedProject> completion) override
    {
        answer("automationSaveProject path=" + described(path), completion, savedProject);
    }
    void automationSetExportSettings(const AutomationExportSettingsRequest& request, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetExportSettings mediaKind=" + described(request.mediaKind) + " format=" + described(request.format) + " resolution="
                + described(request.resolution) + " quality=" + described(request.quality) + " gifQuality=" + described(request.gifQuality)
                + " gifLoop=" + described(request.gifLoop) + " scale=" + described(request.scale) + " width=" + described(request.width),
            completion, project);
    }
    void automationSetAspect(const std::optional<std::string>& preset, const std::optional<std::string>& fit,
        AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetAspect preset=" + described(preset) + " fit=" + described(fit), completion, project);
    }
    AutomationProjectInfo automationSetCrop(const AutomationCropRequest& request, EditorViewModel& editor) override
    {
        checkEditor(editor);
        const auto rect = request.rect ? "[" + numberText(request.rect->x) + "," + numberText(request.rect->y) + "," + numberText(request.rect->width) + ","
                + numberText(request.rect->height) + "]"
                                       : std::string("none");
        return answer("automationSetCrop rect=" + rect + " ratio=" + described(request.ratio) + " clear=" + described(request.clear),
            project);
    }
    void automationAwaitSourceAspectRatio(EditorViewModel& editor, int attempts, double interval, AutomationHandlerCompletion<AutomationDone> completion) override
    {
        checkEditor(editor);
        answer("automationAwaitSourceAspectRatio attempts=" + std::to_string(attempts) + " interval=" + numberText(interval), completion, AutomationDone {});
    }
    AutomationProjectInfo automationSetCursor(const AutomationCursorRequest& request, EditorViewModel& editor) override
    {
        checkEditor(editor);
        return answer("automationSetCursor visible=" + described(request.visible) + " style=" + described(request.style) + " scale="
                + described(request.scale),
            project);
    }
    // The timed annotations record the request whole; both answer the annotation below.
    static inline const Uuid annotationID = *Uuid::fromString("A1B2C3D4-E5F6-4708-9A0B-1C2D3E4F5061");
    std::vector<AutomationVideoAnnotationRequest> videoAnnotationRequests;
    AutomationVideoAnnotationResult automationAddVideoAnnotation(const AutomationVideoAnnotationRequest& request, EditorViewModel& editor) override
    {
        checkEditor(editor);
        videoAnnotationRequests.push_back(request);
        return answer("automationAddVideoAnnotation", AutomationVideoAnnotationResult { annotationID, project });
    }
    AutomationVideoAnnotationResult automationRemoveVideoAnnotation(const std::string& id, EditorViewModel& editor) override
    {
        checkEditor(editor);
        return answer("automationRemoveVideoAnnotation id=[" + id + "]", AutomationVideoAnnotationResult { annotationID, project });
    }
    AutomationZoomSpanEdit automationAddZoomSpan(double at, std::optional<double> duration, std::optional<double> level, std::optional<Point> focus,
        EditorViewModel& editor) override
    {
        checkEditor(editor);
        const auto point = focus ? "[" + numberText(focus->x) + "," + numberText(focus->y) + "]" : std::string("none");
        return answer("automationAddZoomSpan at=" + numberText(at) + " duration=" + described(duration) + " level=" + described(level) + " focus=" + point,
            AutomationZoomSpanEdit { spanID, project });
    }
    void automationRemoveZoomSpan(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationRemoveZoomSpan id=[" + id + "]", completion, project);
    }
    void automationSetZoomLevel(const std::string& id, double level, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetZoomLevel id=[" + id + "] level=" + numberText(level), completion, project);
    }
    void automationTrimClip(const std::string& id, std::optional<double> newStart, std::optional<double> newEnd,
        AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationTrimClip id=[" + id + "] start=" + described(newStart) + " end=" + described(newEnd), completion, project);
    }
    void automationSplit(double atTime, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSplit at=" + numberText(atTime), completion, project);
    }
    void automationSetClipSpeed(const std::string& id, double speed, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetClipSpeed id=[" + id + "] speed=" + numberText(speed), completion, project);
    }
    AutomationStyleOptions automationStyleOptions(const std::vector<UserStylePreset>& savedPresets, EditorViewModel* editor) override
    {
        std::vector<std::string> names;
        for (const auto& preset : savedPresets)
            names.push_back(preset.name);
        savedPresetNames.push_back(names);
        const auto editorText = !editor ? "none" : editor == editorToken() ? "token" : "registered";
        return answer("automationStyleOptions presets=" + std::to_string(savedPresets.size()) + " editor=" + editorText,
            AutomationStyleOptions { { { "clean", "Clean", std::nullopt, std::nullopt } }, {}, { "None" }, std::nullopt, std::nullopt });
    }
    void automationApplyStyle(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationApplyStyle preset=[" + preset + "]", completion, project);
    }
    void automationSetBackground(const std::optional<std::string>& color, std::optional<double> meshIndex, std::optional<double> gradientIndex,
        AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetBackground color=" + described(color) + " mesh=" + described(meshIndex) + " gradient=" + described(gradientIndex), completion,
            project);
    }
    void automationSetBorder(const std::string& preset, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetBorder preset=[" + preset + "]", completion, project);
    }
    void automationSetLook(std::optional<double> padding, std::optional<bool> shadow, std::optional<double> shadowOpacity,
        std::optional<double> shadowRadius, std::optional<double> shadowOffsetY, std::optional<double> cornerRadius,
        AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        answer("automationSetLook padding=" + described(padding) + " shadow=" + described(shadow) + " shadowOpacity=" + described(shadowOpacity)
                + " shadowRadius=" + described(shadowRadius) + " shadowOffsetY=" + described(shadowOffsetY) + " cornerRadius=" + described(cornerRadius),
            completion, project);
    }
    const Clock& automationClock() override { return clock; }
    std::shared_ptr<const DefaultsReading> automationPreferences() override { return preferences; }
    const EditorWindowStoring* automationEditorWindows() override { return editorWindows; }

private:
    static std::string numberText(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }
    template<typename Value>
    Value answer(std::string call, Value value)
    {
        const auto failing = failures.find(call.substr(0, call.find(' ')));
        calls.push_back(std::move(call));
        if (failing != failures.end())
            std::rethrow_exception(failing->second);
        return value;
    }
    template<typename Value>
    void answer(std::string call, const AutomationHandlerCompletion<Value>& completion, Value value)
    {
        const auto failing = failures.find(call.substr(0, call.find(' ')));
        calls.push_back(std::move(call));
        if (failing != failures.end())
            return completion(AutomationHandlerResult<Value>::failure(failing->second));
        completion(AutomationHandlerResult<Value>::success(std::move(value)));
    }

    void checkEditor(EditorViewModel& editor)
    {
        if (&editor != editorToken())
            throw std::logic_error("the router passed another editor");
    }

    alignas(16) unsigned char m_editorToken[16] {};
};

// A ready recovery lease in a private support folder, and one there that was never started.
struct TestLeases : RecoveryStorageFixture {
    SharedRecoveryProcessLease ready { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    SharedRecoveryProcessLease unstarted { storageRoot() / "unstarted", SharedRecoveryProcessLease::sharedLockFilename };

    TestLeases() { ready.start([] {}).wait(); }
};

// The router's log lines while it lives, as "<level>: <rendered text>".
class RouterLog {
public:
    RouterLog()
        : m_capture([this](const LogRecord& record) {
            if (record.category == "AutomationServer")
                lines.push_back(std::string(logLevelName(record.level)) + ": " + record.renderedText());
        })
    {
    }
    std::vector<std::string> lines;

private:
    ScopedLogCapture m_capture;
};

// Runs one routed call; the handlers here answer at once, so the reply is there when it returns.
template<typename Call>
std::string replyOf(Call call)
{
    std::optional<std::string> reply;
    std::size_t completions = 0;
    call([&](std::string text) {
        ++completions;
        reply = std::move(text);
    });
    if (completions != 1 || !reply)
        throw std::logic_error("the router did not complete exactly once");
    return *reply;
}

inline nlohmann::json parsed(const std::string& reply)
{
    return nlohmann::json::parse(reply);
}

// The failure reply of an argument or handler refused with editFailed.
inline nlohmann::json editFailed(const std::string& message)
{
    return { { "ok", false }, { "code", "edit_failed" }, { "error", message }, { "reasonCode", "edit_failed" } };
}

// The application state's project check over a scripted automation session, for the tests of the
// identity preconditions and the request entry: projects are open while the store registers them.
class SessionCommandHandlers : public RecordingCommandHandlers {
public:
    struct PreconditionCall {
        std::optional<std::string> requestedProjectID;
        bool allowsInitialFrontmostSelection = false;
        bool operator==(const PreconditionCall&) const = default;
    };

    explicit SessionCommandHandlers(const EditorWindowStoring& editorWindows)
        : m_editorWindows(editorWindows)
    {
    }

    std::optional<Uuid> sessionProjectID;
    bool registrationPending = false;
    std::vector<PreconditionCall> preconditionCalls;
    // While set, the editor is awaited: its requests wait here until the test answers them.
    bool holdsEditorRequests = false;
    std::vector<AutomationHandlerCompletion<EditorViewModel*>> heldEditorRequests;

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        if (!holdsEditorRequests)
            return RecordingCommandHandlers::automationEditorViewModel(std::move(completion));
        heldEditorRequests.push_back(std::move(completion));
    }

    std::optional<std::string> automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
        bool allowsInitialFrontmostSelection) override
    {
        preconditionCalls.push_back({ requestedProjectID, allowsInitialFrontmostSelection });
        if (!requestedProjectID || requestedProjectID->empty()) {
            if (allowsInitialFrontmostSelection && !sessionProjectID && !registrationPending)
                return std::nullopt;
            return "projectId is required; use the id returned by open, shot, stop, or project.info";
        }
        const auto projectID = Uuid::fromString(*requestedProjectID);
        if (!projectID)
            return "projectId is not a valid project id";
        const auto open = m_editorWindows.registeredSessionIDs();
        const bool isOpen = std::find(open.begin(), open.end(), *projectID) != open.end();
        if (isOpen && registrationPending) {
            if (sessionProjectID == projectID)
                return std::nullopt;
            return "another automation project is still opening" + (sessionProjectID ? ": " + sessionProjectID->string() : std::string())
                + "; retry once status reports it open";
        }
        if (isOpen) {
            sessionProjectID = projectID;
            return std::nullopt;
        }
        if (registrationPending)
            return "the automation project is still opening";
        std::string message = "projectId is not open: " + projectID->string();
        if (open.empty())
            message += "; no project is open (status.openProjectIds is empty)";
        else {
            message += "; open projects: ";
            for (std::size_t index = 0; index < open.size(); ++index)
                message += (index ? ", " : "") + open[index].string();
        }
        if (sessionProjectID)
            message += "; selected: " + sessionProjectID->string();
        return message;
    }

private:
    const EditorWindowStoring& m_editorWindows;
};

}
