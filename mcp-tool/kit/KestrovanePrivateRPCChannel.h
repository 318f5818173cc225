#pragma once

#include "contract/AutomationJSONValue.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace kestrovane::mcp {

// The tool's end of the private bridge socket, moving length-prefixed frames: requests in, responses
// out. One thread reads; any thread writes, and whole frames never interleave. Every failure is a
// KestrovanePrivateRPC::ProtocolError, except an encoding failure of write(), which passes unchanged.
//
// Locks: writeLock is taken before stateLock and never the other way round; neither is held across a
// read or a poll, and only writeLock across a write's system calls.
class KestrovanePrivateRPCChannel {
public:
    static constexpr int writeTimeoutSeconds = 10;

    // A timeout below 1 throws invalidFrameLength and leaves the descriptor with the caller. From then
    // on the channel owns it: a failed set-up closes it and throws ioFailure with the errno.
    KestrovanePrivateRPCChannel(int fd, int partialFrameTimeoutSeconds);
    ~KestrovanePrivateRPCChannel();
    KestrovanePrivateRPCChannel(const KestrovanePrivateRPCChannel&) = delete;
    KestrovanePrivateRPCChannel& operator=(const KestrovanePrivateRPCChannel&) = delete;

    // The payload of the next request frame, or nothing when the peer ended the stream between frames.
    // The first byte of a frame is awaited without limit; the rest of the header, then the payload, must
    // each arrive within the partial-frame timeout.
    std::optional<std::string> readFrame();

    // Encodes the value compactly and writes it as one response frame, waiting at most 10 seconds for the
    // socket. An encoding that is empty or too long is refused before any byte is written.
    void write(const AutomationJSONValue&);

    // Marks the channel closing and shuts the socket down, which wakes a blocked read. Never blocks on
    // I/O; any thread, any number of times.
    void requestClose();
    // requestClose(), then closes the descriptor once a write in progress has ended; idempotent.
    void closeDescriptor();

private:
    bool readExactly(std::span<char> buffer, bool allowsCleanEOF, std::optional<std::uint64_t> initialDeadline);
    void waitForInputWithoutDeadline(int fd);
    void wait(int fd, short events, std::uint64_t deadline);
    void writeAll(int fd, std::string_view bytes);
    int openDescriptor();
    void throwIfCloseRequested();
    [[noreturn]] void throwFailure(int errorNumber);

    std::mutex m_stateLock;
    std::mutex m_writeLock;
    int m_partialFrameTimeoutSeconds = 1;
    int m_fd = -1;
    bool m_closeRequested = false;
};

}
