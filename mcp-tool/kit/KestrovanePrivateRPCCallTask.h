#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace kestrovane {
class WorkerPool;
}

namespace kestrovane::mcp {

// One admitted call of the private bridge with its own stop source: run by a thread that takes it up
// (the bridge's reader that read it) or handed to workers. Cancelling requests the stop, which reaches
// the call's exchange with the application; waiting returns once the body has returned. Destroying
// the task waits for that, so its last owner must not be the body itself.
class KestrovanePrivateRPCCallTask {
public:
    // A task that runs when its owner calls run(), once.
    explicit KestrovanePrivateRPCCallTask(std::function<void(std::stop_token)> body);
    // A task that runs on the workers.
    KestrovanePrivateRPCCallTask(WorkerPool& workers, std::function<void(std::stop_token)> body);
    ~KestrovanePrivateRPCCallTask();
    KestrovanePrivateRPCCallTask(const KestrovanePrivateRPCCallTask&) = delete;
    KestrovanePrivateRPCCallTask& operator=(const KestrovanePrivateRPCCallTask&) = delete;

    // Runs the body on the calling thread.
    void run();
    void cancel();
    bool isCancelled() const;
    void wait();
    bool hasEnded();

private:
    std::function<void(std::stop_token)> m_body;
    std::stop_source m_stopSource;
    std::mutex m_lock;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
};

}
