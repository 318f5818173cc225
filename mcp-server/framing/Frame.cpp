#include "mcp-server/framing/Frame.h"

#include <array>

namespace kestrovane::mcpserver::framing {

using common::ServerError;

namespace {

constexpr std::size_t headerLength = 4;

ServerError tooLarge(std::uint64_t length, std::uint32_t maximumLength)
{
    return ServerError::wrapping("", ServerError(frameTooLarge),
        ": " + std::to_string(length) + " > " + std::to_string(maximumLength));
}

// Fills buffer completely; returns how many bytes came before the end of the stream.
std::size_t readUpTo(ByteReader& reader, std::span<char> buffer)
{
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        std::size_t count = reader.read(buffer.subspan(filled));
        if (count == 0)
            break;
        filled += count;
    }
    return filled;
}

}

std::string read(ByteReader& reader, std::uint32_t maximumLength)
{
    std::array<char, headerLength> header;
    std::size_t headerRead = readUpTo(reader, header);
    if (headerRead == 0)
        throw ServerError(common::endOfStream);
    if (headerRead < headerLength)
        throw ServerError(common::unexpectedEndOfStream);
    std::uint32_t length = 0;
    for (char byte : header)
        length = (length << 8) | static_cast<unsigned char>(byte);
    if (length == 0)
        throw ServerError(emptyFrame);
    // Before the buffer exists: a hostile header must not make us allocate more than the limit.
    if (length > maximumLength)
        throw tooLarge(length, maximumLength);
    std::string payload(length, '\0');
    if (readUpTo(reader, payload) < length)
        throw ServerError(common::unexpectedEndOfStream);
    return payload;
}

void write(ByteWriter& writer, std::string_view payload, std::uint32_t maximumLength)
{
    if (payload.empty())
        throw ServerError(emptyFrame);
    if (payload.size() > maximumLength)
        throw tooLarge(payload.size(), maximumLength);
    auto length = static_cast<std::uint32_t>(payload.size());
    const std::array<char, headerLength> header { static_cast<char>(length >> 24), static_cast<char>(length >> 16),
        static_cast<char>(length >> 8), static_cast<char>(length) };
    writeAll(writer, std::string_view(header.data(), header.size()));
    writeAll(writer, payload);
}

void writeAll(ByteWriter& writer, std::string_view bytes)
{
    while (!bytes.empty()) {
        std::ptrdiff_t written = writer.write(bytes);
        if (written <= 0 || static_cast<std::size_t>(written) > bytes.size())
            throw ServerError(common::shortWrite);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}
