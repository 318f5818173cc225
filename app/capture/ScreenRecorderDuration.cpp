#include "app/capture/ScreenRecorder.h"
#include "app/capture/RecordingStartSpace.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace kestrovane {

namespace {

const Log& healthLog()
{
    static const Log log("RecordingHealth");
    return log;
}

double secondsBetween(Iso8601::Instant earlier, Iso8601::Instant later)
{
    return std::chrono::duration<double>(later - earlier).count();
}

}

void ScreenRecorder::startDurationTimer()
{
    assertOnMainThread();
    RecordingDurationController& controller = *m_recordingDurationController;
    if (controller.task)
        controller.task->request_stop();
    controller.nextTick.cancel();
    if (!m_recordingStateStore->lastTickTime) {
        auto snapshot = makeSessionSnapshot();
        snapshot.lastTickTime = now();
        applySessionSnapshot(snapshot);
    }
    controller.task.emplace();
    scheduleDurationTick(controller.task->get_token());
}

void ScreenRecorder::stopDurationTimer()
{
    assertOnMainThread();
    RecordingDurationController& controller = *m_recordingDurationController;
    if (controller.task)
        controller.task->request_stop();
    controller.nextTick.cancel();
    controller.task.reset();
    m_recordingStateStore->lastTickTime.reset();
}

void ScreenRecorder::scheduleDurationTick(std::stop_token stop)
{
    m_recordingDurationController->nextTick = m_mainExecutor.postAfter(durationTickSeconds, [weakRecorder = weak_from_this(), stop] {
        // A tick that began runs to its end; the stop is seen before the next one.
        if (stop.stop_requested())
            return;
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (recorder->isRecording.get() && !recorder->isPaused.get())
            recorder->runDurationTick();
        if (!stop.stop_requested())
            recorder->scheduleDurationTick(stop);
    });
}

void ScreenRecorder::runDurationTick()
{
    // Ticks while sleep approaches add nothing past the moment it began.
    const auto tickTime = m_systemSleep->boundary().value_or(now());
    // Between a reconnect's close of the old segment and the start of the new one nothing is recorded;
    // the new segment's start sets the time of the next tick.
    if (m_recordingOutputSession->segmentStartWallClock)
        applySessionSnapshot(RecordingSessionCoordinator::applyDurationTick(makeSessionSnapshot(), tickTime));
    evaluateRecordingHealthTick(tickTime);
    m_inputSidecars->flushOnTick();
}

void ScreenRecorder::evaluateRecordingHealthTick(Iso8601::Instant now)
{
    assertOnMainThread();
    if (!isRecording.get() || isPaused.get())
        return;
    const RecordingStateStore& store = *m_recordingStateStore;
    if (!store.lastHealthDiskProbeAt || secondsBetween(*store.lastHealthDiskProbeAt, now) >= healthDiskProbeIntervalSeconds)
        refreshRecordingDiskProbe(now);

    const auto& writer = m_recordingOutputSession->sampleBufferWriter;
    const auto status = recordingHealthStatus(writer && writer->state().kind == SampleBufferWriter::State::Kind::failed, store.lastKnownAvailableBytes);

    const auto previous = recordingHealth.get();
    if (status != previous) {
        recordingHealth.set(status);
        reportRecordingHealthTransition(previous, status);
    }
    if (!mayAutoStopForHealth())
        return;
    // Asked again on every tick while the condition lasts; the stop it begins ends this timer.
    if (status == RecordingHealthStatus::criticalDiskSpace)
        onCriticalDiskSpaceAutoStop();
    else if (status == RecordingHealthStatus::writerFailed)
        onWriterFailureAutoStop();
}

bool ScreenRecorder::mayAutoStopForHealth() const
{
    return !isStoppingCapture() && !isReconnecting.get();
}

void ScreenRecorder::refreshRecordingDiskProbe(Iso8601::Instant now)
{
    RecordingStateStore& store = *m_recordingStateStore;
    store.lastHealthDiskProbeAt = now;
    // A failed read keeps the last figure.
    if (auto available = RecordingStartSpace::availableBytes(m_temporaryRecordingStore, m_freeSpaceProbe, false))
        store.lastKnownAvailableBytes = *available;
}

void ScreenRecorder::resetRecordingHealth()
{
    assertOnMainThread();
    recordingHealth.set(RecordingHealthStatus::nominal);
    m_recordingStateStore->lastHealthDiskProbeAt.reset();
    m_recordingStateStore->lastKnownAvailableBytes.reset();
}

void ScreenRecorder::reportRecordingHealthTransition(RecordingHealthStatus from, RecordingHealthStatus to)
{
    const std::int64_t available = m_recordingStateStore->lastKnownAvailableBytes.value_or(-1);
    const auto segmentCount = static_cast<std::int64_t>(m_recordingOutputSession->segmentURLs.size());
    if (to < from) {
        healthLog().info("health: improved to %{public}s from %{public}s available=%lld",
            { publicField("to", name(to)), publicField("from", name(from)), publicField("available", available) });
        return;
    }
    const nlohmann::json figures { { "availableBytes", available }, { "segmentCount", segmentCount } };
    switch (to) {
    case RecordingHealthStatus::nominal:
        return;
    case RecordingHealthStatus::lowDiskSpace:
        healthLog().error("health: low disk space mid-session available=%lld", { publicField("available", available) });
        addBreadcrumb("recording.health", "low disk space mid-session", figures);
        captureMessage("Recording low disk space mid-session", CrashReportLevel::warning);
        return;
    case RecordingHealthStatus::criticalDiskSpace:
        healthLog().error("health: critical disk space — auto-stopping available=%lld", { publicField("available", available) });
        addBreadcrumb("recording.health", "critical disk space auto-stop", figures);
        captureMessage("Recording auto-stopped: critical disk space", CrashReportLevel::warning);
        return;
    case RecordingHealthStatus::writerFailed: {
        const auto& writer = m_recordingOutputSession->sampleBufferWriter;
        healthLog().error("health: writer failed mid-session available=%lld | %{public}s",
            { publicField("available", available), publicField("metrics", writer ? writer->metricsSnapshot().description() : "n/a") });
        auto data = nlohmann::json::object();
        if (writer) {
            const auto state = writer->state();
            data = diagnosticDataJson(writer->failureBreadcrumbData(state.kind == SampleBufferWriter::State::Kind::failed ? state.error.get() : nullptr,
                "midSession"));
        }
        data.update(figures);
        data["previous"] = name(from);
        addBreadcrumb("recording.health", "writer failed mid-session", data);
        captureMessage("Recording writer failed mid-session", CrashReportLevel::error);
        return;
    }
    }
}

}
