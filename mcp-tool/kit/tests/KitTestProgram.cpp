// Run from test trees as the application or as the tool. Reports on descriptor 3, then waits to be
// ended.
//   listen <socket>             listens on a local socket
//   listen-as <uid> <socket>    the same, listening as another user (run as root)
//   listen-handoff <socket>     listens, hands the socket to a child and exits; the child reports its pid
//   location                    reports the MCP child's location for this program, or "none"
#include "mcp-tool/kit/KestrovaneMCPChildLocation.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void report(const std::string& line)
{
    auto text = line + "\n";
    if (::write(3, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(3);
    ::close(3);
}

int boundSocket(const char* path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        std::_Exit(2);
    return fd;
}

[[noreturn]] void listenAndWait(int fd, bool handOff)
{
    if (::listen(fd, 8) != 0)
        std::_Exit(2);
    if (handOff && ::fork() != 0)
        std::_Exit(0);
    report("ready " + std::to_string(::getpid()));
    for (;;)
        ::pause();
}

}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "listen" && argc == 3)
        listenAndWait(boundSocket(argv[2]), false);
    if (mode == "listen-handoff" && argc == 3)
        listenAndWait(boundSocket(argv[2]), true);
    if (mode == "listen-as" && argc == 4) {
        int fd = boundSocket(argv[3]);
        // The kernel records the listener's credentials when it starts listening.
        const auto user = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            return 2;
        listenAndWait(fd, false);
    }
    if (mode == "location") {
        auto location = kestrovane::mcp::KestrovaneMCPChildLocation::current();
        report(location ? location->executablePath + "|" + location->appBundlePath : "none");
        return 0;
    }
    return 64;
}
