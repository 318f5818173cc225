#include "platform/exec/WorkerPool.h"

#include "platform/exec/ProcessorCount.h"
#include "platform/exec/ThreadName.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace kestrovane {

namespace {

const Log& workerPoolLog()
{
    static const Log log("WorkerPool");
    return log;
}

// A task must handle its own failures; one that escapes must not end the thread, nor the process,
// whatever it throws.
void runGuarded(WorkerPool::Job& job, std::stop_token stop)
{
    try {
        job.run(stop);
    } catch (const std::exception& error) {
        workerPoolLog().fault("A background task failed", { publicField("error", error.what()) });
    } catch (...) {
        workerPoolLog().fault("A background task failed", { publicField("error", "an exception of a type not derived from std::exception") });
    }
}

// A task handed over as a function, held by the pool until it has run.
class FunctionJob final : public WorkerPool::Job {
public:
    explicit FunctionJob(WorkerPool::StoppableTask task)
        : m_task(std::move(task))
    {
    }
    void run(std::stop_token stop) override { m_task(stop); }

private:
    WorkerPool::StoppableTask m_task;
};

}

WorkerPool::WorkerPool(std::size_t threadCount, std::string threadName)
{
    threadCount = std::max<std::size_t>(threadCount, 1);
    m_threads.reserve(threadCount);
    for (std::size_t index = 0; index < threadCount; ++index) {
        m_threads.emplace_back([this, threadName](std::stop_token stop) {
            nameCurrentThread(threadName);
            work(stop);
        });
    }
}

WorkerPool::~WorkerPool()
{
    for (auto& thread : m_threads)
        thread.request_stop();
    for (auto& thread : m_threads)
        thread.join();
    std::vector<std::unique_ptr<Job>> dropped;
    {
        std::lock_guard guard(m_lock);
        while (Job* job = dequeue()) {
            job->m_state = Job::State::idle;
            if (job->m_ownedByPool)
                dropped.emplace_back(job);
        }
    }
}

WorkerPool& WorkerPool::shared()
{
    // Never destroyed: its threads may still be finishing work while the process exits.
    static WorkerPool* pool = new WorkerPool(std::clamp<std::size_t>(usableProcessorCount() / 2, 2, 4));
    return *pool;
}

void WorkerPool::submit(Task task)
{
    submit(StoppableTask([task = std::move(task)](std::stop_token) { task(); }));
}

void WorkerPool::submit(StoppableTask task)
{
    auto job = std::make_unique<FunctionJob>(std::move(task));
    job->m_ownedByPool = true;
    enqueue(*job.release());
}

void WorkerPool::submit(Job& job)
{
    enqueue(job);
}

void WorkerPool::withdraw(Job& job)
{
    std::unique_lock guard(m_lock);
    if (job.m_state == Job::State::queued) {
        unlink(job);
        job.m_state = Job::State::idle;
        return;
    }
    m_finished.wait(guard, [&] { return job.m_state == Job::State::idle; });
}

void WorkerPool::enqueue(Job& job)
{
    {
        std::lock_guard guard(m_lock);
        job.m_state = Job::State::queued;
        job.m_previous = m_last;
        job.m_next = nullptr;
        (m_last ? m_last->m_next : m_first) = &job;
        m_last = &job;
    }
    m_available.notify_one();
}

WorkerPool::Job* WorkerPool::dequeue()
{
    Job* job = m_first;
    if (job)
        unlink(*job);
    return job;
}

void WorkerPool::unlink(Job& job)
{
    (job.m_previous ? job.m_previous->m_next : m_first) = job.m_next;
    (job.m_next ? job.m_next->m_previous : m_last) = job.m_previous;
    job.m_previous = job.m_next = nullptr;
}

namespace {

thread_local const WorkerPool* currentPool = nullptr;

}

bool WorkerPool::isCurrent() const
{
    return currentPool == this;
}

void WorkerPool::work(std::stop_token stop)
{
    currentPool = this;
    while (true) {
        Job* job = nullptr;
        {
            std::unique_lock guard(m_lock);
            m_available.wait(guard, stop, [&] { return m_first != nullptr; });
            if (stop.stop_requested())
                return;
            job = dequeue();
            job->m_state = Job::State::running;
        }
        const std::unique_ptr<Job> owned(job->m_ownedByPool ? job : nullptr);
        runGuarded(*job, stop);
        if (owned)
            continue;
        {
            std::lock_guard guard(m_lock);
            job->m_state = Job::State::idle;
        }
        // After the state is set its owner may let the job go: nothing here touches it any more.
        m_finished.notify_all();
    }
}

}
