#include "app/capture/device/DeviceCaptureRecorder.h"

#include "platform/exec/MainExecutor.h"

#include <cmath>
#include <functional>
#include <optional>
#include <stop_token>

namespace kestrovane {

namespace {

// Seconds from one instant to another, without the overflow of subtracting far-apart instants.
double secondsBetween(Iso8601::Instant from, Iso8601::Instant to)
{
    return (static_cast<double>(to.time_since_epoch().count()) - static_cast<double>(from.time_since_epoch().count())) / 1e6;
}

// A stretch adds its length only when that is a number of 0 or more.
double stretchSeconds(Iso8601::Instant from, Iso8601::Instant to)
{
    const double seconds = secondsBetween(from, to);
    return std::isfinite(seconds) && seconds >= 0 ? seconds : 0;
}

}

// The running timer: its cancellation, and the one-second sleep that a cancellation ends at once, so
// that one last tick still runs.
struct DeviceCaptureRecorder::DurationTask {
    std::stop_source stop;
    MainExecutor::Scheduled sleep;
    bool sleeping = false;
    std::optional<std::stop_callback<std::function<void()>>> wakeOnStop;
};

void DeviceCaptureRecorder::startDurationTimer()
{
    assertOnMainThread();
    cancelDurationTimer();
    m_durationTask = std::make_shared<DurationTask>();
    scheduleDurationTick(m_durationTask);
}

void DeviceCaptureRecorder::cancelDurationTimer()
{
    assertOnMainThread();
    if (auto task = std::exchange(m_durationTask, nullptr))
        task->stop.request_stop();
}

void DeviceCaptureRecorder::scheduleDurationTick(const std::shared_ptr<DurationTask>& task)
{
    if (task->stop.stop_requested())
        return;
    // The tick after the sleep or after its cancellation, whichever comes first; holds the recorder
    // weakly.
    auto tick = [weakRecorder = weak_from_this()](const std::shared_ptr<DurationTask>& task) {
        if (!std::exchange(task->sleeping, false))
            return;
        task->sleep.cancel();
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (recorder->isRecording.get() && !recorder->isPaused.get())
            recorder->runDurationTick();
        recorder->scheduleDurationTick(task);
    };
    task->sleeping = true;
    task->sleep = m_mainExecutor.postAfter(durationTickSeconds, [tick, task] { tick(task); });
    task->wakeOnStop.emplace(task->stop.get_token(), [tick, weakTask = std::weak_ptr(task), executor = &m_mainExecutor] {
        if (auto task = weakTask.lock())
            executor->post([tick, task] { tick(task); });
    });
}

void DeviceCaptureRecorder::runDurationTick()
{
    const auto now = this->now();
    recordingDuration.set(currentRecordingDuration(now));
    evaluateHealthTick(now);
}

double DeviceCaptureRecorder::currentRecordingDuration(Iso8601::Instant at) const
{
    double total = m_accumulatedWallClock;
    if (isRecording.get() && !isPaused.get() && m_segmentStartWallClock)
        total += stretchSeconds(*m_segmentStartWallClock, at);
    return total;
}

void DeviceCaptureRecorder::beginWallClockStretch(Iso8601::Instant now)
{
    m_segmentStartWallClock = now;
}

void DeviceCaptureRecorder::accumulateWallClock(Iso8601::Instant now)
{
    if (m_segmentStartWallClock)
        m_accumulatedWallClock += stretchSeconds(*m_segmentStartWallClock, now);
    m_segmentStartWallClock.reset();
}

}
