// Stands in for a coding agent and for the command-line tool it starts, for the end-to-end test of
// automation over the real endpoint.
//   kv_automation_client_stand_in agent <tool> <socket-path> <line>...
//     leaves its starter's family (so it sits directly below the process that adopts orphans), then,
//     for each line, waits for one byte on its standard input and runs <tool> tool <socket-path>
//     <line>, waiting for it. It ends when its input closes.
//   kv_automation_client_stand_in tool <socket-path> <line>
//     connects to the endpoint, sends the line and a line feed, and writes the one reply line it
//     reads on descriptor 3 ("closed" when the endpoint closed without one).
#include "app/automation/peer/tests/StandInAgentFamily.h"

#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void report(const std::string& line)
{
    const std::string text = line + "\n";
    (void)!::write(3, text.data(), text.size());
}

int runTool(const std::string& path, const std::string& line)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() + 1 > sizeof address.sun_path)
        return 1;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    const std::string request = line + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return 1;
    std::string reply;
    char byte;
    while (::read(fd, &byte, 1) == 1 && byte != '\n')
        reply += byte;
    report(reply.empty() ? "closed" : reply);
    return 0;
}

int runAgent(const char* tool, const char* path, char** lines, int count)
{
    if (!kestrovane::test::leaveStarterFamily())
        return 1;
    for (int index = 0; index < count; ++index) {
        char go;
        if (::read(0, &go, 1) != 1)
            return 0;
        pid_t child = ::fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            ::execl(tool, tool, "tool", path, lines[index], static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) { }
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "agent" && argc >= 5)
        return runAgent(argv[2], argv[3], argv + 4, argc - 4);
    if (command == "tool" && argc == 4)
        return runTool(argv[2], argv[3]);
    return 2;
}
