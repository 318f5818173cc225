#pragma once

#include "mcp-tool/kit/KestrovaneMCPChildProcess.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <variant>

namespace kestrovane::mcp {

class KestrovanePrivateRPCServer;

// The mcp-mode parent's watch over its child and its private bridge: a thread serving the bridge, one
// waiting for the child to be reaped and, once the bridge closed, one timing the grace. Each yields one
// event, taken in the order they arrive. Leaving the watch cancels what still runs and joins it, so the
// child has been reaped by then.
class KestrovaneMCPParentWatch {
public:
    struct ChildExited {
        std::optional<std::int32_t> status;
    };
    struct PrivateRPCClosed { };
    struct ExitGraceExpired { };
    // A task failed (the bridge's run, or the grace cut short): the watch fails with it.
    struct TaskFailed {
        std::exception_ptr failure;
    };
    using Event = std::variant<ChildExited, PrivateRPCClosed, ExitGraceExpired, TaskFailed>;

    // The run's token cuts a grace short.
    KestrovaneMCPParentWatch(std::shared_ptr<KestrovanePrivateRPCServer>, std::shared_ptr<KestrovaneMCPChildProcess>, std::stop_token run,
        double graceSeconds);
    ~KestrovaneMCPParentWatch();
    KestrovaneMCPParentWatch(const KestrovaneMCPParentWatch&) = delete;
    KestrovaneMCPParentWatch& operator=(const KestrovaneMCPParentWatch&) = delete;

    // Ends normally when the child exited with 0, else throws the failure the events decide.
    void watch();

private:
    Event nextEvent();
    void post(Event);
    void startGraceTimer();
    // Cancels every task (the bridge is asked to stop, the child to terminate, the timer to give up) and
    // waits until each has ended; their events are dropped.
    void cancelAndDrain();
    [[noreturn]] void fail(std::exception_ptr);
    void endWithStatus(const std::optional<std::int32_t>&);

    std::shared_ptr<KestrovanePrivateRPCServer> m_server;
    std::shared_ptr<KestrovaneMCPChildProcess> m_child;
    std::stop_token m_run;
    double m_graceSeconds;

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Event> m_events;

    std::stop_source m_grace;
    std::thread m_bridgeTask;
    std::thread m_childWatcher;
    std::thread m_graceTimer;
};

}
