#include "app/capture/ScreenRecorder.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

using ReasonKind = RecordingTerminationReason::Kind;

// The stops the recorder asked for by itself; the application hears of them before their outcome.
bool isAutomaticStop(const RecordingTerminationReason& reason)
{
    return reason.kind() == ReasonKind::criticalDiskSpace || reason.kind() == ReasonKind::writerFailure || reason.kind() == ReasonKind::systemSleep;
}

constexpr std::string_view writerFailureNotice = "A recording problem was detected, so Kestrovane stopped and saved everything it could.";
constexpr std::string_view fullDiskNotice = "The disk is full: Kestrovane stopped the recording and kept what it had.";

std::string writerFailureText(const RecordingTerminationReason& reason)
{
    const bool diskFull = reason.writerFailureCause() == RecordingTerminationReason::WriterFailureCause::diskFull;
    return Localizer::shared().localizedString(diskFull ? fullDiskNotice : writerFailureNotice);
}

bool isNotRecording(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RecordingError& recordingError) {
        return recordingError.kind() == RecordingError::Kind::notRecording;
    } catch (...) {
        return false;
    }
}

}

void ScreenRecorder::terminate(RecordingTerminationReason reason, std::function<void()> completion)
{
    assertOnMainThread();
    // The writer's failure is read before the stop lets go of the writer: a full disk is told as such.
    if (reason.kind() == ReasonKind::writerFailure && reason.writerFailureCause() == RecordingTerminationReason::WriterFailureCause::unknown) {
        const auto& writer = recordingOutputSession().sampleBufferWriter;
        if (writer && writer->state().failedForFullDisk())
            reason = RecordingTerminationReason::writerFailure(RecordingTerminationReason::WriterFailureCause::diskFull);
    }
    stopRecording(reason, std::nullopt,
        [weakRecorder = weak_from_this(), reason, completion = std::move(completion)](std::optional<std::filesystem::path> url, std::exception_ptr error) {
            if (auto recorder = weakRecorder.lock()) {
                if (url) {
                    const auto notice = recorder->consumeRecordingCompletionNoticeMessage(recorder->savedTerminationNotice(reason));
                    if (isAutomaticStop(reason))
                        recorder->onAutoStopWillNotify(reason);
                    recorder->notifyRecordingCompletion(RecordingCompletionOutcome::saved(*url, notice));
                } else {
                    recorder->deliverTerminationFailure(error, reason);
                }
            }
            if (completion)
                completion();
        });
}

std::optional<std::string> ScreenRecorder::savedTerminationNotice(const RecordingTerminationReason& reason)
{
    const Localizer& localizer = Localizer::shared();
    switch (reason.kind()) {
    case ReasonKind::userRequested:
    case ReasonKind::appTermination:
        return std::nullopt;
    case ReasonKind::criticalDiskSpace:
        return localizer.localizedString("Recording stopped and saved because your disk is almost full.");
    case ReasonKind::writerFailure:
        return writerFailureText(reason);
    case ReasonKind::systemSleep:
        return localizer.localizedString("Recording stopped because your computer went to sleep.");
    case ReasonKind::streamStopped:
        return errorMapper().unexpectedStopNoticeMessage(*reason.classification(), true);
    }
    return std::nullopt;
}

void ScreenRecorder::deliverTerminationFailure(std::exception_ptr error, const RecordingTerminationReason& reason)
{
    // Another path stopped the recording first; that path delivers.
    if (isNotRecording(error))
        return;
    std::string notice;
    switch (reason.kind()) {
    case ReasonKind::userRequested:
    case ReasonKind::appTermination:
        notice = errorDescription(error);
        break;
    case ReasonKind::criticalDiskSpace:
    case ReasonKind::systemSleep:
        onAutoStopWillNotify(reason);
        notice = errorDescription(error);
        break;
    case ReasonKind::writerFailure:
        onAutoStopWillNotify(reason);
        notice = writerFailureText(reason);
        break;
    case ReasonKind::streamStopped:
        notice = errorMapper().unexpectedStopNoticeMessage(*reason.classification(), false);
        log().error("Failed to finalize recording after unexpected stop: %s", { publicField("error", errorDescription(error)) });
        captureMessage("Recording unexpected stop finalize failed", CrashReportLevel::error);
        break;
    }
    notifyRecordingCompletion(RecordingCompletionOutcome::failed(std::move(notice)));
}

}
