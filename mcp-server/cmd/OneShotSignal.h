#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrovane::mcpserver::cmd {

// A signal that, once set, stays set: waiters and later tests all see it.
class OneShotSignal {
public:
    void set();
    bool isSet() const;
    void wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};

}
