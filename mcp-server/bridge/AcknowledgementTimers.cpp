#include "mcp-server/bridge/AcknowledgementTimers.h"

namespace kestrovane::mcpserver::bridge {

AcknowledgementTimers::AcknowledgementTimers(std::function<void(const std::string& id)> expire)
    : m_expire(std::move(expire))
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

AcknowledgementTimers::~AcknowledgementTimers()
{
    m_thread.request_stop();
    m_thread.join();
}

void AcknowledgementTimers::schedule(std::string id, Clock::time_point deadline)
{
    {
        std::lock_guard lock(m_mutex);
        m_timers.push({ deadline, std::move(id) });
    }
    m_changed.notify_one();
}

void AcknowledgementTimers::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        if (m_timers.empty()) {
            m_changed.wait(lock, stop, [&] { return !m_timers.empty(); });
            continue;
        }
        auto earliest = m_timers.top().deadline;
        if (Clock::now() < earliest) {
            // Wakes for a stop, for an earlier timer, or when the earliest is due.
            m_changed.wait_until(lock, stop, earliest, [&] { return m_timers.top().deadline < earliest; });
            continue;
        }
        std::string id = m_timers.top().id;
        m_timers.pop();
        lock.unlock();
        m_expire(id);
        lock.lock();
    }
}

}
