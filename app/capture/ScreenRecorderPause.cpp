#include "app/capture/ScreenRecorder.h"
#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/session/handoff/RecordingRescueContext.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>

namespace kestrovane {

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Event = ScreenRecordingLifecycle::Event;

// Seconds from `earlier` to `later`, never negative; what cannot be measured counts as none.
double elapsedSeconds(Iso8601::Instant earlier, Iso8601::Instant later)
{
    const double seconds = std::chrono::duration<double>(later - earlier).count();
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

std::exception_ptr notRecording()
{
    return std::make_exception_ptr(RecordingError::notRecording());
}

}

bool ScreenRecorder::refusesSegmentOperation() const
{
    if (!isRecording.get() || isStoppingCapture() || isReconnecting.get())
        return true;
    const auto& phase = m_lifecycle.current;
    return phase.kind == Kind::live && (phase.lease == SegmentLease::pausing || phase.lease == SegmentLease::resuming);
}

void ScreenRecorder::releaseLeaseAndFail(SegmentLease lease, std::exception_ptr error, const SegmentOperationCompletion& completion)
{
    transitionLifecycle(Event::releaseLease(lease));
    completion(std::move(error));
}

void ScreenRecorder::pauseRecording(SegmentOperationCompletion completion)
{
    assertOnMainThread();
    if (refusesSegmentOperation())
        return completion(notRecording());
    if (isPaused.get())
        return completion(nullptr);
    if (!transitionLifecycle(Event::acquireLease(SegmentLease::pausing)))
        return completion(notRecording());
    addBreadcrumb("recording", "pause requested", { { "segmentCount", m_recordingOutputSession->segmentURLs.size() } });
    // A computer going to sleep paused the recording at the moment it began to.
    const auto pauseMoment = m_systemSleep->boundary().value_or(now());
    m_cursorTracker->pauseTracking();
    if (m_keystrokeTracker)
        m_keystrokeTracker->pauseTracking();
    // The trackers' pause lets other main-thread work run, a stop among it.
    m_mainExecutor.post([weakRecorder = weak_from_this(), pauseMoment, completion = std::move(completion)]() mutable {
        if (auto recorder = weakRecorder.lock())
            recorder->pauseAfterTrackers(pauseMoment, std::move(completion));
    });
}

void ScreenRecorder::pauseAfterTrackers(Iso8601::Instant pauseMoment, SegmentOperationCompletion completion)
{
    // A stop that began meanwhile takes over; the trackers stay paused for it.
    if (isStoppingCapture())
        return releaseLeaseAndFail(SegmentLease::pausing, notRecording(), completion);
    auto snapshot = makeSessionSnapshot();
    if (snapshot.segmentStartWallClock)
        snapshot.accumulatedWallClock += elapsedSeconds(*snapshot.segmentStartWallClock, pauseMoment);
    snapshot.segmentStartWallClock.reset();
    snapshot.recordingDuration = snapshot.accumulatedWallClock;
    snapshot.isPaused = true;
    applySessionSnapshot(snapshot);
    transitionLifecycle(Event::acquireLease(SegmentLease::pauseFinalizing));
    const RecordingOutputSession& session = *m_recordingOutputSession;
    stopAndFinalizeWriter(session.stream, session.accumulatedWallClock, "Pause", {},
        [weakRecorder = weak_from_this(), completion = std::move(completion)](std::shared_ptr<const Error> error) mutable {
            if (auto recorder = weakRecorder.lock())
                recorder->finishPause(std::move(error), std::move(completion));
        });
}

void ScreenRecorder::finishPause(std::shared_ptr<const Error> finalizeError, SegmentOperationCompletion completion)
{
    RecordingOutputSession& session = *m_recordingOutputSession;
    if (!finalizeError) {
        appendCursorVideoSegmentTiming(session.sampleBufferWriter, "Pause");
        closeInputSidecar();
        session.stream.reset();
        session.sampleBufferWriter.reset();
        m_duration->stopDurationTimer();
        log().info("Recording paused");
        addBreadcrumb("recording", "paused", { { "segmentCount", session.segmentURLs.size() } });
        transitionLifecycle(Event::releaseLease(SegmentLease::pausing));
        completion(nullptr);
        return;
    }
    closeInputSidecar();
    // The segment's sidecar is whole on disk before it goes to rescue storage with its movie.
    m_inputSidecars->whenWritesComplete([weakRecorder = weak_from_this(), finalizeError, completion = std::move(completion)] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        std::exception_ptr rescueError;
        try {
            recorder->rescueLastSegment(RecordingRescueContext::pauseFinalize);
        } catch (...) {
            rescueError = std::current_exception();
        }
        RecordingOutputSession& session = *recorder->m_recordingOutputSession;
        session.stream.reset();
        session.sampleBufferWriter.reset();
        recorder->m_duration->stopDurationTimer();
        log().error("Pause: finalize failed — %s", { publicField("error", finalizeError->message()) });
        if (rescueError)
            log().error("Pause: rescuing the last segment also failed — %{private}s", { privateField("error", errorDescription(rescueError)) });
        captureMessage("Recording pause finalize failed", CrashReportLevel::error);
        // The recording stays paused: it can be resumed into a new segment, or stopped.
        recorder->releaseLeaseAndFail(SegmentLease::pausing, std::make_exception_ptr(*finalizeError), completion);
    });
}

