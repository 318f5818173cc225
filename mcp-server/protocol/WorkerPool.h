#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrovane::mcpserver::protocol {

// Runs tasks on reused threads, starting a new one only when no thread is idle, up to a maximum. While
// fewer tasks than the maximum run, a task never waits behind another.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t maximumThreads);
    // Finishes every submitted task first.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> task);
    // Submits the task only when a thread is free to take it at once (an idle one that no earlier task
    // has claimed, or a new one within the maximum); else leaves it and returns false.
    bool submitIfFree(std::function<void()> task);
    void waitForIdle();

private:
    void work();
    void enqueueLocked(std::function<void()> task);

    const std::size_t m_maximumThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_idleThreads = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}
