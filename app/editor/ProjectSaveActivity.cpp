#include "app/editor/ProjectSaveActivity.h"

#include <utility>

namespace kestrovane {

ProjectSaveActivity& ProjectSaveActivity::shared()
{
    static ProjectSaveActivity activity;
    return activity;
}

std::int64_t ProjectSaveActivity::inFlightCount() const
{
    std::lock_guard guard(m_lock);
    return m_inFlightCount;
}

void ProjectSaveActivity::begin()
{
    std::lock_guard guard(m_lock);
    ++m_inFlightCount;
}

void ProjectSaveActivity::end()
{
    std::vector<std::function<void()>> resumed;
    {
        std::lock_guard guard(m_lock);
        if (m_inFlightCount > 0)
            --m_inFlightCount;
        if (m_inFlightCount == 0)
            resumed = std::exchange(m_waiting, {});
    }
    for (auto& resume : resumed)
        resume();
}

void ProjectSaveActivity::waitUntilIdle(std::function<void()> resume)
{
    {
        std::lock_guard guard(m_lock);
        if (m_inFlightCount > 0) {
            m_waiting.push_back(std::move(resume));
            return;
        }
    }
    resume();
}

}
