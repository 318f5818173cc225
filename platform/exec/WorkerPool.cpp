#include "platform/exec/WorkerPool.h"

#include "platform/exec/ProcessorCount.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <exception>
#include <pthread.h>
#include <utility>

namespace kestrovane {

namespace {

const Log& workerPoolLog()
{
    static const Log log("WorkerPool");
    return log;
}

}

WorkerPool::WorkerPool(std::size_t threadCount, std::string threadName)
{
    threadCount = std::max<std::size_t>(threadCount, 1);
    threadName.resize(std::min<std::size_t>(threadName.size(), 15));
    m_threads.reserve(threadCount);
    for (std::size_t index = 0; index < threadCount; ++index) {
        m_threads.emplace_back([this, threadName](std::stop_token stop) {
            if (!threadName.empty())
                ::pthread_setname_np(::pthread_self(), threadName.c_str());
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
    std::deque<StoppableTask> dropped;
    {
        std::lock_guard guard(m_lock);
        dropped.swap(m_queue);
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
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(std::move(task));
    }
    m_available.notify_one();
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
        StoppableTask task;
        {
            std::unique_lock guard(m_lock);
            m_available.wait(guard, stop, [&] { return !m_queue.empty(); });
            if (stop.stop_requested())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            task(stop);
        } catch (const std::exception& error) {
            // A task must handle its own failures; one that escapes must not end the thread, nor the
            // process, whatever it throws.
            workerPoolLog().fault("A background task failed", { publicField("error", error.what()) });
        } catch (...) {
            workerPoolLog().fault("A background task failed", { publicField("error", "an exception of a type not derived from std::exception") });
        }
    }
}

}
