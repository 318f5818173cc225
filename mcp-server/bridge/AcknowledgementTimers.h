#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::mcpserver::bridge {

// One thread that runs the expiry of every awaited cancel acknowledgement at its deadline, however many
// are waiting. The thread is joined when the timers go away; expiries still ahead are then dropped.
class AcknowledgementTimers {
public:
    using Clock = std::chrono::steady_clock;

    explicit AcknowledgementTimers(std::function<void(const std::string& id)> expire);
    ~AcknowledgementTimers();

    void schedule(std::string id, Clock::time_point deadline);

private:
    struct Timer {
        Clock::time_point deadline;
        std::string id;
        bool operator>(const Timer& other) const { return deadline > other.deadline; }
    };

    void run(std::stop_token stop);

    std::function<void(const std::string&)> m_expire;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> m_timers;
    std::jthread m_thread;
};

}
