#pragma once

#include "mcp-server/framing/ByteStream.h"
#include "platform/fs/FileDescriptor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrovane::mcpserver::bridge {

// The client's end of the bridge socket: buffered reads bounded by a read deadline that any thread may
// move, and whole-frame writes bounded by a write deadline. One thread reads; writers are serialised by
// the caller.
class BridgeSocket : public framing::ByteReader {
public:
    using Clock = std::chrono::steady_clock;

    // A reader with an idle re-check wakes by itself at least that often while it waits, and takes the
    // stored deadline anew: a deadline set at least that far ahead never needs to wake it. Without one
    // it waits for ever when no deadline is set.
    explicit BridgeSocket(FileDescriptor socket, std::optional<Clock::duration> idleRecheck = std::nullopt);

    // Reader side. A read past the deadline throws the timeout error; the end of the stream reads as 0.
    std::size_t read(std::span<char> buffer) override;
    // Waits until at least one byte is buffered; throws the end-of-stream error when none will come.
    void waitUntilBuffered();

    // Any thread: a new deadline (none: wait for ever) takes effect at once, also for a waiting read.
    void setReadDeadline(std::optional<Clock::time_point> deadline);

    // Writes one frame with the given limit, all of it before the timeout or not at all.
    void writeFrame(std::string_view payload, std::uint32_t maximumLength, Clock::duration timeout);

    // Ends both directions: the parent sees the end of the stream and a waiting read returns.
    void shutdown() noexcept;

private:
    void waitReadable();
    std::size_t receive(std::span<char> buffer);

    FileDescriptor m_socket;
    FileDescriptor m_wake; // an eventfd: a moved deadline wakes the reader
    std::optional<Clock::duration> m_idleRecheck;
    std::atomic<Clock::rep> m_readDeadline;
    // A deadline earlier than this must wake the reader: while it waits, the time it wakes by itself;
    // while it does not, no deadline is, as it takes the stored one before it waits again.
    std::atomic<Clock::rep> m_wakeNeededBefore;
    std::array<char, 4096> m_buffer {};
    std::size_t m_bufferStart = 0;
    std::size_t m_bufferEnd = 0;
};

}
