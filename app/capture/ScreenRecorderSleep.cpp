#include "app/capture/ScreenRecorder.h"

#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/power/SystemSleepObserver.h"

namespace kestrovane {

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Phase = ScreenRecordingLifecycle::Phase;

// The lease whose segment a paused recording may still have open: the one held while live, or the
// one a stop waits for.
std::optional<SegmentLease> openSegmentLease(const Phase& phase)
{
    if (phase.kind == Kind::live || phase.kind == Kind::stopping)
        return phase.lease;
    return std::nullopt;
}

}

void ScreenRecorder::installSystemSleepObservers()
{
    if (!m_makeSystemSleepObserver)
        return;
    SystemSleepObserver::Handlers handlers {
        .willSleep =
            [weakRecorder = weak_from_this()] {
                if (auto recorder = weakRecorder.lock())
                    recorder->systemWillSleep();
            },
        .didWake =
            [weakRecorder = weak_from_this()] {
                if (auto recorder = weakRecorder.lock())
                    recorder->systemDidWake();
            },
    };
    try {
        m_systemSleep.observeWith(m_makeSystemSleepObserver(m_mainExecutor, std::move(handlers)));
    } catch (const Error& error) {
        log().info("System sleep is not observed: %s", { publicField("error", error.message()) });
    }
}

void ScreenRecorder::systemWillSleep()
{
    assertOnMainThread();
    const Clock& clock = m_mainExecutor.clock();
    prepareForSystemSleep(clock.wallNow(), clock.hostNow());
    // The writer is sealed: the computer may go to sleep now, whatever the sleep task still does.
    m_systemSleep.releaseSleepDelay();
}

void ScreenRecorder::systemDidWake()
{
    assertOnMainThread();
    m_systemSleep.wake();
}

void ScreenRecorder::prepareForSystemSleep(Iso8601::Instant now, double hostTime)
{
    assertOnMainThread();
    m_systemSleep.beginSleep();
    // Also while a start prepares: its writer takes nothing captured after the computer went to sleep.
    if (auto& writer = m_recordingOutputSession->sampleBufferWriter)
        writer->markSystemSleepCaptureEnd(hostTime);
    if (!isRecording.get())
        return;
    const Phase& phase = m_lifecycle.current;
    if (isPaused.get()) {
        // A paused recording has no open segment unless a pause or resume is still working on one.
        const auto lease = openSegmentLease(phase);
        if (!lease || *lease == SegmentLease::reconnecting)
            return;
    }
    if (m_systemSleep.boundary())
        return;
    m_systemSleep.sealAt(now);
    recordingDuration.set(currentRecordingDuration(now));
    stopDurationTimer();
    if (isFinalizingStop.get())
        return;
    const bool segmentOperationRuns = phase.kind == Kind::live
        && (phase.lease == SegmentLease::pausing || phase.lease == SegmentLease::pauseFinalizing || phase.lease == SegmentLease::resuming);
    const bool mustEnd = isReconnecting.get() || phase.kind == Kind::stopping || phase.kind == Kind::finalizing || segmentOperationRuns;
    m_systemSleep.beginTask();
    m_mainExecutor.post([weakRecorder = weak_from_this(), mustEnd] {
        if (auto recorder = weakRecorder.lock())
            recorder->runSystemSleepTask(mustEnd);
    });
}

void ScreenRecorder::runSystemSleepTask(bool mustEnd)
{
    if (!isRecording.get() || isFinalizingStop.get()) {
        m_systemSleep.endTask();
        return;
    }
    const auto clearTask = [weakRecorder = weak_from_this()] {
        if (auto recorder = weakRecorder.lock())
            recorder->m_systemSleep.endTask();
    };
    if (mustEnd || isReconnecting.get() || m_lifecycle.current != Phase::live(std::nullopt))
        return terminate(RecordingTerminationReason::systemSleep(), clearTask);
    // The pause closes the segment at the sleep boundary.
    pauseRecording([weakRecorder = weak_from_this(), clearTask](std::exception_ptr error) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (error)
            recorder->errorMessage.set(errorDescription(error));
        clearTask();
    });
}

}
