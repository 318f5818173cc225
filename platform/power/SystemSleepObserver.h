#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class BusEventLoop;
class MainExecutor;

// Follows the login manager's sleep announcements (logind's PrepareForSleep on the system bus) and
// holds a delay inhibitor for sleep, so that the computer waits until its owner has sealed what must
// be sealed before it suspends. The inhibitor is given back with releaseSleepDelay() and taken again
// when the computer wakes. Signals count only when they come from the current owner of the login
// manager's name and carry one boolean; everything else on the bus is ignored.
//
// The handlers run on the main executor, in the order the announcements came.
class SystemSleepObserver {
public:
    struct Handlers {
        std::function<void()> willSleep;
        // Once the sleep delay is held again (or could not be).
        std::function<void()> didWake;
    };

    static constexpr const char* loginManagerName = "org.freedesktop.login1";

    // Throws SystemSleepObserverError when the system bus or the login manager cannot be reached, or
    // the login manager refuses the inhibitor.
    static std::unique_ptr<SystemSleepObserver> connectToSystemBus(MainExecutor&, Handlers);
    // The same on the bus at `address` (a D-Bus address such as "unix:path=/run/bus").
    static std::unique_ptr<SystemSleepObserver> connect(const std::string& address, MainExecutor&, Handlers);

    ~SystemSleepObserver();
    SystemSleepObserver(const SystemSleepObserver&) = delete;
    SystemSleepObserver& operator=(const SystemSleepObserver&) = delete;

    // Lets the pending sleep go ahead; any thread. Does nothing when no inhibitor is held.
    void releaseSleepDelay();
    bool holdsSleepDelay() const;

    struct State;

private:
    explicit SystemSleepObserver(std::shared_ptr<State>);
    static std::unique_ptr<SystemSleepObserver> connectTo(const std::optional<std::string>& address, MainExecutor&, Handlers);

    std::shared_ptr<State> m_state;
    // Destroyed first: the loop's thread uses the state until it has stopped.
    std::unique_ptr<BusEventLoop> m_loop;
};

}
