#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace kestrovane {
class WorkerPool;
}

namespace kestrovane::mcp {

// One admitted call of the private bridge: a task of the bridge's call workers with its own stop
// source. Cancelling requests the stop, which reaches the call's exchange with the application;
// waiting returns once the body has returned. Destroying the task waits for that, so its last owner
// must not be the body itself.
class KestrovanePrivateRPCCallTask {
public:
    KestrovanePrivateRPCCallTask(WorkerPool& workers, std::function<void(std::stop_token)> body);
    ~KestrovanePrivateRPCCallTask();
    KestrovanePrivateRPCCallTask(const KestrovanePrivateRPCCallTask&) = delete;
    KestrovanePrivateRPCCallTask& operator=(const KestrovanePrivateRPCCallTask&) = delete;

    void cancel();
    bool isCancelled() const;
    void wait();
    bool hasEnded();

private:
    std::stop_source m_stopSource;
    std::mutex m_lock;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
};

}
