#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"

#include <cmath>

namespace kestrovane {

// One automation stop: the recorder it stops and what it restores when that fails.
struct AppStateAutomation::StopRun {
    AutomationHandlerCompletion<AutomationRecordingStopResult> completion;
    std::shared_ptr<RecorderCompletionControl> recorder;
    bool isScreen = false;
    std::optional<Uuid> projectBefore;
    RecordingCompletionFlow::AutomationClaim claimBefore;
    std::optional<AutomationRecordingStopResult> result;
};

void AppStateAutomation::automationStartDisplayRecording(std::uint32_t displayID, std::optional<bool> recordsKeystrokesOverride,
    AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    startScreenRecording(
        [displayID, recordsKeystrokesOverride](ScreenRecorderControl& recorder, RecorderCompletionControl::OperationCompletion done) {
            recorder.startRecordingDisplay(displayID, std::nullopt, recordsKeystrokesOverride, std::move(done));
        },
        std::move(completion));
}

void AppStateAutomation::automationStartAreaRecording(const Rect& rect, std::optional<bool> recordsKeystrokesOverride,
    AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    startScreenRecording(
        [rect, recordsKeystrokesOverride](ScreenRecorderControl& recorder, RecorderCompletionControl::OperationCompletion done) {
            recorder.startAreaRecording(rect, std::nullopt, false, recordsKeystrokesOverride, std::move(done));
        },
        std::move(completion));
}

void AppStateAutomation::automationStartWindowRecording(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
    std::optional<bool> recordsKeystrokesOverride, AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    startScreenRecording(
        [windowID, crop, recordsKeystrokesOverride](ScreenRecorderControl& recorder, RecorderCompletionControl::OperationCompletion done) {
            recorder.startRecordingWindowByID(windowID, crop, recordsKeystrokesOverride, std::move(done));
        },
        std::move(completion));
}

std::vector<nlohmann::json> AppStateAutomation::automationCapturedWindowList(std::uint32_t windowID)
{
    return X11ShareableContent::windowList(windowID);
}

std::vector<nlohmann::json> AppStateAutomation::automationOnScreenWindowList()
{
    return X11ShareableContent::read(true, true).windows;
}

std::optional<Rect> AppStateAutomation::automationWindowSourceRect()
{
    const auto& recorder = screenRecorder();
    return recorder ? recorder->activeRecording().windowSourceRect : std::nullopt;
}

void AppStateAutomation::startScreenRecording(ScreenStart start, AutomationHandlerCompletion<AutomationRecordingStatus> completion)
{
    using Result = AutomationHandlerResult<AutomationRecordingStatus>;
    try {
        environment().lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder(errorDescription(error)))));
    }
    if (!recordingGates().acquireRecordingStartGate(RecordingStartSource::screen, std::nullopt, RecordingStartScreenshotPolicy::refuseWhileScreenshotSurfaceBusy, false))
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::busy())));
    const auto recorder = screenRecorder();
    if (!recorder) {
        recordingGates().releaseRecordingStartGate(RecordingStartSource::screen);
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder("screen recording is not available"))));
    }
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    start(*recorder, [weakState, completion = std::move(completion)](std::exception_ptr error) {
        auto state = weakState.lock();
        if (!state)
            return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder("the application is shutting down"))));
        state->recordingGates().releaseRecordingStartGate(RecordingStartSource::screen);
        if (error)
            return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder(errorDescription(error)))));
        state->recordingCompletion().setAutomationClaim({ .owned = true, .quiet = false });
        completion(Result::success(state->automationRecordingStatus()));
    });
}

void AppStateAutomation::automationSetPaused(bool paused, AutomationHandlerCompletion<AutomationDone> completion)
{
    using Result = AutomationHandlerResult<AutomationDone>;
    std::shared_ptr<RecorderCompletionControl> recorder;
    if (const auto& screen = screenRecorder(); screen && screen->isRecording())
        recorder = screen;
    else if (const auto& device = deviceCaptureRecorder(); device && device->isRecording())
        recorder = device;
    if (!recorder)
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::notRecording())));
    auto done = [completion = std::move(completion)](std::exception_ptr error) {
        if (!error)
            return completion(Result::success({}));
        try {
            std::rethrow_exception(error);
        } catch (const AutomationCommandError&) {
            completion(Result::failure(error));
        } catch (...) {
            completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder(errorDescription(error)))));
        }
    };
    if (paused)
        recorder->pauseRecording(std::move(done));
    else
        recorder->resumeRecording(std::move(done));
}

AutomationRecordingStopResult AppStateAutomation::stopResult(std::optional<double> duration)
{
    auto status = automationRecordingStatus();
    return { std::move(status), duration, automationSessionContext.recordingMarkers.markers };
}

