#include "tests/journeys/JourneyWidgetDriver.h"

#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kestrovane::test {

namespace {

// How often a wait asks again: the application answers between its own events, so asking is cheap.
constexpr auto askingInterval = std::chrono::milliseconds(50);

}

JourneyWidgetDriver::JourneyWidgetDriver(std::filesystem::path socketPath)
    : m_socketPath(std::move(socketPath))
{
}

JourneyWidgetDriver::~JourneyWidgetDriver()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void JourneyWidgetDriver::forgetApplication()
{
    if (m_socket >= 0)
        ::close(std::exchange(m_socket, -1));
    m_buffer.clear();
}

bool JourneyWidgetDriver::connect()
{
    if (m_socket >= 0)
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = m_socketPath.string();
    if (fd < 0 || path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("the driver socket cannot be made: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void JourneyWidgetDriver::disconnect()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_buffer.clear();
}

nlohmann::json JourneyWidgetDriver::ask(const nlohmann::json& request)
{
    if (!connect())
        return nlohmann::json::object();
    const auto line = request.dump() + "\n";
    if (::send(m_socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the application's driver went away");
    for (;;) {
        const auto end = m_buffer.find('\n');
        if (end != std::string::npos) {
            auto reply = nlohmann::json::parse(m_buffer.substr(0, end));
            m_buffer.erase(0, end + 1);
            return reply;
        }
        char chunk[65536];
        const auto received = ::recv(m_socket, chunk, sizeof(chunk), 0);
        if (received <= 0)
            throw std::runtime_error("the application's driver went away");
        m_buffer.append(chunk, static_cast<std::size_t>(received));
    }
}

std::vector<nlohmann::json> JourneyWidgetDriver::find(const std::string& objectName)
{
    auto reply = ask({ { "command", "find" }, { "name", objectName } });
    return reply.value("widgets", std::vector<nlohmann::json> {});
}

std::vector<nlohmann::json> JourneyWidgetDriver::menuItems(const std::string& text)
{
    auto reply = ask({ { "command", "menuItem" }, { "text", text } });
    return reply.value("widgets", std::vector<nlohmann::json> {});
}

std::vector<nlohmann::json> JourneyWidgetDriver::windows()
{
    auto reply = ask({ { "command", "windows" } });
    return reply.value("widgets", std::vector<nlohmann::json> {});
}

std::string JourneyWidgetDriver::shownNames()
{
    auto reply = ask({ { "command", "names" } });
    std::string names;
    for (const auto& name : reply.value("widgets", nlohmann::json::array()))
        names += name.get<std::string>() + " ";
    return names;
}

std::optional<nlohmann::json> JourneyWidgetDriver::waitFor(const std::string& objectName, const std::function<bool(const nlohmann::json&)>& condition,
    std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const auto& widget : find(objectName)) {
            if (!condition || condition(widget))
                return widget;
        }
        std::this_thread::sleep_for(askingInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool JourneyWidgetDriver::waitUntilGone(const std::string& objectName, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (find(objectName).empty())
            return true;
        std::this_thread::sleep_for(askingInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}
