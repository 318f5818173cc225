#include "app/editor/saving/ProjectSaveActivity.h"

#include "platform/exec/MainExecutor.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

ProjectSaveActivity& ProjectSaveActivity::shared()
{
    static ProjectSaveActivity activity(MainExecutor::shared());
    return activity;
}

ProjectSaveActivity::ProjectSaveActivity(MainExecutor& executor)
    : m_executor(executor)
{
}

void ProjectSaveActivity::begin()
{
    ++m_inFlightCount;
}

void ProjectSaveActivity::end()
{
    m_inFlightCount = std::max<std::int64_t>(m_inFlightCount - 1, 0);
    if (m_inFlightCount > 0 || m_idleWaiters.empty())
        return;
    // The list is emptied before anyone resumes, so a waiter that waits again joins a fresh one.
    auto waiters = std::exchange(m_idleWaiters, {});
    for (auto& waiter : waiters) {
        m_executor.post([this, lifetime = std::weak_ptr(m_lifetime), waiter = std::move(waiter)]() mutable {
            if (!lifetime.expired())
                waitUntilIdle(std::move(waiter));
        });
    }
}

void ProjectSaveActivity::waitUntilIdle(std::function<void()> resume)
{
    if (m_inFlightCount == 0) {
        resume();
        return;
    }
    m_idleWaiters.push_back(std::move(resume));
}

}
