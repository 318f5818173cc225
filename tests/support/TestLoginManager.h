#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace kestrovane {
class BusEventLoop;
}

namespace kestrovane::test {

// A login manager for a private bus: it owns "org.freedesktop.login1", hands out inhibitors through
// Manager.Inhibit (the read end of a pipe stays here, so the test sees when a holder gives one back),
// and emits PrepareForSleep when the test asks.
class TestLoginManager {
public:
    struct Inhibitor {
        std::string what;
        std::string mode;
    };

    // Throws std::runtime_error when it cannot connect or take the name.
    explicit TestLoginManager(const std::string& busAddress);
    ~TestLoginManager();
    TestLoginManager(const TestLoginManager&) = delete;
    TestLoginManager& operator=(const TestLoginManager&) = delete;

    void emitPrepareForSleep(bool start);
    // The signal with a text in place of its boolean.
    void emitPrepareForSleepWithWrongType();
    // The same signal sent by another connection, which owns no name; returns once the bus has
    // routed it.
    void emitPrepareForSleepFromAnotherSender(bool start);

    // The inhibitors handed out whose holders still keep them.
    std::vector<Inhibitor> heldInhibitors() const;
    int inhibitorsHandedOut() const;

private:
    // `error` is the call's sd_bus_error.
    static int handleManagerCall(sd_bus_message*, void* userdata, void* error);
    struct Handed {
        Inhibitor inhibitor;
        int readEnd = -1;
    };

    std::string m_address;
    mutable std::mutex m_lock;
    std::vector<Handed> m_handed;
    std::unique_ptr<BusEventLoop> m_loop;
};

}
