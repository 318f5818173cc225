#include "mcp-server/cmd/OneShotSignal.h"

namespace kestrovane::mcpserver::cmd {

void OneShotSignal::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

bool OneShotSignal::isSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

void OneShotSignal::wait() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_set; });
}

}
