#include "platform/exec/SerialQueue.h"

#include "platform/log/Log.h"

#include <deque>
#include <exception>
#include <future>
#include <mutex>

namespace kestrovane {

struct SerialQueue::Shared {
    std::mutex lock;
    std::deque<std::function<void()>> jobs;
    bool draining = false;
};

namespace {

thread_local const SerialQueue::Shared* currentQueue = nullptr;

void runLogged(const std::function<void()>& job)
{
    try {
        job();
    } catch (const std::exception& error) {
        // A job must handle its own failures; one that escapes must not stop the jobs behind it.
        static const Log log("SerialQueue");
        log.fault("A queued job failed", { publicField("error", error.what()) });
    }
}

void drain(const std::shared_ptr<SerialQueue::Shared>& shared)
{
    auto* previous = std::exchange(currentQueue, shared.get());
    while (true) {
        std::function<void()> job;
        {
            std::lock_guard guard(shared->lock);
            if (shared->jobs.empty()) {
                shared->draining = false;
                break;
            }
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        runLogged(job);
    }
    currentQueue = previous;
}

}

SerialQueue::SerialQueue(std::string label, WorkerPool& pool)
    : m_label(std::move(label))
    , m_pool(pool)
    , m_shared(std::make_shared<Shared>())
{
}

void SerialQueue::async(std::function<void()> job)
{
    submit(m_shared, m_pool, std::move(job));
}

void SerialQueue::asyncOrRunHere(std::function<void()> job)
{
    // A queue claimed by this very thread is busy for runIfIdle, so a job of the queue never overtakes itself.
    if (!runIfIdle(std::shared_ptr(m_shared), m_pool, [&job] { runCatching(job); }))
        submit(m_shared, m_pool, std::move(job));
}

void SerialQueue::submit(const std::shared_ptr<Shared>& shared, WorkerPool& pool, std::function<void()> job)
{
    {
        std::lock_guard guard(shared->lock);
        shared->jobs.push_back(std::move(job));
        // One pool task drains the queue at a time; that is what keeps the jobs in order.
        if (std::exchange(shared->draining, true))
            return;
    }
    pool.submit([shared] { drain(shared); });
}

void SerialQueue::runCatching(const std::function<void()>& job)
{
    runLogged(job);
}

bool SerialQueue::runIfIdle(const std::shared_ptr<Shared>& shared, WorkerPool& pool, const std::function<void()>& job)
{
    {
        std::lock_guard guard(shared->lock);
        // Jobs wait only while the queue drains, so an idle queue has none this job would overtake.
        if (std::exchange(shared->draining, true))
            return false;
    }
    auto* previous = std::exchange(currentQueue, shared.get());
    auto release = [&] {
        currentQueue = previous;
        {
            std::lock_guard guard(shared->lock);
            if (shared->jobs.empty()) {
                shared->draining = false;
                return;
            }
        }
        // Jobs submitted meanwhile found the queue claimed and waited behind this one: a pool thread
        // drains them now, as it would have after a queued job.
        pool.submit([shared] { drain(shared); });
    };
    try {
        job();
    } catch (...) {
        release();
        throw;
    }
    release();
    return true;
}

void SerialQueue::sync(const std::function<void()>& job)
{
    // From a job of this queue, waiting for a later job would never end: the job runs here instead.
    if (isCurrent()) {
        job();
        return;
    }
    // The caller waits either way: on an idle queue it runs the job itself, and no thread is woken.
    if (runIfIdle(std::shared_ptr(m_shared), m_pool, job))
        return;
    std::promise<void> done;
    async([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            // The waiting caller gets the failure; without this it would wait for ever.
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

bool SerialQueue::isCurrent() const
{
    return currentQueue == m_shared.get();
}

}
