#include "mcp-server/protocol/WorkerPool.h"

namespace kestrovane::mcpserver::protocol {

WorkerPool::WorkerPool(std::size_t maximumThreads)
    : m_maximumThreads(maximumThreads)
{
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void WorkerPool::submit(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    enqueueLocked(std::move(task));
}

bool WorkerPool::submitIfFree(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_idleThreads <= m_tasks.size() && m_threads.size() >= m_maximumThreads)
        return false;
    enqueueLocked(std::move(task));
    return true;
}

void WorkerPool::enqueueLocked(std::function<void()> task)
{
    m_tasks.push_back(std::move(task));
    // Idle threads already woken for earlier tasks are not free for this one.
    if (m_idleThreads < m_tasks.size() && m_threads.size() < m_maximumThreads)
        m_threads.emplace_back([this] { work(); });
    else
        m_wake.notify_one();
}

void WorkerPool::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && m_running == 0; });
}

void WorkerPool::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idleThreads;
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idleThreads;
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        ++m_running;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        if (--m_running == 0 && m_tasks.empty())
            m_idle.notify_all();
    }
}

}
