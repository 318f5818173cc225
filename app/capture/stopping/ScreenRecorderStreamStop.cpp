#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"
#include "app/capture/ScreenRecorder.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using UnexpectedStopReason = RecordingErrorMapper::UnexpectedStopReason;

}

bool ScreenRecorder::isStoppingCapture() const
{
    const auto& phase = m_lifecycle.current;
    return phase.kind == Kind::stopping || phase.kind == Kind::finalizing
        || (phase.kind == Kind::live && phase.lease == SegmentLease::pauseFinalizing);
}

void ScreenRecorder::streamDidStopWithError(const std::weak_ptr<CaptureStream>& stopped, const ScreenCaptureErrorSnapshot& snapshot)
{
    assertOnMainThread();
    const auto& phase = m_lifecycle.current;
    // A pause or resume step in flight decides whether this stream is still ours and whether its stop
    // was asked for; the report is judged once it moved on.
    if (phase.kind == Kind::live && (phase.lease == SegmentLease::pausing || phase.lease == SegmentLease::resuming)) {
        m_mainExecutor.postAfter(streamStopLeaseWaitSeconds, [weakRecorder = weak_from_this(), stopped, snapshot] {
            if (auto recorder = weakRecorder.lock())
                recorder->streamDidStopWithError(stopped, snapshot);
        });
        return;
    }
    const auto stoppedStream = stopped.lock();
    const auto& current = m_recordingOutputSession->stream;
    if (!current || stoppedStream != current) {
        log().error("Ignoring didStopWithError from stale stream instance");
        return;
    }
    const bool stoppingCapture = isStoppingCapture();
    if (stoppingCapture) {
        log().info("Ignoring didStopWithError during intentional stop");
        return;
    }
    log().error("Stream stopped with error: %{private}s domain=%{public}s code=%{public}ld",
        { privateField("error", snapshot.localizedDescription), publicField("domain", snapshot.domain), publicField("code", snapshot.code) });
    addBreadcrumb("recording.stream", "stopped with error",
        { { "domain", snapshot.domain }, { "code", snapshot.code }, { "isRecording", isRecording.get() }, { "isStoppingCapture", stoppingCapture } });
    const bool permissionLost = CapturePermissionService::isScreenCapturePermissionDenied(snapshot.error());
    if (!isRecording.get() && isPreparingRecording.get()) {
        if (permissionLost) {
            permissionStatus.set(PermissionStatus::denied);
            m_pendingStreamFailureDuringStart = RecordingError::permissionDenied();
        } else {
            m_pendingStreamFailureDuringStart = RecordingError::recordingFailedLocalizing("Recording couldn\u2019t start. Check screen recording access and try again.");
        }
        log().error("Latched terminal stream error during recording start");
        return;
    }
    const auto reason = RecordingErrorMapper::unexpectedStopReason(snapshot.domain, snapshot.code, permissionLost);
    if (permissionLost) {
        permissionStatus.set(PermissionStatus::denied);
        if (isRecording.get())
            handleUnexpectedStreamStop(UnexpectedStopReason::permissionDenied, "permission-denied", [] { });
        return;
    }
    if (!isRecording.get()) {
        errorMessage.set(snapshot.localizedDescription);
        return;
    }
    std::string context = "unexpected";
    if (reason == UnexpectedStopReason::userStopped)
        context = "user-stopped";
    else
        captureMessage("Recording stream stopped unexpectedly",
            reason == UnexpectedStopReason::systemStopped ? CrashReportLevel::warning : CrashReportLevel::error);
    handleUnexpectedStreamStop(reason, std::move(context), [] { });
}

void ScreenRecorder::handleUnexpectedStreamStop(RecordingErrorMapper::UnexpectedStopReason reason, std::string context,
    std::function<void()> completion)
{
    assertOnMainThread();
    if (reason != UnexpectedStopReason::systemStopped) {
        terminateAfterStreamStop(reason, std::move(context), std::move(completion));
        return;
    }
    log().info("System stop (-3821) during recording; attempting reconnect");
    // Later reports about the old stream are stale from now on.
    m_recordingOutputSession->stream.reset();
    finalizeCurrentSegmentAndReconnect(
        [weakRecorder = weak_from_this(), reason, context = std::move(context), completion = std::move(completion)](bool reconnected) mutable {
            auto recorder = weakRecorder.lock();
            if (!recorder || reconnected) {
                completion();
                return;
            }
            recorder->terminateAfterStreamStop(reason, std::move(context), std::move(completion));
        });
}

void ScreenRecorder::terminateAfterStreamStop(RecordingErrorMapper::UnexpectedStopReason reason, std::string context, std::function<void()> completion)
{
    log().info("Stream stopped unexpectedly during recording; attempting to save recorded content");
    m_recordingOutputSession->stream.reset();
    terminate(RecordingTerminationReason::streamStopped(reason, std::move(context)), std::move(completion));
}

}