void ScreenRecorder::resumeRecording(SegmentOperationCompletion completion)
{
    assertOnMainThread();
    if (refusesSegmentOperation())
        return completion(notRecording());
    if (!isPaused.get())
        return completion(nullptr);
    if (m_systemSleep->refusesStart())
        return completion(std::make_exception_ptr(systemSleepInterruptionError()));
    m_systemSleep->clearBoundary();
    if (!transitionLifecycle(Event::acquireLease(SegmentLease::resuming)))
        return completion(notRecording());
    if (!m_captureTarget.contentFilter())
        return releaseLeaseAndFail(SegmentLease::resuming, std::make_exception_ptr(RecordingError::noDisplaySelected()), completion);
    addBreadcrumb("recording", "resume requested", { { "segmentCount", m_recordingOutputSession->segmentURLs.size() } });
    startNewSegmentCapture(*m_captureTarget.contentFilter(), true,
        [weakRecorder = weak_from_this(), completion = std::move(completion)](std::optional<SegmentCaptureStart>, std::exception_ptr error) mutable {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (error)
                return recorder->releaseLeaseAndFail(SegmentLease::resuming, error, completion);
            recorder->resumeAfterSegmentStart(std::move(completion));
        });
}

void ScreenRecorder::resumeAfterSegmentStart(SegmentOperationCompletion completion)
{
    // A stop that began during the start finishes the new segment itself.
    if (isStoppingCapture())
        return releaseLeaseAndFail(SegmentLease::resuming, notRecording(), completion);
    m_cursorTracker->resumeTracking();
    if (m_keystrokeTracker)
        m_keystrokeTracker->resumeTracking();
    m_mainExecutor.post([weakRecorder = weak_from_this(), completion = std::move(completion)] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (recorder->isStoppingCapture())
            return recorder->releaseLeaseAndFail(SegmentLease::resuming, notRecording(), completion);
        // The paused gap never reaches the duration: the next tick counts from now.
        const auto now = recorder->now();
        auto snapshot = recorder->makeSessionSnapshot();
        snapshot.isPaused = false;
        snapshot.segmentStartWallClock = now;
        snapshot.lastTickTime = now;
        recorder->applySessionSnapshot(snapshot);
        recorder->m_duration->startDurationTimer();
        log().info("Recording resumed");
        addBreadcrumb("recording", "resumed", { { "segmentCount", recorder->m_recordingOutputSession->segmentURLs.size() } });
        recorder->transitionLifecycle(Event::releaseLease(SegmentLease::resuming));
        completion(nullptr);
    });
}

double ScreenRecorder::currentRecordingDuration(Iso8601::Instant at) const
{
    const auto snapshot = makeSessionSnapshot();
    const auto end = m_systemSleep->boundary().value_or(at);
    double running = 0;
    if (isRecording.get() && !snapshot.isPaused)
        running = elapsedSeconds(snapshot.segmentStartWallClock.value_or(end), end);
    return snapshot.accumulatedWallClock + running;
}

}
