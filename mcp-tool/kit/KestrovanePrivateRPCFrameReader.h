#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestrovane::mcp {

// The private bridge's serial read queue: one thread of its own on which every blocking frame read
// is made, so a read never ties up a worker of a shared pool. The bridge's whole read loop runs on it:
// a frame is handled where it was read, and the next one is read only once it has been.
class KestrovanePrivateRPCFrameReader {
public:
    explicit KestrovanePrivateRPCFrameReader(const std::string& label);
    // Destroying it joins the thread; no job may be running (the caller waits for each one it gives).
    KestrovanePrivateRPCFrameReader(const KestrovanePrivateRPCFrameReader&) = delete;
    KestrovanePrivateRPCFrameReader& operator=(const KestrovanePrivateRPCFrameReader&) = delete;

    // Runs the job on the queue's thread and returns once it has; its failure is thrown here.
    void run(const std::function<void()>& job);

private:
    void work(std::stop_token, const std::string& threadName);

    std::mutex m_lock;
    std::condition_variable_any m_changed;
    const std::function<void()>* m_job = nullptr;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::jthread m_thread;
};

}
