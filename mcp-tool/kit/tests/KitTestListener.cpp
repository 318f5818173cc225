#include "mcp-tool/kit/tests/KitTestListener.h"

#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kestrovane::mcp::test {

Listener::Listener(const std::filesystem::path& program, const std::vector<std::string>& mode, const std::filesystem::path& socket)
{
    std::vector<std::string> arguments { program.string() };
    arguments.insert(arguments.end(), mode.begin(), mode.end());
    arguments.push_back(socket.string());
    auto child = kestrovane::test::spawnReportingOnDescriptorThree(arguments, {}, 10'000);
    m_started = child.pid;
    if (!child.firstLine.starts_with("ready ")) {
        if (m_started > 0)
            kestrovane::test::waitForChild(m_started);
        throw std::runtime_error("the listener did not start: " + child.firstLine);
    }
    m_listening = static_cast<pid_t>(std::stol(child.firstLine.substr(6)));
    if (m_listening != m_started)
        kestrovane::test::waitForChild(m_started);
}

Listener::~Listener()
{
    ::kill(m_listening, SIGKILL);
    if (m_listening == m_started)
        kestrovane::test::waitForChild(m_started);
}

Connection::Connection(const std::filesystem::path& socket)
    : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("cannot connect to " + socket.string());
    }
}

Connection::~Connection()
{
    ::close(m_fd);
}

}
