#pragma once

#include "contract/AutomationJSONValue.h"
#include "platform/fs/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcp::test {

// The two ends of a connected stream socket pair: the tool's end and the MCP server child's.
struct PrivateRPCSocketPair {
    FileDescriptor parentEnd;
    FileDescriptor childEnd;

    static PrivateRPCSocketPair make();
};

std::string frameHeader(std::uint32_t length);

// Bytes waiting unread on a socket.
std::size_t unreadBytes(int fd);

// Plays the MCP server child on its end of the bridge with raw frames. Reads wait at most a few seconds,
// so a missing answer fails the test instead of hanging it.
class PrivateRPCTestPeer {
public:
    explicit PrivateRPCTestPeer(FileDescriptor childEnd);

    int fd() const { return m_fd.get(); }

    void writeBytes(std::string_view);
    void writeFrame(std::string_view payload);
    void writeRequest(const AutomationJSONValue&);

    // The payload of the next frame; nothing at the end of the stream.
    std::optional<std::string> readFrame();
    AutomationJSONValue readResponse();
    // Exactly that many bytes, read in large pieces.
    std::string readBytes(std::size_t count);
    // Whether the stream ends with no further byte.
    bool readsEndOfStream();

    void shutdownWriting();
    void close() { m_fd.reset(); }

private:
    bool readExactly(char* buffer, std::size_t size);

    FileDescriptor m_fd;
};

}
