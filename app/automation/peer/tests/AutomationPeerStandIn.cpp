// Stands in for a coding agent and for the command-line tool it starts, for the tests of peer
// authorization against real processes.
//   kv_automation_peer_stand_in agent <tool> <socket-name> <stay|leave>
//     leaves its starter's family (so it sits directly below the process that adopts orphans), then
//     runs <tool> tool <socket-name> <stay|leave> and waits for it; with leave it writes "ended" on
//     descriptor 3 once the tool has been reaped.
//   kv_automation_peer_stand_in tool <socket-name> <stay|leave>
//     connects to the abstract socket; with stay it writes "connected" on descriptor 3 and waits for
//     the other end to close; with leave it exits at once.
#include "app/automation/peer/tests/StandInAgentFamily.h"

#include <cstddef>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void report(const char* line)
{
    (void)!::write(3, line, std::strlen(line));
}

int runTool(const std::string& name, bool stay)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || name.size() + 1 > sizeof address.sun_path)
        return 1;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return 1;
    if (!stay)
        return 0;
    report("connected\n");
    char byte;
    while (::read(fd, &byte, 1) > 0) { }
    return 0;
}

int runAgent(const char* tool, const char* name, const char* mode)
{
    if (!kestrovane::test::leaveStarterFamily())
        return 1;
    pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        ::execl(tool, tool, "tool", name, mode, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    if (std::string(mode) == "leave")
        report("ended\n");
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "agent" && argc == 5)
        return runAgent(argv[2], argv[3], argv[4]);
    if (command == "tool" && argc == 4)
        return runTool(argv[2], std::string(argv[3]) == "stay");
    return 2;
}
