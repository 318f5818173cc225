#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane {

// A few long-lived worker threads for background work: the detached tasks and serial queues of the
// application run here, never on a thread started per call. Tasks run in submission order as
// threads come free; a task that takes a stop token sees it requested when the pool shuts down.
class WorkerPool {
public:
    using Task = std::function<void()>;
    using StoppableTask = std::function<void(std::stop_token)>;

    // Threads with a name carry it (cut to the 15 bytes a thread name holds) for debuggers and ps.
    explicit WorkerPool(std::size_t threadCount, std::string threadName = {});
    // Asks running tasks to stop, drops the tasks that have not started, and joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool for the application's utility work: between two and four threads. Lives until exit.
    static WorkerPool& shared();

    // Callable from any thread, also from a task of this pool.
    void submit(Task);
    void submit(StoppableTask);

    std::size_t threadCount() const { return m_threads.size(); }

    // Whether the calling thread is one of this pool's: such a thread must not destroy the pool.
    bool isCurrent() const;

private:
    void work(std::stop_token);

    std::mutex m_lock;
    std::condition_variable_any m_available;
    std::deque<StoppableTask> m_queue;
    std::vector<std::jthread> m_threads;
};

}
