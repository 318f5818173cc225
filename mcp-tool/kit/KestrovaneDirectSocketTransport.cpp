#include "mcp-tool/kit/KestrovaneDirectSocketTransport.h"

#include "mcp-tool/kit/KestrovaneSocketOperationState.h"
#include "mcp-tool/kit/KestrovaneSocketTransportError.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/WorkerPool.h"
#include "platform/ipc/MonotonicDeadline.h"
#include "platform/ipc/UnixSocketAddress.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::mcp {

namespace {

using TransportError = KestrovaneSocketTransportError;

bool wouldBlock(int errorNumber)
{
    return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK;
}

// Closes the worker's descriptor on every way out, under the state's lock.
class RegisteredDescriptor {
public:
    RegisteredDescriptor(KestrovaneSocketOperationState& state, int fd)
        : m_state(state)
        , m_fd(fd)
    {
    }
    ~RegisteredDescriptor() { m_state.closeRegistered(m_fd); }
    RegisteredDescriptor(const RegisteredDescriptor&) = delete;
    RegisteredDescriptor& operator=(const RegisteredDescriptor&) = delete;

private:
    KestrovaneSocketOperationState& m_state;
    int m_fd;
};

void connect(int fd, const std::string& socketPath, std::uint64_t deadline, const KestrovaneSocketOperationState& state)
{
    if (socketPath.size() > UnixSocketAddress::maximumPathLength)
        throw TransportError::unavailable(ENAMETOOLONG);
    const auto address = UnixSocketAddress::make(socketPath);
    if (!address)
        throw TransportError::unavailable(ENOENT);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) == 0)
        return;
    const int connectError = errno;
    if (connectError != EAGAIN && connectError != EINPROGRESS)
        throw TransportError::unavailable(connectError);
    KestrovaneDirectSocketTransport::wait(fd, POLLOUT, deadline, state);
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        throw TransportError::unavailable(errno);
    if (pending != 0)
        throw TransportError::unavailable(pending);
}

}

WorkerPool& KestrovaneDirectSocketTransport::exchangeQueue()
{
    // Never destroyed: an exchange may still be finishing while the process exits.
    static WorkerPool* queue = new WorkerPool(exchangeThreads, std::string(exchangeThreadName));
    return *queue;
}

