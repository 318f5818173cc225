#include "app/capture/ScreenRecorder.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"
#include "app/capture/session/stopping/RecordingFinalizeLimits.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/FailureDiagnostics.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrovane {

namespace {

using Event = ScreenRecordingLifecycle::Event;

double reconnectSecondsBetween(Iso8601::Instant earlier, Iso8601::Instant later)
{
    return std::chrono::duration<double>(later - earlier).count();
}

}

// One reconnect between its suspensions.
struct ScreenRecorder::ReconnectRun {
    Iso8601::Instant attemptTime;
    double remainingWait = 0;
    std::function<void(bool)> completion;
};

void ScreenRecorder::finalizeCurrentSegmentAndReconnect(std::function<void(bool)> completion)
{
    assertOnMainThread();
    if (!isRecording.get() || isPaused.get() || !m_captureTarget.contentFilter())
        return completion(false);
    const auto attemptTime = now();
    if (!m_reconnectBudget.windowAdmits(attemptTime)) {
        m_recordingOutputSession->didRecordPartialFailure = true;
        addBreadcrumb("recording.reconnect", "sliding window limit reached", { { "attemptsInWindow", m_reconnectBudget.attemptDates().size() } });
        captureMessage("Recording reconnect sliding-window limit reached", CrashReportLevel::warning);
        return completion(false);
    }
    const auto reconnects = m_recordingStateStore->streamReconnectCount;
    if (reconnects >= RecordingReconnectBudget::maxStreamReconnects) {
        m_recordingOutputSession->didRecordPartialFailure = true;
        addBreadcrumb("recording.reconnect", "max attempts reached", { { "attempts", reconnects } });
        captureMessage("Recording reconnect max attempts reached", CrashReportLevel::warning);
        return completion(false);
    }
    m_reconnectBudget.recordAttempt(attemptTime);
    if (!transitionLifecycle(Event::acquireLease(SegmentLease::reconnecting)))
        return completion(false);
    auto run = std::make_shared<ReconnectRun>();
    run->attemptTime = attemptTime;
    run->remainingWait = RecordingReconnectBudget::waitSeconds(
        static_cast<int>(std::min<std::int64_t>(reconnects, RecordingReconnectBudget::maxStreamReconnects)));
    run->completion = std::move(completion);
    waitBeforeReconnect(run);
}

void ScreenRecorder::waitBeforeReconnect(const std::shared_ptr<ReconnectRun>& run)
{
    // In slices, so that a stop beginning meanwhile gets the lease back within one of them.
    if (run->remainingWait > 1e-9 && !isStoppingCapture()) {
        const double slice = std::min(run->remainingWait, RecordingReconnectBudget::waitSliceSeconds);
        m_mainExecutor.postAfter(slice, [weakRecorder = weak_from_this(), run, slice] {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            run->remainingWait -= slice;
            recorder->waitBeforeReconnect(run);
        });
        return;
    }
    if (!isRecording.get() || isPaused.get() || isStoppingCapture())
        return abortReconnect(run);

    // The duration stops at the attempt and does not grow through the wait and the gap.
    auto snapshot = makeSessionSnapshot();
    double elapsed = snapshot.segmentStartWallClock ? reconnectSecondsBetween(*snapshot.segmentStartWallClock, run->attemptTime) : 0;
    if (!std::isfinite(elapsed) || elapsed < 0)
        elapsed = 0;
    addBreadcrumb("recording.reconnect", "attempt", { { "attempt", snapshot.streamReconnectCount + 1 }, { "segmentElapsed", elapsed } });
    if (snapshot.segmentStartWallClock)
        snapshot.accumulatedWallClock += elapsed;
    snapshot.segmentStartWallClock.reset();
    // The ticks of the wait are taken back, and the gap adds none.
    snapshot.recordingDuration = snapshot.accumulatedWallClock;
    applySessionSnapshot(snapshot);

    RecordingOutputSession& session = *m_recordingOutputSession;
    auto writer = session.sampleBufferWriter;
    if (!writer) {
        closeInputSidecar();
        session.stream.reset();
        return startReconnectedSegment(run);
    }
    writer->notifyCaptureEnded();
    // The stream has already ended: the segment ends now, its last picture held up to this moment, so
    // that its tracks end together. Without an end the muxer can be handed video behind the sound it
    // already wrote, which FFmpeg's MOV muxer aborts the process on.
    writer->finishWriting(RecordingFinalizeLimits::finishWritingTimeoutSeconds(elapsed), m_mainExecutor.clock().hostNow(), {},
        [weakRecorder = weak_from_this(), run, writer](SampleBufferWriter::FinishOutcome outcome) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (auto* failure = std::get_if<std::shared_ptr<const Error>>(&outcome)) {
                recorder->reportFinalizeFailure(*writer, *failure, "reconnect", "Recording reconnect segment finalize failed");
                return recorder->finishSegmentForReconnect(run);
            }
            recorder->appendCursorVideoSegmentTiming(writer, "Reconnect");
            recorder->closeInputSidecar();
            const auto& result = std::get<SampleBufferWriterFinishResult>(outcome);
            if (const auto* partial = std::get_if<SampleBufferWriterFinishResult::CompletedWithPartialFailure>(&result.value)) {
                const auto diagnostics = partial->error ? FailureDiagnostics::data(*partial->error) : DiagnosticData {};
                log().error("reconnect: segment finalized with partial failure: domain=%{public}s code=%{public}ld description=%{private}s",
                    { publicField("domain", diagnosticText(diagnostics, "domain")), publicField("code", diagnosticText(diagnostics, "code")),
                        privateField("description", partial->error ? partial->error->message() : std::string()) });
                recorder->recordPartialFinish(*writer, partial->error, "reconnect");
            }
            RecordingOutputSession& session = *recorder->m_recordingOutputSession;
            session.stream.reset();
            session.sampleBufferWriter.reset();
            recorder->startReconnectedSegment(run);
        });
}

