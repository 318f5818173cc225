#pragma once

#include <condition_variable>
#include <cstddef>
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

    // Work whose storage its owner keeps, so that handing it to the pool allocates nothing (as work
    // handed over at every frame must). It runs once a submission; it is submitted again only once it
    // has run or been withdrawn, and withdrawn before it goes, after which the pool no longer touches it.
    class Job {
    public:
        Job() = default;
        virtual ~Job() = default;
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;
        virtual void run(std::stop_token) = 0;

    private:
        friend class WorkerPool;
        enum class State { idle, queued, running };
        State m_state = State::idle;
        bool m_ownedByPool = false;
        Job* m_previous = nullptr;
        Job* m_next = nullptr;
    };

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
    void submit(Job&);
    // Takes the job back when it has not started, or waits until it has finished when it has; a job
    // not submitted is left as it is.
    void withdraw(Job&);

    std::size_t threadCount() const { return m_threads.size(); }

    // Whether the calling thread is one of this pool's: such a thread must not destroy the pool.
    bool isCurrent() const;

private:
    void work(std::stop_token);
    void enqueue(Job&);
    Job* dequeue();
    void unlink(Job&);

    std::mutex m_lock;
    std::condition_variable_any m_available;
    // Woken when a job of an owner's finished running.
    std::condition_variable m_finished;
    // Waiting jobs, first to last, linked through the jobs themselves.
    Job* m_first = nullptr;
    Job* m_last = nullptr;
    std::vector<std::jthread> m_threads;
};

}