std::string KestrovaneDirectSocketTransport::exchange(std::string_view request, int timeoutSeconds, std::stop_token stop) const
{
    if (timeoutSeconds < 1 || request.empty() || request.size() > maximumRequestBytes || request.find('\n') != std::string_view::npos)
        throw TransportError::invalidRequest();
    if (!fixedSocketPath || !serverAuthenticator)
        throw TransportError::unavailable(ENOENT);

    auto state = std::make_shared<KestrovaneSocketOperationState>();
    // Runs at once when the stop was requested already; removed when this call returns either way.
    std::stop_callback onStop(stop, [state] { state->cancel(); });
    if (exchangeQueue().isCurrent())
        return exchangeSynchronously(request, *fixedSocketPath, timeoutSeconds, *serverAuthenticator, *state);
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> reply = result->get_future();
    exchangeQueue().submit([state, result, request = std::string(request), socketPath = *fixedSocketPath,
                               authenticator = serverAuthenticator, timeoutSeconds] {
        try {
            result->set_value(exchangeSynchronously(request, socketPath, timeoutSeconds, *authenticator, *state));
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    });
    return reply.get();
}

std::string KestrovaneDirectSocketTransport::exchangeSynchronously(std::string_view request, const std::string& socketPath,
    int timeoutSeconds, const KestrovaneServerPeerAuthenticating& authenticator, KestrovaneSocketOperationState& state)
{
    state.throwIfCancelled();
    validateEndpoint(socketPath);
    // Close-on-exec, so that no child the tool starts ever holds the connection; non-blocking from the
    // start, as every step waits with its own deadline.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw TransportError::unavailable(errno);
    if (!state.registerDescriptor(fd)) {
        ::close(fd);
        throw CancellationError();
    }
    RegisteredDescriptor owner(state, fd);

    // Linux has no per-socket switch for SIGPIPE: every write asks for none itself.
    const std::uint64_t deadline = MonotonicDeadline::after(timeoutSeconds);

    connect(fd, socketPath, deadline, state);
    if (!authenticator.authenticate(fd))
        throw TransportError::unavailable(EACCES);
    std::string line;
    line.reserve(request.size() + 1);
    line.append(request).push_back('\n');
    writeAll(line, fd, deadline, state);
    return readResponse(fd, deadline, state);
}

void KestrovaneDirectSocketTransport::validateEndpoint(const std::string& socketPath)
{
    if (socketPath.empty() || socketPath.find('\0') != std::string::npos)
        throw TransportError::unavailable(ENOENT);
    struct stat status {};
    if (::lstat(socketPath.c_str(), &status) != 0)
        throw TransportError::unavailable(errno);
    if (!S_ISSOCK(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0)
        throw TransportError::unavailable(EACCES);
}

void KestrovaneDirectSocketTransport::wait(int fd, short events, std::uint64_t deadline, const KestrovaneSocketOperationState& state)
{
    state.throwIfCancelled();
    while (true) {
        const std::uint64_t now = MonotonicDeadline::uptimeNanoseconds();
        if (now >= deadline)
            throw TransportError::timedOut(state.sent());
        pollfd descriptor { fd, events, 0 };
        const int ready = ::poll(&descriptor, 1, MonotonicDeadline::pollMilliseconds(deadline, now));
        if (ready == 0)
            throw TransportError::timedOut(state.sent());
        if (ready < 0) {
            const int pollError = errno;
            state.throwIfCancelled();
            if (pollError == EINTR)
                continue;
            throw TransportError::failed(pollError, state.sent());
        }
        if (descriptor.revents & POLLNVAL)
            throw TransportError::failed(EBADF, state.sent());
        if (descriptor.revents & (events | POLLERR | POLLHUP))
            return;
        state.throwIfCancelled();
    }
}

void KestrovaneDirectSocketTransport::writeAll(std::string_view bytes, int fd, std::uint64_t deadline, KestrovaneSocketOperationState& state)
{
    while (!bytes.empty()) {
        state.throwIfCancelled();
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            state.markSent();
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written == 0)
            throw TransportError::failed(EIO, state.sent());
        const int writeError = errno;
        if (writeError == EINTR)
            continue;
        if (!wouldBlock(writeError))
            throw TransportError::failed(writeError, state.sent());
        wait(fd, POLLOUT, deadline, state);
    }
}

std::string KestrovaneDirectSocketTransport::readResponse(int fd, std::uint64_t deadline, const KestrovaneSocketOperationState& state)
{
    std::string response;
    response.reserve(initialResponseCapacity);
    std::array<char, readChunkBytes> chunk;
    state.throwIfCancelled();
    bool lineFeedSeen = false;
    bool endOfStream = false;
    while (true) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count > 0) {
            if (lineFeedSeen)
                throw TransportError::invalidResponseFraming();
            const auto size = static_cast<std::size_t>(count);
            const auto* lineFeed = static_cast<const char*>(std::memchr(chunk.data(), '\n', size));
            response.append(chunk.data(), lineFeed ? static_cast<std::size_t>(lineFeed - chunk.data()) : size);
            if (response.size() > maximumResponseBytes)
                throw TransportError::responseTooLarge();
            if (lineFeed) {
                if (lineFeed != chunk.data() + size - 1)
                    throw TransportError::invalidResponseFraming();
                lineFeedSeen = true;
            }
            state.throwIfCancelled();
            continue;
        }
        if (count == 0) {
            endOfStream = true;
            break;
        }
        const int readError = errno;
        if (readError == EINTR) {
            state.throwIfCancelled();
            continue;
        }
        if (!wouldBlock(readError))
            break;
        wait(fd, POLLIN, deadline, state);
        state.throwIfCancelled();
    }
    state.throwIfCancelled();
    if (!lineFeedSeen || !endOfStream)
        throw TransportError::incompleteResponse();
    return response;
}

}
