#include "app/capture/audio/MicrophoneCaptureMonitor.h"

#include <cmath>

namespace kestrovane {

void MicrophoneCaptureMonitor::beginSession(bool enabled, std::string selectedDeviceID)
{
    State fresh;
    fresh.enabled = enabled;
    fresh.selectedDeviceID = std::move(selectedDeviceID);
    std::lock_guard guard(m_lock);
    m_state = std::move(fresh);
}

void MicrophoneCaptureMonitor::setActive(bool active, double now)
{
    std::lock_guard guard(m_lock);
    if (m_state.active == active)
        return;
    m_state.active = active;
    // Going live starts the silence clock; going idle clears the level, so a paused recording shows none.
    m_state.silenceSince = active && m_state.enabled ? std::optional(now) : std::nullopt;
    m_state.lastSampleAt.reset();
    m_state.level = {};
    m_state.unmeasurableInput = false;
}

void MicrophoneCaptureMonitor::ingest(const AudioSampleBuffer& buffer, const Uuid& generation, double now)
{
    std::lock_guard guard(m_lock);
    if (!m_state.enabled || !m_state.active || generation != m_state.generation)
        return;
    auto level = m_meter.measure(buffer);
    if (!level) {
        m_state.unmeasurableInput = true;
        return;
    }
    // An older buffer never moves the state back.
    if (!std::isfinite(now) || (m_state.silenceSince && now < *m_state.silenceSince) || (m_state.lastSampleAt && now < *m_state.lastSampleAt))
        return;
    m_state.level = *level;
    m_state.unmeasurableInput = false;
    m_state.lastSampleAt = now;
    if (level->peakDB > silenceThresholdDB)
        m_state.silenceSince = now;
}

MicrophoneCaptureMonitor::Snapshot MicrophoneCaptureMonitor::snapshot(double now) const
{
    std::lock_guard guard(m_lock);
    if (!m_state.enabled || !m_state.active || !m_state.silenceSince || now < *m_state.silenceSince)
        return {};
    if (m_state.unmeasurableInput)
        return { {}, false, true };
    bool levelIsFresh = m_state.lastSampleAt && now - *m_state.lastSampleAt <= levelLifetimeSeconds;
    return { levelIsFresh ? m_state.level : MicrophoneSignalLevel {}, now - *m_state.silenceSince >= silentAfterSeconds, false };
}

MicrophoneCaptureMonitor::State MicrophoneCaptureMonitor::state() const
{
    std::lock_guard guard(m_lock);
    return m_state;
}

}