void ScreenRecorder::finishSegmentForReconnect(const std::shared_ptr<ReconnectRun>& run)
{
    // The damaged segment goes to rescue storage with its whole sidecar; the recording goes on.
    closeInputSidecar();
    m_inputSidecars->whenWritesComplete([weakRecorder = weak_from_this(), run] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        try {
            recorder->rescueLastSegment(RecordingRescueContext::reconnectFinalize);
        } catch (...) {
            log().error("Reconnect rescue transaction failed: %{private}s", { privateField("error", errorDescription(std::current_exception())) });
            captureMessage("Recording reconnect rescue transaction failed", CrashReportLevel::error);
            return recorder->abortReconnect(run);
        }
        RecordingOutputSession& session = *recorder->m_recordingOutputSession;
        session.stream.reset();
        session.sampleBufferWriter.reset();
        recorder->startReconnectedSegment(run);
    });
}

void ScreenRecorder::startReconnectedSegment(const std::shared_ptr<ReconnectRun>& run)
{
    if (!isRecording.get() || isPaused.get() || isStoppingCapture() || !m_captureTarget.contentFilter())
        return abortReconnect(run);
    startNewSegmentCapture(*m_captureTarget.contentFilter(), true, [weakRecorder = weak_from_this(), run](std::optional<SegmentCaptureStart>, std::exception_ptr error) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        auto snapshot = recorder->makeSessionSnapshot();
        if (error) {
            addBreadcrumb("recording.reconnect", "failed", { { "attempt", snapshot.streamReconnectCount + 1 } });
            captureMessage("Recording reconnect start failed", CrashReportLevel::error);
            return recorder->abortReconnect(run);
        }
        const auto now = recorder->now();
        snapshot.streamReconnectCount += 1;
        snapshot.segmentStartWallClock = now;
        snapshot.lastTickTime = now;
        recorder->applySessionSnapshot(snapshot);
        addBreadcrumb("recording.reconnect", "succeeded", { { "segmentCount", recorder->m_recordingOutputSession->segmentURLs.size() } });
        recorder->transitionLifecycle(Event::releaseLease(SegmentLease::reconnecting));
        run->completion(true);
    });
}

void ScreenRecorder::abortReconnect(const std::shared_ptr<ReconnectRun>& run)
{
    transitionLifecycle(Event::releaseLease(SegmentLease::reconnecting));
    run->completion(false);
}

}
