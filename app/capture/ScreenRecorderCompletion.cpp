#include "app/capture/ScreenRecorder.h"
#include "app/capture/session/handoff/RecordingCompletionNotice.h"

#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

bool ScreenRecorder::claimRecordingCompletionDelivery(const RecordingCompletionOutcome& outcome)
{
    if (!m_hasDeliveredTerminalCompletion) {
        m_hasDeliveredTerminalCompletion = true;
        return true;
    }
    log().info("Ignoring duplicate terminal recording completion: outcome=" + std::string(outcome.logName()));
    return false;
}

void ScreenRecorder::notifyRecordingCompletion(RecordingCompletionOutcome outcome)
{
    assertOnMainThread();
    // The claim is taken now, so two stop paths finishing in the same turn still deliver one outcome;
    // the handler runs after the caller has finished its own work.
    if (!claimRecordingCompletionDelivery(outcome))
        return;
    m_mainExecutor.post([weakRecorder = weak_from_this(), outcome = std::move(outcome)] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        // A copy: the handler may install another one while it runs.
        auto handler = recorder->onRecordingCompletion;
        if (handler)
            handler(outcome);
    });
}

std::optional<std::string> ScreenRecorder::consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary)
{
    assertOnMainThread();
    RecordingOutputSession& session = *m_recordingOutputSession;
    std::optional<std::string> partialFailure;
    if (session.didRecordPartialFailure)
        partialFailure = Localizer::shared().localizedString("Some video or audio data may be missing or degraded. Review the recording before exporting.");
    std::optional<std::string> segmentLoss = std::move(session.segmentLossNotice);
    session.didRecordPartialFailure = false;
    session.segmentLossNotice.reset();
    return combinedRecordingCompletionNotice(primary, segmentLoss, partialFailure);
}

}
