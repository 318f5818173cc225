#include "app/capture/device/DeviceCaptureRecorder.h"

#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using PhaseKind = ScreenRecordingLifecycle::Phase::Kind;

bool isStoppingOrFinalizing(const ScreenRecordingLifecycle& lifecycle)
{
    return lifecycle.current.kind == PhaseKind::stopping || lifecycle.current.kind == PhaseKind::finalizing;
}

}

void DeviceCaptureRecorder::receiveDeviceLost(const DeviceLostReason& reason)
{
    assertOnMainThread();
    if (isStoppingOrFinalizing(m_lifecycle))
        return;
    if (isPreparingRecording.get() && !isRecording.get()) {
        // The start handles it once the recording is live; the first report wins.
        if (!m_pendingDeviceLossDuringStart)
            m_pendingDeviceLossDuringStart = reason;
        return;
    }
    handleDeviceLost(reason);
}

void DeviceCaptureRecorder::handleDeviceLost(const DeviceLostReason& reason)
{
    assertOnMainThread();
    if (!isRecording.get() || isStoppingOrFinalizing(m_lifecycle))
        return;
    log().error("Device lost mid-recording: %{public}s", { publicField("reason", reason.description()) });
    m_mainExecutor.post([recorder = shared_from_this(), message = deviceLossMessage(reason)]() mutable {
        recorder->stopAfterDeviceLoss(std::move(message));
    });
}

std::string DeviceCaptureRecorder::deviceLossMessage(const DeviceLostReason& reason) const
{
    switch (reason.kind) {
    case DeviceLostReason::Kind::runtimeError:
    case DeviceLostReason::Kind::interrupted:
        return localized("The device connection was lost. Kestrovane saved the recording up to that point.");
    case DeviceLostReason::Kind::disconnected:
        return localized("The device was disconnected. Kestrovane saved the recording up to that point.");
    case DeviceLostReason::Kind::stalled:
        return localized("The video from the device stopped, so Kestrovane saved the recording up to that point.");
    }
    return localized("The device connection was lost. Kestrovane saved the recording up to that point.");
}

}
