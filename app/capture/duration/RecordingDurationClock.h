#pragma once

#include "app/capture/errors/RecordingHealthStatus.h"
#include "app/capture/session/RecordingSessionSnapshot.h"
#include "platform/exec/MainExecutor.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

namespace kestrovane {

struct RecordingOutputSession;
struct RecordingStateStore;

// A recording's duration timer and health. While a recording captures, a tick every second advances
// the duration, judges the health from the free space and the writer, and lets the input sidecar write.
// The health is published; the stop it may call for is the application's to make. Main thread only;
// owned by the screen recorder, announced through its objectWillChange, and working on its state store
// and output session.
class RecordingDurationClock {
public:
    // What the clock needs of the recorder that owns it.
    class Host {
    public:
        virtual Iso8601::Instant now() const = 0;
        virtual RecordingSessionSnapshot makeSessionSnapshot() const = 0;
        virtual void applySessionSnapshot(const RecordingSessionSnapshot&) = 0;
        virtual bool isRecording() const = 0;
        virtual bool isPaused() const = 0;
        // A stop, pause or reconnect is already under way, so the health calls for no stop.
        virtual bool isStoppingOrReconnecting() const = 0;
        // The moment past which the recording holds nothing, while the computer goes to sleep.
        virtual std::optional<Iso8601::Instant> sleepBoundary() const = 0;
        virtual void flushInputSidecars() = 0;
        // The free space of the recordings' volume; none when it cannot be read.
        virtual std::optional<std::int64_t> availableBytes() const = 0;
        // Asks the application to stop a recording whose health is critical.
        virtual void askToAutoStop(RecordingHealthStatus) = 0;
        // Held weakly by every tick: none runs once the recorder is gone.
        virtual std::weak_ptr<const void> lifetime() const = 0;

    protected:
        ~Host() = default;
    };

    RecordingDurationClock(MainExecutor&, Signal<>& objectWillChange, Host&, RecordingStateStore&, RecordingOutputSession&);
    RecordingDurationClock(const RecordingDurationClock&) = delete;
    RecordingDurationClock& operator=(const RecordingDurationClock&) = delete;

    PublishedProperty<RecordingHealthStatus>& recordingHealth() { return m_recordingHealth; }
    const PublishedProperty<RecordingHealthStatus>& recordingHealth() const { return m_recordingHealth; }

    // Replaces a running timer, keeping the time of its last tick.
    void startDurationTimer();
    // Also forgets the time of the last tick, so that a later start counts from then.
    void stopDurationTimer();
    bool isDurationTimerRunning() const { return m_task.has_value(); }
    // Publishes the health at `now` and asks the application to stop a recording that cannot go on;
    // never stops anything itself.
    void evaluateRecordingHealthTick(Iso8601::Instant now);
    void resetRecordingHealth();

    static constexpr std::int64_t criticalDiskSpaceBytes = recordingCriticalDiskSpaceBytes;
    static constexpr std::int64_t lowDiskSpaceBytes = recordingLowDiskSpaceBytes;
    static constexpr double healthDiskProbeIntervalSeconds = 5;
    static constexpr double durationTickSeconds = 1;

private:
    void scheduleDurationTick(std::stop_token);
    void runDurationTick();
    void refreshRecordingDiskProbe(Iso8601::Instant now);
    void reportRecordingHealthTransition(RecordingHealthStatus from, RecordingHealthStatus to);

    MainExecutor& m_mainExecutor;
    Host& m_host;
    RecordingStateStore& m_stateStore;
    RecordingOutputSession& m_outputSession;
    // The running timer is a chain of delayed ticks: stopping the source ends it at its next check;
    // `m_nextTick` is the tick waiting now.
    std::optional<std::stop_source> m_task;
    MainExecutor::Scheduled m_nextTick;
    PublishedProperty<RecordingHealthStatus> m_recordingHealth;
};

}
