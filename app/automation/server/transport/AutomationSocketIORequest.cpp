#include "app/automation/server/transport/AutomationSocketIO.h"

#include "contract/AutomationPeerRefusal.h"
#include "platform/ipc/MonotonicDeadline.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::AutomationSocketIO {

std::uint64_t uptimeNanoseconds()
{
    return MonotonicDeadline::uptimeNanoseconds();
}

std::uint64_t deadlineAfter(double seconds)
{
    return MonotonicDeadline::after(seconds);
}

int waitForIO(int fd, short events, std::uint64_t deadline)
{
    while (true) {
        auto now = uptimeNanoseconds();
        if (now >= deadline)
            return ETIMEDOUT;
        pollfd descriptor { fd, events, 0 };
        int ready = ::poll(&descriptor, 1, MonotonicDeadline::pollMilliseconds(deadline, now));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (ready == 0)
            return ETIMEDOUT;
        if (descriptor.revents & POLLNVAL)
            return EBADF;
        if (descriptor.revents & (events | POLLERR | POLLHUP))
            return 0;
    }
}

ReadResult readRequest(int fd, double timeoutSeconds)
{
    const auto deadline = deadlineAfter(timeoutSeconds);
    std::string bytes;
    bytes.reserve(maximumRequestBytes);
    while (true) {
        char byte = 0;
        auto count = ::read(fd, &byte, 1);
        if (count == 1) {
            if (byte == '\n')
                break;
            if (bytes.size() >= maximumRequestBytes)
                return { ReadResult::Kind::tooLarge };
            bytes.push_back(byte);
            continue;
        }
        if (count == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return { ReadResult::Kind::readFailed, {}, errno };
        int waited = waitForIO(fd, POLLIN, deadline);
        if (waited == ETIMEDOUT)
            return { ReadResult::Kind::frameTimedOut };
        if (waited != 0)
            return { ReadResult::Kind::readFailed, {}, waited };
    }
    return { ReadResult::Kind::line, UnicodeScalars::repaired(bytes) };
}

std::optional<ReadResult> takeWaitingRequest(int fd)
{
    // Asked before any read: on a socket holding nothing, a read would consume the pending error (a
    // reset) that readRequest must still report.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0 || static_cast<std::size_t>(waiting) > maximumRequestBytes + 1)
        return std::nullopt;
    std::array<char, maximumRequestBytes + 1> bytes;
    const auto size = static_cast<std::size_t>(waiting);
    // A peek stops early where the writer passed descriptors along, so a short peek is no whole line either.
    if (::recv(fd, bytes.data(), size, MSG_PEEK | MSG_DONTWAIT) != waiting)
        return std::nullopt;
    if (std::find(bytes.begin(), bytes.begin() + waiting, '\n') != bytes.begin() + waiting - 1)
        return std::nullopt;
    auto taken = ::recv(fd, bytes.data(), size, MSG_DONTWAIT);
    if (taken <= 0)
        return std::nullopt;
    // The peek saw these bytes and only this reader takes any: taking fewer cannot happen, and is a
    // failed read rather than a request cut short.
    if (taken != waiting)
        return ReadResult { ReadResult::Kind::readFailed, {}, EIO };
    return ReadResult { ReadResult::Kind::line, UnicodeScalars::repaired(std::string(bytes.data(), size - 1)) };
}

bool peerAppearsConnected(int fd)
{
    while (true) {
        pollfd descriptor { fd, POLLIN | POLLERR | POLLHUP, 0 };
        int ready = ::poll(&descriptor, 1, 0);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        return (descriptor.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
}

int writeWithoutWaiting(int fd, std::string_view& bytes)
{
    while (!bytes.empty()) {
        // Linux has no per-socket switch for SIGPIPE; every write asks for none itself.
        auto written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0 && static_cast<std::size_t>(written) <= bytes.size()) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written >= 0)
            return EIO;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    return 0;
}

int writeAll(int fd, std::string_view bytes, std::uint64_t deadline)
{
    while (true) {
        int error = writeWithoutWaiting(fd, bytes);
        if (error != EAGAIN)
            return error;
        if (int waited = waitForIO(fd, POLLOUT, deadline); waited != 0)
            return waited;
    }
}

std::string serverReply(ServerReply reply, int errorNumber)
{
    auto text = [](std::string_view code, std::string_view error, std::string_view details) {
        return std::string(R"({"ok":false,"code":")") + std::string(code) + R"(","error":")" + std::string(error) + R"(","details":")"
            + std::string(details) + "\"}";
    };
    auto refused = [&](const AutomationPeerRefusalText& refusal) { return text(refusal.code, refusal.error, refusal.details); };
    constexpr std::string_view retry = "No command was dispatched. Retry this exact request with the same operationId.";
    switch (reply) {
    case ServerReply::connectionLimitReached:
        return text("connection_limit_reached", "Kestrovane Automation is handling too many concurrent requests", retry);
    case ServerReply::requestTooLarge:
        return text("request_too_large", "request exceeds 4096-byte limit", "No command was dispatched.");
    case ServerReply::requestFrameTimeout:
        return text("request_frame_timeout", "Kestrovane did not receive a complete request before the deadline", retry);
    case ServerReply::requestReadFailed:
        return text("request_read_failed", "Kestrovane could not read the request",
            std::string(retry) + " POSIX error: " + std::to_string(errorNumber) + ".");
    case ServerReply::agentProgramNotRecognized:
        return refused(AutomationPeerRefusal::unrecognisedProgram);
    case ServerReply::agentLoginSessionMismatch:
        return refused(AutomationPeerRefusal::otherLoginSession);
    }
    return {};
}

}
