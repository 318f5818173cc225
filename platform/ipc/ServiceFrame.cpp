#include "platform/ipc/ServiceFrame.h"

#include "platform/fs/PosixError.h"
#include "platform/ipc/ServiceLinkError.h"
#include "platform/json/CodingError.h"
#include "platform/json/JsonParsing.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/socket.h>

namespace kestrovane {

namespace {

constexpr std::size_t headerBytes = 4;

void sendAll(int socket, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError(errno, "send");
        }
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
}

// How many bytes arrived before the stream ended: less than count only at its end.
std::size_t receiveAll(int socket, char* bytes, std::size_t count)
{
    std::size_t received = 0;
    while (received < count) {
        const ssize_t got = ::recv(socket, bytes + received, count - received, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError(errno, "recv");
        }
        if (got == 0)
            break;
        received += static_cast<std::size_t>(got);
    }
    return received;
}

}

void ServiceFrame::write(int socket, const nlohmann::json& value)
{
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    if (text.size() > maximumBytes)
        throw ServiceLinkError("A message of " + std::to_string(text.size()) + " bytes is over the link's limit.");
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::array<char, headerBytes> header { static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8),
        static_cast<char>(length) };
    std::string frame;
    frame.reserve(headerBytes + text.size());
    frame.append(header.data(), header.size());
    frame.append(text);
    sendAll(socket, frame.data(), frame.size());
}

std::optional<nlohmann::json> ServiceFrame::read(int socket)
{
    std::array<unsigned char, headerBytes> header {};
    const std::size_t headerReceived = receiveAll(socket, reinterpret_cast<char*>(header.data()), header.size());
    if (headerReceived == 0)
        return std::nullopt;
    if (headerReceived < header.size())
        throw ServiceLinkError("The link ended inside a message.");
    const std::size_t length = (std::size_t { header[0] } << 24) | (std::size_t { header[1] } << 16) | (std::size_t { header[2] } << 8) | header[3];
    if (length > maximumBytes)
        throw ServiceLinkError("A message of " + std::to_string(length) + " bytes is over the link's limit.");
    std::string text(length, '\0');
    if (receiveAll(socket, text.data(), length) < length)
        throw ServiceLinkError("The link ended inside a message.");
    try {
        return parseJson(text);
    } catch (const CodingError& error) {
        throw ServiceLinkError("A message is not JSON: " + error.message());
    }
}

}
