#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/device/stopping/DeviceRecordingRescueContext.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using PhaseKind = ScreenRecordingLifecycle::Phase::Kind;
using Event = ScreenRecordingLifecycle::Event;

std::exception_ptr notRecordingError()
{
    return std::make_exception_ptr(RecordingError::notRecording());
}

// A pause still finishing its segment, or another resume, holds the segment.
bool segmentLeaseHeld(const ScreenRecordingLifecycle::Phase& phase)
{
    if (phase.kind != PhaseKind::live && phase.kind != PhaseKind::stopping)
        return false;
    return phase.lease == SegmentLease::pausing || phase.lease == SegmentLease::pauseFinalizing || phase.lease == SegmentLease::resuming;
}

}

bool DeviceCaptureRecorder::refusesSegmentOperation() const
{
    const auto kind = m_lifecycle.current.kind;
    return !isRecording.get() || kind == PhaseKind::stopping || kind == PhaseKind::finalizing;
}

void DeviceCaptureRecorder::pauseRecording(OperationCompletion completion)
{
    assertOnMainThread();
    if (refusesSegmentOperation())
        return completion(notRecordingError());
    if (isPaused.get())
        return completion(nullptr);
    if (!transitionLifecycle(Event::acquireLease(SegmentLease::pausing)))
        return completion(notRecordingError());
    accumulateWallClock(now());
    isPaused.set(true);
    recordingDuration.set(m_accumulatedWallClock);
    cancelDurationTimer();
    // No further sample reaches the writer.
    if (m_controller)
        m_controller->setSink(nullptr);
    transitionLifecycle(Event::acquireLease(SegmentLease::pauseFinalizing));
    finalizeCurrentWriter("Pause", [weakRecorder = weak_from_this(), completion = std::move(completion)](std::exception_ptr error) {
        if (auto recorder = weakRecorder.lock())
            recorder->finishPause(error, completion);
    });
}

void DeviceCaptureRecorder::finishPause(std::exception_ptr finalizeError, const OperationCompletion& completion)
{
    if (!finalizeError) {
        m_writer.reset();
        log().info("Device recording paused");
        transitionLifecycle(Event::releaseLease(SegmentLease::pausing));
        return completion(nullptr);
    }
    m_didRecordPartialFailure = true;
    std::exception_ptr rescueError;
    try {
        rescueLastSegment(DeviceRecordingRescueContext::pauseFinalize);
    } catch (...) {
        rescueError = std::current_exception();
    }
    m_writer.reset();
    log().error("Device pause: finalize failed — %{private}s", { privateField("error", errorDescription(finalizeError)) });
    transitionLifecycle(Event::releaseLease(SegmentLease::pausing));
    // The recording stays paused: it can be resumed into a new segment, or stopped.
    completion(rescueError ? rescueError : finalizeError);
}

void DeviceCaptureRecorder::resumeRecording(OperationCompletion completion, std::stop_token stop)
{
    assertOnMainThread();
    if (refusesSegmentOperation())
        return completion(notRecordingError());
    if (!isPaused.get())
        return completion(nullptr);
    resumeWhenLeaseFree(std::move(completion), std::move(stop));
}

void DeviceCaptureRecorder::resumeWhenLeaseFree(OperationCompletion completion, std::stop_token stop)
{
    if (stop.stop_requested())
        return completion(std::make_exception_ptr(CancellationError()));
    if (!segmentLeaseHeld(m_lifecycle.current))
        return resumeAfterWaiting(completion);
    m_mainExecutor.postAfter(resumeLeaseWaitSeconds, [weakRecorder = weak_from_this(), completion = std::move(completion), stop]() mutable {
        if (auto recorder = weakRecorder.lock())
            recorder->resumeWhenLeaseFree(std::move(completion), std::move(stop));
    });
}

void DeviceCaptureRecorder::resumeAfterWaiting(const OperationCompletion& completion)
{
    // A resume that waited behind another one, or behind a stop, finds nothing to resume.
    if (refusesSegmentOperation() || !isPaused.get() || !transitionLifecycle(Event::acquireLease(SegmentLease::resuming)))
        return completion(notRecordingError());
    const auto fail = [this, &completion](std::exception_ptr error) {
        transitionLifecycle(Event::releaseLease(SegmentLease::resuming));
        completion(std::move(error));
    };
    if (!m_controller)
        return fail(std::make_exception_ptr(RecordingError::recordingFailed(localized("Couldn’t resume recording the connected device."))));
    try {
        startNewSegmentWriter();
    } catch (...) {
        return fail(std::current_exception());
    }
    m_controller->setSink(m_writer);
    const auto now = this->now();
    isPaused.set(false);
    beginWallClockStretch(now);
    m_lastFrameProgressAt = now;
    const auto metrics = m_writer->metricsSnapshot();
    m_lastAppendedFrameCount = metrics.appendedFrames;
    m_lastAppendedAudioBufferCount = metrics.appendedAudioBuffers;
    startDurationTimer();
    log().info("Device recording resumed");
    transitionLifecycle(Event::releaseLease(SegmentLease::resuming));
    completion(nullptr);
}

}
