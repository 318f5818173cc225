#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

// The recording error a stop failed with, if it is one.
std::optional<RecordingError::Kind> recordingErrorKind(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RecordingError& recordingError) {
        return recordingError.kind();
    } catch (...) {
        return std::nullopt;
    }
}

}

void DeviceCaptureRecorder::stopAfterDeviceLoss(std::string message)
{
    stopRecording(RecordingTerminationReason::streamStopped(RecordingErrorMapper::UnexpectedStopReason::unexpected, "device-capture"),
        [weakRecorder = weak_from_this(), message = std::move(message)](TerminableRecorder::StopResult result) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (const auto* url = std::get_if<std::filesystem::path>(&result))
                return recorder->notifyRecordingCompletion(
                    RecordingCompletionOutcome::saved(*url, recorder->consumeRecordingCompletionNoticeMessage(message)));
            const auto error = std::get<std::exception_ptr>(result);
            const auto kind = recordingErrorKind(error);
            if (!kind)
                return recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(errorDescription(error)));
            switch (*kind) {
            case RecordingError::Kind::notRecording:
                // Someone else stopped the recording and delivers its outcome.
                return;
            case RecordingError::Kind::emptyRecording:
                // Nothing was kept, so the loss message's "saved" would not hold.
                return recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(errorDescription(error)));
            case RecordingError::Kind::recordingFailed:
                // The files went to rescue storage: what was recorded is kept.
                log().error("Device lost: finalize also failed — %{private}s", { privateField("error", errorDescription(error)) });
                return recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(message));
            default:
                return recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(errorDescription(error)));
            }
        });
}

void DeviceCaptureRecorder::autoStopForCriticalDiskSpace()
{
    stopAutomatically(RecordingTerminationReason::criticalDiskSpace(), "Recording stopped and saved because your disk is almost full.", false);
}

void DeviceCaptureRecorder::autoStopForWriterFailure()
{
    using Cause = RecordingTerminationReason::WriterFailureCause;
    // A movie that met a full disk is told as such.
    if (m_writer && m_writer->state().failedForFullDisk())
        return stopAutomatically(RecordingTerminationReason::writerFailure(Cause::diskFull),
            "The disk is full: Kestrovane stopped the recording and kept what it had.", true);
    stopAutomatically(RecordingTerminationReason::writerFailure(),
        "A recording problem was detected, so Kestrovane stopped and saved everything it could.", true);
}

void DeviceCaptureRecorder::stopAutomatically(RecordingTerminationReason reason, std::string message, bool failureShowsMessage)
{
    assertOnMainThread();
    const auto phase = m_lifecycle.current.kind;
    if (!isRecording.get() || phase == ScreenRecordingLifecycle::Phase::Kind::stopping || phase == ScreenRecordingLifecycle::Phase::Kind::finalizing)
        return;
    m_mainExecutor.post([weakRecorder = weak_from_this(), reason = std::move(reason), message = std::move(message), failureShowsMessage]() mutable {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        const auto text = recorder->localized(message.c_str());
        recorder->stopRecording(std::move(reason), [weakRecorder, text, failureShowsMessage](TerminableRecorder::StopResult result) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (const auto* url = std::get_if<std::filesystem::path>(&result))
                return recorder->notifyRecordingCompletion(RecordingCompletionOutcome::saved(*url, recorder->consumeRecordingCompletionNoticeMessage(text)));
            const auto error = std::get<std::exception_ptr>(result);
            if (recordingErrorKind(error) == RecordingError::Kind::notRecording)
                return;
            recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(failureShowsMessage ? text : errorDescription(error)));
        });
    });
}

}
