#pragma once

#include <condition_variable>
#include <mutex>

namespace kestrovane::mcp {

// Holds a call's work back until the execution store has its task, so that a cancel or a shutdown
// always finds the task of an active call and the call never finishes before it is attached.
class KestrovanePrivateRPCTaskGate {
public:
    // Returns once the gate is open.
    void wait();
    // Opens the gate for good, releasing every waiter.
    void open();

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_isOpen = false;
};

}
