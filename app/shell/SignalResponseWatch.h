#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace kestrovane {

// Watches, from a thread of its own, that every termination signal is taken up by the event loop within
// a limit. One that is not (the main thread held by long work) ends the process as the signal would
// have had it not been handled. One watch of the process at a time.
class SignalResponseWatch {
public:
    // Null when its pipes could not be made, or another watch runs.
    static std::unique_ptr<SignalResponseWatch> start(double limitSeconds);
    ~SignalResponseWatch();
    SignalResponseWatch(const SignalResponseWatch&) = delete;
    SignalResponseWatch& operator=(const SignalResponseWatch&) = delete;

    // From the signal handler, before the event loop is told: async-signal-safe.
    static void noteSignalSent(int signalNumber);
    // On the main thread: every signal sent so far has been taken up.
    void noteSignalsTaken();

private:
    SignalResponseWatch(double limitSeconds, int wakeReadEnd, int takenEvent, int stopEvent);
    void run();
    // False when the watch was stopped first.
    bool awaitTaken(std::uint64_t sent);

    const double m_limitSeconds;
    const int m_wakeReadEnd;
    const int m_takenEvent;
    const int m_stopEvent;
    std::atomic<std::uint64_t> m_taken { 0 };
    std::thread m_thread;
};

}
