#include "mcp-tool/kit/KestrovanePrivateRPCCallTask.h"

#include "platform/exec/WorkerPool.h"

#include <utility>

namespace kestrovane::mcp {

KestrovanePrivateRPCCallTask::KestrovanePrivateRPCCallTask(std::function<void(std::stop_token)> body)
    : m_body(std::move(body))
{
}

KestrovanePrivateRPCCallTask::KestrovanePrivateRPCCallTask(WorkerPool& workers, std::function<void(std::stop_token)> body)
    : KestrovanePrivateRPCCallTask(std::move(body))
{
    workers.submit([this] { run(); });
}

void KestrovanePrivateRPCCallTask::run()
{
    // Released before the end is told: what the body holds never outlives the task's waiters.
    std::exchange(m_body, nullptr)(m_stopSource.get_token());
    // Told under the lock: once a waiter sees the end, nothing of the task is touched again here.
    std::lock_guard lock(m_lock);
    m_ended = true;
    m_endedChanged.notify_all();
}

KestrovanePrivateRPCCallTask::~KestrovanePrivateRPCCallTask()
{
    wait();
}

void KestrovanePrivateRPCCallTask::cancel()
{
    m_stopSource.request_stop();
}

bool KestrovanePrivateRPCCallTask::isCancelled() const
{
    return m_stopSource.stop_requested();
}

void KestrovanePrivateRPCCallTask::wait()
{
    std::unique_lock lock(m_lock);
    m_endedChanged.wait(lock, [this] { return m_ended; });
}

bool KestrovanePrivateRPCCallTask::hasEnded()
{
    std::lock_guard lock(m_lock);
    return m_ended;
}

}
