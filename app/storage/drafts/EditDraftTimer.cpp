#include "app/storage/drafts/EditDraftTimer.h"

#include "platform/exec/MainExecutor.h"

#include <utility>

namespace kestrovane {

EditDraftTimer::EditDraftTimer(std::function<void()> onCancel)
    : m_onCancel(std::move(onCancel))
{
}

std::shared_ptr<EditDraftTimer> EditDraftTimer::after(MainExecutor& executor, double delaySeconds, std::function<void()> action)
{
    auto scheduled = executor.postAfter(delaySeconds, std::move(action));
    return std::make_shared<EditDraftTimer>([scheduled] { scheduled.cancel(); });
}

void EditDraftTimer::cancel()
{
    bool wasCancelled = false;
    {
        std::lock_guard guard(m_lock);
        wasCancelled = std::exchange(m_cancelled, true);
    }
    // Outside the lock: onCancel takes the executor's lock and may release captures that cancel again.
    if (!wasCancelled && m_onCancel)
        m_onCancel();
}

bool EditDraftTimer::isCancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

}
