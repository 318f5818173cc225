#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace kestrovane::mcp {

// One admitted call of the private bridge: its own thread and its own stop source. Cancelling requests
// the stop, which reaches the call's exchange with the application; waiting returns once the body has
// returned. Destroying the task joins its thread, so its last owner must not be the thread itself.
class KestrovanePrivateRPCCallTask {
public:
    explicit KestrovanePrivateRPCCallTask(std::function<void(std::stop_token)> body);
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
    std::thread m_thread;
};

}
