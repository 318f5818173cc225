#pragma once

#include "mcp-server/framing/ByteStream.h"
#include "platform/fs/FileDescriptor.h"

#include <cstdint>
#include <string>
#include <utility>

namespace kestrovane::mcpserver::test {

// Plain blocking reads and writes on one end of a socket pair: the other side of a stream as a peer
// process would see it.
class DescriptorStream : public framing::ByteReader, public framing::ByteWriter {
public:
    explicit DescriptorStream(FileDescriptor descriptor);

    std::size_t read(std::span<char> buffer) override;
    std::ptrdiff_t write(std::span<const char> bytes) override;

    int descriptor() const { return m_descriptor.get(); }
    // Bytes that arrived and are not read yet.
    std::size_t unreadBytes() const;
    void writeRaw(std::string_view bytes);
    void close() { m_descriptor.reset(); }

private:
    FileDescriptor m_descriptor;
};

// The 4-byte big-endian length that starts a frame, for writing frames by hand.
std::string frameHeader(std::uint32_t length);

// A connected pair of Unix-domain stream sockets.
std::pair<FileDescriptor, FileDescriptor> streamSocketPair();

}
