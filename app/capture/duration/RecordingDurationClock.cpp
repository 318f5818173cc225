#include "app/capture/duration/RecordingDurationClock.h"

#include "app/capture/log/RecorderLog.h"
#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/session/RecordingOutputSession.h"
#include "app/capture/session/RecordingSessionCoordinator.h"
#include "app/capture/session/RecordingStateStore.h"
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

RecordingDurationClock::RecordingDurationClock(MainExecutor& mainExecutor, Signal<>& objectWillChange, Host& host, RecordingStateStore& stateStore,
    RecordingOutputSession& outputSession)
    : m_mainExecutor(mainExecutor)
    , m_host(host)
    , m_stateStore(stateStore)
    , m_outputSession(outputSession)
    , m_recordingHealth(objectWillChange, RecordingHealthStatus::nominal)
{
}

void RecordingDurationClock::startDurationTimer()
{
    assertOnRecorderThread(m_mainExecutor);
    if (m_task)
        m_task->request_stop();
    m_nextTick.cancel();
    if (!m_stateStore.lastTickTime) {
        auto snapshot = m_host.makeSessionSnapshot();
        snapshot.lastTickTime = m_host.now();
        m_host.applySessionSnapshot(snapshot);
    }
    m_task.emplace();
    scheduleDurationTick(m_task->get_token());
}

void RecordingDurationClock::stopDurationTimer()
{
    assertOnRecorderThread(m_mainExecutor);
    if (m_task)
        m_task->request_stop();
    m_nextTick.cancel();
    m_task.reset();
    m_stateStore.lastTickTime.reset();
}

void RecordingDurationClock::scheduleDurationTick(std::stop_token stop)
{
    m_nextTick = m_mainExecutor.postAfter(durationTickSeconds, [lifetime = m_host.lifetime(), this, stop] {
        // A tick that began runs to its end; the stop is seen before the next one.
        if (stop.stop_requested())
            return;
        const auto held = lifetime.lock();
        if (!held)
            return;
        if (m_host.isRecording() && !m_host.isPaused())
            runDurationTick();
        if (!stop.stop_requested())
            scheduleDurationTick(stop);
    });
}

void RecordingDurationClock::runDurationTick()
{
    // Ticks while sleep approaches add nothing past the moment it began.
    const auto tickTime = m_host.sleepBoundary().value_or(m_host.now());
    // Between a reconnect's close of the old segment and the start of the new one nothing is recorded;
    // the new segment's start sets the time of the next tick.
    if (m_outputSession.segmentStartWallClock)
        m_host.applySessionSnapshot(RecordingSessionCoordinator::applyDurationTick(m_host.makeSessionSnapshot(), tickTime));
    evaluateRecordingHealthTick(tickTime);
    m_host.flushInputSidecars();
}

void RecordingDurationClock::evaluateRecordingHealthTick(Iso8601::Instant now)
{
    assertOnRecorderThread(m_mainExecutor);
    if (!m_host.isRecording() || m_host.isPaused())
        return;
    if (!m_stateStore.lastHealthDiskProbeAt || secondsBetween(*m_stateStore.lastHealthDiskProbeAt, now) >= healthDiskProbeIntervalSeconds)
        refreshRecordingDiskProbe(now);

    const auto& writer = m_outputSession.sampleBufferWriter;
    const auto status = recordingHealthStatus(writer && writer->state().kind == SampleBufferWriter::State::Kind::failed, m_stateStore.lastKnownAvailableBytes);

    const auto previous = m_recordingHealth.get();
    if (status != previous) {
        m_recordingHealth.set(status);
        reportRecordingHealthTransition(previous, status);
    }
    if (m_host.isStoppingOrReconnecting())
        return;
    // Asked again on every tick while the condition lasts; the stop it begins ends this timer.
    if (status == RecordingHealthStatus::criticalDiskSpace || status == RecordingHealthStatus::writerFailed)
        m_host.askToAutoStop(status);
}

void RecordingDurationClock::refreshRecordingDiskProbe(Iso8601::Instant now)
{
    m_stateStore.lastHealthDiskProbeAt = now;
    // A failed read keeps the last figure.
    if (auto available = m_host.availableBytes())
        m_stateStore.lastKnownAvailableBytes = *available;
}

void RecordingDurationClock::resetRecordingHealth()
{
    assertOnRecorderThread(m_mainExecutor);
    m_recordingHealth.set(RecordingHealthStatus::nominal);
    m_stateStore.lastHealthDiskProbeAt.reset();
    m_stateStore.lastKnownAvailableBytes.reset();
}

void RecordingDurationClock::reportRecordingHealthTransition(RecordingHealthStatus from, RecordingHealthStatus to)
{
    const std::int64_t available = m_stateStore.lastKnownAvailableBytes.value_or(-1);
    const auto segmentCount = static_cast<std::int64_t>(m_outputSession.segmentURLs.size());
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
        const auto& writer = m_outputSession.sampleBufferWriter;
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
