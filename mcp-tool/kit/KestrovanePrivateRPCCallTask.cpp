#include "mcp-tool/kit/KestrovanePrivateRPCCallTask.h"

#include "platform/exec/WorkerPool.h"

namespace kestrovane::mcp {

KestrovanePrivateRPCCallTask::KestrovanePrivateRPCCallTask(WorkerPool& workers, std::function<void(std::stop_token)> body)
{
    workers.submit([this, body = std::move(body)] {
        body(m_stopSource.get_token());
        // Told under the lock: once a waiter sees the end, nothing of the task is touched again here.
        std::lock_guard lock(m_lock);
        m_ended = true;
        m_endedChanged.notify_all();
    });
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
