#include "app/capture/sleep/RecordingSystemSleep.h"

#include "app/capture/log/RecorderLog.h"
#include "platform/error/Error.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Phase = ScreenRecordingLifecycle::Phase;

// The recorder's own category: these lines are the recorder's.

// The lease whose segment a paused recording may still have open: the one held while live, or the
// one a stop waits for.
std::optional<SegmentLease> openSegmentLease(const Phase& phase)
{
    if (phase.kind == Kind::live || phase.kind == Kind::stopping)
        return phase.lease;
    return std::nullopt;
}

}

RecordingSystemSleep::RecordingSystemSleep(MainExecutor& mainExecutor, Host& host, ObserverFactory makeObserver)
    : m_mainExecutor(mainExecutor)
    , m_host(host)
    , m_makeObserver(std::move(makeObserver))
{
}

RecordingSystemSleep::~RecordingSystemSleep() = default;

void RecordingSystemSleep::installObservers()
{
    if (!m_makeObserver)
        return;
    SystemSleepObserver::Handlers handlers {
        .willSleep =
            [lifetime = m_host.lifetime(), this] {
                if (const auto held = lifetime.lock())
                    systemWillSleep();
            },
        .didWake =
            [lifetime = m_host.lifetime(), this] {
                if (const auto held = lifetime.lock())
                    systemDidWake();
            },
    };
    try {
        m_observer = m_makeObserver(m_mainExecutor, std::move(handlers));
    } catch (const Error& error) {
        recorderLog().info("System sleep is not observed: %s", { publicField("error", error.message()) });
    }
}

void RecordingSystemSleep::systemWillSleep()
{
    assertOnRecorderThread(m_mainExecutor);
    const Clock& clock = m_mainExecutor.clock();
    prepareForSystemSleep(clock.wallNow(), clock.hostNow());
    // The writer is sealed: the computer may go to sleep now, whatever the sleep task still does.
    if (m_observer)
        m_observer->releaseSleepDelay();
}

void RecordingSystemSleep::systemDidWake()
{
    assertOnRecorderThread(m_mainExecutor);
    m_isSleeping = false;
}

void RecordingSystemSleep::prepareForSystemSleep(Iso8601::Instant now, double hostTime)
{
    assertOnRecorderThread(m_mainExecutor);
    m_isSleeping = true;
    ++m_generation;
    // Also while a start prepares: its writer takes nothing captured after the computer went to sleep.
    m_host.markWriterSleepCaptureEnd(hostTime);
    if (!m_host.isRecording())
        return;
    const Phase& phase = m_host.phase();
    if (m_host.isPaused()) {
        // A paused recording has no open segment unless a pause or resume is still working on one.
        const auto lease = openSegmentLease(phase);
        if (!lease || *lease == SegmentLease::reconnecting)
            return;
    }
    if (m_boundary)
        return;
    m_boundary = now;
    m_host.stopDurationAt(now);
    if (m_host.isFinalizingStop())
        return;
    const bool segmentOperationRuns = phase.kind == Kind::live
        && (phase.lease == SegmentLease::pausing || phase.lease == SegmentLease::pauseFinalizing || phase.lease == SegmentLease::resuming);
    const bool mustEnd = m_host.isReconnecting() || phase.kind == Kind::stopping || phase.kind == Kind::finalizing || segmentOperationRuns;
    m_hasTask = true;
    m_mainExecutor.post([lifetime = m_host.lifetime(), this, mustEnd] {
        if (const auto held = lifetime.lock())
            runSleepTask(mustEnd);
    });
}

void RecordingSystemSleep::runSleepTask(bool mustEnd)
{
    if (!m_host.isRecording() || m_host.isFinalizingStop()) {
        m_hasTask = false;
        return;
    }
    const auto clearTask = [lifetime = m_host.lifetime(), this] {
        if (const auto held = lifetime.lock())
            m_hasTask = false;
    };
    if (mustEnd || m_host.isReconnecting() || m_host.phase() != Phase::live(std::nullopt))
        return m_host.terminateForSleep(clearTask);
    // The pause closes the segment at the sleep boundary.
    m_host.pauseForSleep([lifetime = m_host.lifetime(), this, clearTask](std::exception_ptr error) {
        const auto held = lifetime.lock();
        if (!held)
            return;
        if (error)
            m_host.publishErrorMessage(errorDescription(error));
        clearTask();
    });
}

}
