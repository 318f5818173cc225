#pragma once

#include "app/capture/session/ScreenRecordingLifecycle.h"
#include "platform/power/SystemSleepObserver.h"
#include "platform/time/Iso8601.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class MainExecutor;

// The recorder's part in the computer's sleep. A sleep seals the recording at its moment: the writer
// takes nothing captured after it and the duration stops there; a live recording is then paused, one in
// the middle of a pause, resume or reconnect stopped and saved. Until the wake nothing starts or
// resumes. It keeps whether the computer sleeps now, the moment the recording was sealed at, a
// generation that every sleep advances (so that a start begun before it can tell), whether the task
// that pauses or ends the recording for the sleep still runs, and the observer of the login manager's
// announcements. Main thread only; owned by the screen recorder.
class RecordingSystemSleep {
public:
    // What the sleep needs of the recorder that owns it.
    class Host {
    public:
        virtual const ScreenRecordingLifecycle::Phase& phase() const = 0;
        virtual bool isRecording() const = 0;
        virtual bool isPaused() const = 0;
        virtual bool isFinalizingStop() const = 0;
        virtual bool isReconnecting() const = 0;
        // The writer of the recording, or of the start that prepares, takes nothing captured after the
        // host time.
        virtual void markWriterSleepCaptureEnd(double hostTime) = 0;
        // The duration is published as it stood at `moment`, and its timer stops.
        virtual void stopDurationAt(Iso8601::Instant moment) = 0;
        // Stops, saves and delivers the recording for the sleep; `completion` runs once that is done.
        virtual void terminateForSleep(std::function<void()> completion) = 0;
        virtual void pauseForSleep(std::function<void(std::exception_ptr)> completion) = 0;
        virtual void publishErrorMessage(std::string) = 0;
        // Held weakly by every task the sleep posts: none runs once the recorder is gone.
        virtual std::weak_ptr<const void> lifetime() const = 0;

    protected:
        ~Host() = default;
    };

    // Follows the computer's sleep and wake, announcing both on the main executor; throws a
    // kestrovane::Error when they cannot be observed.
    using ObserverFactory = std::function<std::unique_ptr<SystemSleepObserver>(MainExecutor&, SystemSleepObserver::Handlers)>;

    // Without a factory, sleep and wake are not observed.
    RecordingSystemSleep(MainExecutor&, Host&, ObserverFactory);
    ~RecordingSystemSleep();
    RecordingSystemSleep(const RecordingSystemSleep&) = delete;
    RecordingSystemSleep& operator=(const RecordingSystemSleep&) = delete;

    // Sleep and wake are announced from now on; a failure to observe them is logged.
    void installObservers();
    const SystemSleepObserver* observer() const { return m_observer.get(); }

    // The computer is about to sleep, now on the executor's clock; the sleep delay is given back once
    // the writer is sealed.
    void systemWillSleep();
    void prepareForSystemSleep(Iso8601::Instant now, double hostTime);
    // Only lifts the ban on starts and resumes; the user resumes or starts again.
    void systemDidWake();

    bool isSleeping() const { return m_isSleeping; }
    std::uint64_t generation() const { return m_generation; }
    // The moment past which the recording holds nothing; none while it is not sealed.
    const std::optional<Iso8601::Instant>& boundary() const { return m_boundary; }
    // A start or resume after the wake records again from its own moment.
    void clearBoundary() { m_boundary.reset(); }
    bool hasTask() const { return m_hasTask; }
    // Whether a start or resume must be refused now.
    bool refusesStart() const { return m_isSleeping || m_hasTask; }

private:
    // Pauses the recording at the sleep boundary, or stops and saves it when it must end.
    void runSleepTask(bool mustEnd);

    MainExecutor& m_mainExecutor;
    Host& m_host;
    ObserverFactory m_makeObserver;
    std::unique_ptr<SystemSleepObserver> m_observer;
    std::optional<Iso8601::Instant> m_boundary;
    std::uint64_t m_generation = 0;
    bool m_isSleeping = false;
    bool m_hasTask = false;
};

}
