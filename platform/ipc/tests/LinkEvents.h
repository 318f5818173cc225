#pragma once

#include "tests/support/Patience.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kestrovane::test {

// What happened on a link, in the order it happened, from whichever threads: for tests that wait for
// the link's threads.
class LinkEvents {
public:
    void add(std::string event)
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    std::vector<std::string> events() const
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }

    std::size_t count(const std::string& event) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event));
    }

    // Waits (at most the tests' patience) until there are at least `size` events.
    bool waitForCount(std::size_t size) const
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, patience, [&] { return m_events.size() >= size; });
    }

    bool waitFor(const std::string& event) const
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, patience, [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

}
