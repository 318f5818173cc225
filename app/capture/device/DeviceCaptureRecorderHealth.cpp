#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/device/DeviceCaptureStallEvaluator.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/log/Log.h"

#include <chrono>
#include <cmath>
#include <string>

namespace kestrovane {

void DeviceCaptureRecorder::evaluateHealthTick(Iso8601::Instant now)
{
    assertOnMainThread();
    if (!isRecording.get() || isPaused.get())
        return;
    if (!m_lastHealthDiskProbeAt || std::chrono::duration<double>(now - *m_lastHealthDiskProbeAt).count() >= healthDiskProbeIntervalSeconds)
        probeRecordingsVolume(now);

    std::int64_t frames = 0;
    std::int64_t audioBuffers = 0;
    bool writerFailed = false;
    if (m_writer) {
        const auto metrics = m_writer->metricsSnapshot();
        frames = metrics.appendedFrames;
        audioBuffers = metrics.appendedAudioBuffers;
        writerFailed = m_writer->state().kind == SampleBufferWriter::State::Kind::failed;
    }
    const auto stall = DeviceCaptureStallEvaluator::evaluate(now, m_lastFrameProgressAt, frames, m_lastAppendedFrameCount, audioBuffers,
        m_lastAppendedAudioBufferCount);
    m_lastAppendedFrameCount = frames;
    m_lastAppendedAudioBufferCount = audioBuffers;
    m_lastFrameProgressAt = stall.lastProgressAt;
    if (stall.isStalled) {
        log().error("Device capture stalled (no video or audio for >%.*fs) — stopping and saving",
            { publicField("threshold", std::to_string(std::lround(DeviceCaptureStallEvaluator::stallThresholdSeconds))) });
        handleDeviceLost(DeviceLostReason::stalled());
        return;
    }

    const auto health = recordingHealthStatus(writerFailed, m_lastKnownAvailableBytes);
    if (health != recordingHealth.get())
        recordingHealth.set(health);
    const auto phase = m_lifecycle.current.kind;
    if (phase == ScreenRecordingLifecycle::Phase::Kind::stopping || phase == ScreenRecordingLifecycle::Phase::Kind::finalizing)
        return;
    // Asked on every tick while the condition lasts; the automatic stops guard themselves.
    if (health == RecordingHealthStatus::criticalDiskSpace && onCriticalDiskSpaceAutoStop)
        onCriticalDiskSpaceAutoStop();
    else if (health == RecordingHealthStatus::writerFailed && onWriterFailureAutoStop)
        onWriterFailureAutoStop();
}

void DeviceCaptureRecorder::probeRecordingsVolume(Iso8601::Instant now)
{
    // Taken before the read, so that a failed read also waits for the next probe.
    m_lastHealthDiskProbeAt = now;
    // A failed read keeps the last figure.
    if (const auto available = RecordingStartSpace::availableBytes(m_temporaryRecordingStore, m_freeSpaceProbe, false))
        m_lastKnownAvailableBytes = *available;
}

}
