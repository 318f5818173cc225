#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct sd_bus;

namespace kestrovane {

// One sd-bus connection served by a thread of its own: the thread reads and dispatches the bus's
// messages and runs the work posted to it. An sd-bus connection is not safe to share between threads,
// so everything that touches the bus after the loop started goes through post().
class BusEventLoop {
public:
    using Work = std::function<void(sd_bus&)>;

    // Takes the connection (already started) and begins serving it.
    explicit BusEventLoop(sd_bus* bus);
    // Stops the thread, then flushes and closes the connection.
    ~BusEventLoop();
    BusEventLoop(const BusEventLoop&) = delete;
    BusEventLoop& operator=(const BusEventLoop&) = delete;

    // Runs `work` on the loop's thread; callable from any thread.
    void post(Work work);

private:
    void run();
    void runPosted();
    void wake() const;

    sd_bus* m_bus;
    int m_wakeDescriptor = -1;
    std::mutex m_lock;
    std::vector<Work> m_posted;
    bool m_stopping = false;
    std::thread m_thread;
};

}
