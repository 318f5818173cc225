#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrovane::mcp {

class KestrovanePrivateRPCChannel;

// The private bridge's serial read queue: one thread of its own that makes every blocking frame read,
// one frame at a time and only when asked, so a read never ties up a worker of a shared pool.
class KestrovanePrivateRPCFrameReader {
public:
    KestrovanePrivateRPCFrameReader(KestrovanePrivateRPCChannel&, const std::string& label);
    // Destroying it joins the thread; a read must not be pending (the caller waits for each one it asks for).
    KestrovanePrivateRPCFrameReader(const KestrovanePrivateRPCFrameReader&) = delete;
    KestrovanePrivateRPCFrameReader& operator=(const KestrovanePrivateRPCFrameReader&) = delete;

    // The channel's next frame read on the reader thread; its failure is thrown here. The channel's
    // requestClose() ends a pending read.
    std::optional<std::string> read();

private:
    void serve(std::stop_token, const std::string& threadName);

    KestrovanePrivateRPCChannel& m_channel;
    std::mutex m_lock;
    std::condition_variable_any m_changed;
    bool m_requested = false;
    bool m_delivered = false;
    std::optional<std::string> m_frame;
    std::exception_ptr m_failure;
    std::jthread m_thread;
};

}
