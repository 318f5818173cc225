#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

bool isRecordingOn(const RecorderLifecycleReading* recorder)
{
    return recorder && recorder->isRecording();
}

}

const Log& AppState::automationLogger()
{
    static const Log log("AutomationServer");
    return log;
}

void AppState::stopActiveRecording()
{
    std::weak_ptr<AppState> weakState = weak_from_this();
    if (isRecordingOn(m_screenRecorder.get())) {
        // The recorder delivers the outcome to the completion handler itself.
        onMain([](AppState& state) { state.m_screenRecorder->terminate(RecordingStopReason::userRequested, {}); });
        return;
    }
    if (!isRecordingOn(m_deviceCaptureRecorder.get()))
        return;
    onMain([](AppState& state) {
        std::weak_ptr<DeviceRecorderControl> weakRecorder = state.m_deviceCaptureRecorder;
        state.m_deviceCaptureRecorder->stopRecording(RecordingStopReason::userRequested,
            [weakRecorder](std::optional<std::filesystem::path> url, std::exception_ptr error) {
                auto recorder = weakRecorder.lock();
                if (!recorder)
                    return;
                if (url) {
                    auto notice = recorder->consumeRecordingCompletionNoticeMessage(std::nullopt);
                    recorder->notifyRecordingCompletion(RecordingCompletionOutcome::saved(std::move(*url), std::move(notice)));
                    return;
                }
                // The recording already ended on another road, which delivered its own outcome.
                if (RecorderCompletionControl::isNotRecordingError(error))
                    return;
                recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(errorDescription(error)));
            });
    });
}

void AppState::toggleActiveRecordingPause()
{
    RecorderCompletionControl* recorder = nullptr;
    if (isRecordingOn(m_screenRecorder.get()))
        recorder = m_screenRecorder.get();
    else if (isRecordingOn(m_deviceCaptureRecorder.get()))
        recorder = m_deviceCaptureRecorder.get();
    if (!recorder)
        return;
    const bool screen = recorder == m_screenRecorder.get();
    onMain([screen](AppState& state) {
        RecorderCompletionControl* recorder = screen ? static_cast<RecorderCompletionControl*>(state.m_screenRecorder.get())
                                                     : static_cast<RecorderCompletionControl*>(state.m_deviceCaptureRecorder.get());
        auto completion = [weakState = state.weak_from_this()](std::exception_ptr error) {
            auto state = weakState.lock();
            if (!state || !error || RecorderCompletionControl::isNotRecordingError(error))
                return;
            state->errors().showError(errorDescription(error));
        };
        // Decided only now: an earlier toggle may have changed it since this one was asked for.
        if (recorder->isPaused())
            recorder->resumeRecording(std::move(completion));
        else
            recorder->pauseRecording(std::move(completion));
    });
}

void AppState::autoStopRecordingForCriticalDiskSpace()
{
    if (!isRecordingOn(m_screenRecorder.get()) || m_screenRecorder->lifecycle().isBusy(true))
        return;
    onMain([](AppState& state) { state.m_screenRecorder->terminate(RecordingStopReason::criticalDiskSpace, {}); });
}

void AppState::autoStopRecordingForWriterFailure()
{
    if (!isRecordingOn(m_screenRecorder.get()) || m_screenRecorder->lifecycle().isBusy(true))
        return;
    onMain([](AppState& state) { state.m_screenRecorder->terminate(RecordingStopReason::writerFailure, {}); });
}

void AppState::presentRecordingStopFailure(const std::optional<std::string>& message, bool automationOwned, std::string_view source)
{
    if (!message)
        return;
    if (automationOwned) {
        automationLogger().error("[auto] recording stop failure not shown as a modal (automation-owned " + std::string(source)
            + " completion; already returned to the caller): " + *message);
        return;
    }
    errors().showError(*message);
}

}
