#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/session/handoff/RecordingCompletionNotice.h"
#include "platform/log/Log.h"

namespace kestrovane {

std::optional<std::string> DeviceCaptureRecorder::consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary)
{
    assertOnMainThread();
    std::optional<std::string> partialFailure;
    if (m_didRecordPartialFailure)
        partialFailure = localized("Some video or audio data may be missing or degraded. Review the recording before exporting.");
    auto segmentLoss = std::exchange(m_segmentLossNotice, std::nullopt);
    m_didRecordPartialFailure = false;
    return kestrovane::combinedRecordingCompletionNotice(primary, segmentLoss, partialFailure);
}

void DeviceCaptureRecorder::notifyRecordingCompletion(RecordingCompletionOutcome outcome)
{
    assertOnMainThread();
    if (m_hasDeliveredTerminalCompletion) {
        log().info("Ignoring duplicate device terminal recording completion");
        return;
    }
    m_hasDeliveredTerminalCompletion = true;
    // A copy: the handler may install another one while it runs.
    auto handler = onRecordingCompletion;
    if (handler)
        handler(outcome);
}

}