void AppStateAutomation::automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult> completion)
{
    using Result = AutomationHandlerResult<AutomationRecordingStopResult>;
    auto& session = automationSessionContext;
    if (session.isStoppingRecording)
        return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::busy())));
    session.isStoppingRecording = true;
    auto run = std::make_shared<StopRun>();
    run->completion = std::move(completion);

    // A stop already under way, the user's or an automatic one, is taken over rather than repeated.
    const std::shared_ptr<RecorderCompletionControl> recorders[] = { screenRecorder(), deviceCaptureRecorder() };
    for (const auto& recorder : recorders) {
        if (recorder
            && recordingCompletion().automationAdoptInFlightRecordingCompletion(
                recorder->isFinalizingStop(), recorder->hasCompletedRecordingAwaitingOwnership(), std::nullopt)) {
            run->result = stopResult(std::nullopt);
            return finishStop(run, nullptr);
        }
    }
    if (const auto& screen = screenRecorder(); screen && screen->isRecording()) {
        run->recorder = screen;
        run->isScreen = true;
    } else if (const auto& device = deviceCaptureRecorder(); device && device->isRecording()) {
        run->recorder = device;
    } else {
        return finishStop(run, std::make_exception_ptr(AutomationCommandError::notRecording()));
    }

    run->projectBefore = automationBinding().projectID();
    run->claimBefore = recordingCompletion().automationClaim();
    recordingCompletion().keepAutomationFallback(run->projectBefore);
    automationBinding().awaitRecordingOutput();
    recordingCompletion().setAutomationClaim({ .owned = true, .quiet = true });

    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    run->recorder->stopRecording(RecordingStopReason::userRequested, [weakState, run](std::optional<std::filesystem::path> url, std::exception_ptr error) {
        if (auto state = weakState.lock())
            return state->stopFinished(run, std::move(url), std::move(error));
        run->completion(Result::failure(std::make_exception_ptr(AutomationCommandError::recorder("the application is shutting down"))));
    });
}

void AppStateAutomation::stopFinished(const std::shared_ptr<StopRun>& run, std::optional<std::filesystem::path> url, std::exception_ptr error)
{
    if (!error && url)
        return stopSucceeded(run, *url);
    if (!error)
        error = std::make_exception_ptr(AutomationCommandError::recorder("the recorder returned no recording"));
    stopFailed(run, std::move(error));
}

void AppStateAutomation::stopSucceeded(const std::shared_ptr<StopRun>& run, const std::filesystem::path& path)
{
    const auto url = Url::fileUrl(path.string());
    automationBinding().awaitProject(url);
    auto notice = run->recorder->consumeRecordingCompletionNoticeMessage(std::nullopt);
    deliverStopOutcome(*run, RecordingCompletionOutcome::saved(path, std::move(notice)));
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationWaitForEditorViewModel(url, recordingStopEditorTimeoutMilliseconds, [weakState, run](std::shared_ptr<EditorViewModel> editor) {
        auto state = weakState.lock();
        if (!state)
            return run->completion(AutomationHandlerResult<AutomationRecordingStopResult>::failure(
                std::make_exception_ptr(AutomationCommandError::recorder("the application is shutting down"))));
        // Without an editor yet the session keeps waiting for the file, and the status says so.
        if (editor)
            state->automationBinding().pinProject(editor->editorSessionID);
        const auto& kept = state->automationSessionContext.recordingKeptDuration;
        const double duration = kept ? *kept : run->recorder->accumulatedWallClock();
        run->result = state->stopResult(std::isfinite(duration) && duration >= 0 ? std::optional(duration) : std::nullopt);
        state->finishStop(run, nullptr);
    });
}

void AppStateAutomation::stopFailed(const std::shared_ptr<StopRun>& run, std::exception_ptr error)
{
    if (RecorderCompletionControl::isNotRecordingError(error)) {
        // The recording ended by itself meanwhile.
        const auto& recorder = *run->recorder;
        if (recordingCompletion().automationAdoptInFlightRecordingCompletion(
                recorder.isFinalizingStop(), recorder.hasCompletedRecordingAwaitingOwnership(), run->projectBefore)) {
            run->result = stopResult(std::nullopt);
            return finishStop(run, nullptr);
        }
        // Nothing will complete: a flag left set would hide the notices of the user's next recording.
        const auto claim = recordingCompletion().automationClaim();
        recordingCompletion().setAutomationClaim({ .owned = claim.owned && run->claimBefore.owned, .quiet = claim.quiet && run->claimBefore.quiet });
        recordingCompletion().forgetAutomationAdoption();
        automationBinding().restoreProjectSelection(run->projectBefore);
        return finishStop(run, std::make_exception_ptr(AutomationCommandError::notRecording()));
    }
    try {
        std::rethrow_exception(error);
    } catch (const AutomationCommandError&) {
        return finishStop(run, error);
    } catch (...) {
    }
    const auto message = errorDescription(error);
    // The fallback recorded before the stop stays for the completion flow to resolve.
    recordingCompletion().setAutomationClaim({ .owned = true, .quiet = true });
    deliverStopOutcome(*run, RecordingCompletionOutcome::failed(message));
    automationBinding().restoreProjectSelection(run->projectBefore);
    finishStop(run, std::make_exception_ptr(AutomationCommandError::recorder(message)));
}

// The screen recorder's outcome goes out once, after this turn, as the recorder's own delivery does.
void AppStateAutomation::deliverStopOutcome(const StopRun& run, RecordingCompletionOutcome outcome)
{
    if (!run.isScreen)
        return run.recorder->notifyRecordingCompletion(std::move(outcome));
    const auto& screen = screenRecorder();
    if (!screen || !screen->claimRecordingCompletionDelivery(outcome))
        return;
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    environment().mainExecutor.post([weakState, outcome = std::move(outcome)] {
        if (auto state = weakState.lock())
            state->recordingCompletion().handleRecordingCompletion(outcome);
    });
}

void AppStateAutomation::finishStop(const std::shared_ptr<StopRun>& run, std::exception_ptr error)
{
    automationSessionContext.isStoppingRecording = false;
    // The recorder may still hold the stop's callback, which holds this run.
    run->recorder.reset();
    using Result = AutomationHandlerResult<AutomationRecordingStopResult>;
    if (error)
        return run->completion(Result::failure(std::move(error)));
    run->completion(Result::success(std::move(*run->result)));
}

}
