#pragma once

#include "app/capture/audio/MicrophoneLevelMeter.h"
#include "platform/uuid/Uuid.h"

#include <mutex>
#include <optional>
#include <string>

namespace kestrovane {

// Follows the microphone of the running recording: how loud it is, whether it has been silent for a
// while, and whether its audio cannot be measured at all. The recorder starts a session at every
// recording start and switches the monitor active while the recording is live; segment writers feed
// it the microphone buffers they append; the level indicator polls snapshots. Times are seconds of
// the host clock, as the callers pass them. Every call may come from any thread.
class MicrophoneCaptureMonitor {
public:
    static constexpr double silenceThresholdDB = -60;
    static constexpr double silentAfterSeconds = 8;
    static constexpr double levelLifetimeSeconds = 1;

    struct State {
        Uuid generation = Uuid::random();
        bool enabled = false;
        // Empty: the system's default input.
        std::string selectedDeviceID;
        bool active = false;
        std::optional<double> silenceSince;
        std::optional<double> lastSampleAt;
        MicrophoneSignalLevel level;
        bool unmeasurableInput = false;

        bool operator==(const State&) const = default;
    };

    struct Snapshot {
        MicrophoneSignalLevel level;
        bool isSilent = false;
        bool isUnavailable = false;

        bool operator==(const Snapshot&) const = default;
    };

    MicrophoneCaptureMonitor() = default;
    MicrophoneCaptureMonitor(const MicrophoneCaptureMonitor&) = delete;
    MicrophoneCaptureMonitor& operator=(const MicrophoneCaptureMonitor&) = delete;

    // A new session: a fresh generation, so buffers of writers of earlier sessions are ignored.
    void beginSession(bool enabled, std::string selectedDeviceID);
    void setActive(bool active, double now);
    void ingest(const AudioSampleBuffer&, const Uuid& generation, double now);
    Snapshot snapshot(double now) const;

    // A copy of the state, taken under the lock.
    State state() const;

private:
    mutable std::mutex m_lock;
    MicrophoneLevelMeter m_meter;
    State m_state;
};

}
