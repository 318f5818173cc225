#include "mcp-tool/kit/tests/KitTestSocketServer.h"

#include "platform/fs/PosixError.h"
#include "platform/ipc/UnixSocketAddress.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::mcp::test {

KitTestSocketServer::KitTestSocketServer(const std::filesystem::path& socket, Answer answer)
    : m_answer(std::move(answer))
{
    auto address = UnixSocketAddress::make(socket.native());
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!address || m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) != 0
        || ::chmod(socket.c_str(), 0600) != 0 || ::listen(m_listener, 16) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        const int error = errno;
        if (m_listener >= 0)
            ::close(m_listener);
        throw PosixError(error, "listen", socket.string());
    }
    m_thread = std::thread([this] { serve(); });
}

KitTestSocketServer::~KitTestSocketServer()
{
    ::close(m_wake[1]);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_listener);
}

void KitTestSocketServer::serve()
{
    while (true) {
        pollfd descriptors[] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (descriptors[1].revents)
            return;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        m_answer(connection, [this](std::string_view bytes) {
            std::lock_guard guard(m_lock);
            m_received += bytes;
            m_changed.notify_all();
        });
        ::close(connection);
        std::lock_guard guard(m_lock);
        ++m_connections;
        m_changed.notify_all();
    }
}

void KitTestSocketServer::waitForConnections(std::size_t count)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_connections >= count; });
}

std::size_t KitTestSocketServer::connections()
{
    std::lock_guard guard(m_lock);
    return m_connections;
}

std::string KitTestSocketServer::received()
{
    std::lock_guard guard(m_lock);
    return m_received;
}

void KitTestSocketServer::waitForReceived(std::size_t bytes)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_received.size() >= bytes; });
}

KitTestSocketServer::Answer KitTestSocketServer::readLineThenWrite(std::string reply, std::string laterPart)
{
    return [reply = std::move(reply), laterPart = std::move(laterPart)](int fd, const Record& record) {
        record(readLine(fd));
        writeAllBytes(fd, reply);
        if (laterPart.empty())
            return;
        waitUntilDrained(fd);
        writeAllBytes(fd, laterPart);
    };
}

KitTestSocketServer::Answer KitTestSocketServer::readLineThenStaySilent()
{
    return [](int fd, const Record& record) {
        record(readLine(fd));
        readUntilEnd()(fd, record);
    };
}

KitTestSocketServer::Answer KitTestSocketServer::readUntilEnd()
{
    return [](int fd, const Record& record) {
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
            if (count > 0)
                record(std::string_view(buffer, static_cast<std::size_t>(count)));
        }
    };
}

std::string readLine(int fd)
{
    std::string line;
    char byte = 0;
    ssize_t count;
    while ((count = ::read(fd, &byte, 1)) == 1 || (count < 0 && errno == EINTR)) {
        if (count != 1)
            continue;
        line.push_back(byte);
        if (byte == '\n')
            break;
    }
    return line;
}

void writeAllBytes(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void waitUntilDrained(int fd)
{
    int queued = 0;
    // The peer's reads empty the queue; a short pause between looks keeps this thread from spinning.
    while (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0)
        ::poll(nullptr, 0, 1);
}

}
