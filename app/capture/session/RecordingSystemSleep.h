#pragma once

#include "platform/time/Iso8601.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrovane {

class SystemSleepObserver;

// What the recorder knows of the computer's sleep: whether it sleeps now, the moment the recording
// was sealed at, a generation that every sleep advances (so that a start begun before it can tell),
// whether the task that pauses or ends the recording for the sleep still runs, and the observer of
// the login manager's announcements. Starts and resumes wait for the wake and for that task. Main
// thread only; the recorder owns one.
class RecordingSystemSleep {
public:
    RecordingSystemSleep();
    ~RecordingSystemSleep();
    RecordingSystemSleep(const RecordingSystemSleep&) = delete;
    RecordingSystemSleep& operator=(const RecordingSystemSleep&) = delete;

    // Sleep and wake are announced through this observer from now on.
    void observeWith(std::unique_ptr<SystemSleepObserver>);
    const SystemSleepObserver* observer() const { return m_observer.get(); }
    // The writer is sealed: the computer may go to sleep now.
    void releaseSleepDelay();

    // The computer is going to sleep: a new generation begins.
    void beginSleep();
    // Only lifts the ban on starts and resumes.
    void wake() { m_isSleeping = false; }
    bool isSleeping() const { return m_isSleeping; }
    std::uint64_t generation() const { return m_generation; }

    // The moment past which the recording holds nothing; none while it is not sealed.
    const std::optional<Iso8601::Instant>& boundary() const { return m_boundary; }
    void sealAt(Iso8601::Instant moment) { m_boundary = moment; }
    // A start or resume after the wake records again from its own moment.
    void clearBoundary() { m_boundary.reset(); }

    bool hasTask() const { return m_hasTask; }
    void beginTask() { m_hasTask = true; }
    void endTask() { m_hasTask = false; }

    // Whether a start or resume must be refused now.
    bool refusesStart() const { return m_isSleeping || m_hasTask; }

private:
    std::unique_ptr<SystemSleepObserver> m_observer;
    std::optional<Iso8601::Instant> m_boundary;
    std::uint64_t m_generation = 0;
    bool m_isSleeping = false;
    bool m_hasTask = false;
};

}
