#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrovane::test {
namespace {

// Starts a daemon fixture in a child program that then dies without stopping it, as a crashing test
// program would, and answers whether the daemon ended too.
bool daemonEndsWithCrashedProgram(const std::function<pid_t()>& startDaemon)
{
    int report[2];
    if (::pipe(report) != 0)
        return false;
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(report[0]);
        const pid_t daemon = startDaemon();
        if (::write(report[1], &daemon, sizeof daemon) != sizeof daemon)
            ::_exit(1);
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    pid_t daemon = -1;
    const bool reported = ::read(report[0], &daemon, sizeof daemon) == sizeof daemon && daemon > 0;
    ::close(report[0]);
    waitForChild(program);
    if (!reported)
        return false;
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, daemon, 0));
    if (process < 0)
        return true; // already gone and reaped
    pollfd ended { process, POLLIN, 0 };
    const bool gone = ::poll(&ended, 1, 10'000) == 1;
    if (!gone)
        ::kill(daemon, SIGKILL);
    ::close(process);
    return gone;
}

TEST(DaemonFixtureTests, DaemonsDieWithATestProgramThatCrashes)
{
    struct Case {
        const char* name;
        std::function<pid_t()> start;
    };
    const std::vector<Case> cases {
        { "X server", [] {
             auto* server = new PrivateXServer; // left running on purpose
             return server->started() ? server->serverProcess() : -1;
         } },
        { "message bus", [] {
             auto* bus = new PrivateMessageBus;
             return bus->started() ? bus->daemonProcess() : -1;
         } },
        { "PipeWire", [] {
             auto* pipeWire = new PrivatePipeWire;
             return pipeWire->started() ? pipeWire->daemonProcess() : -1;
         } },
        { "sound server", [] {
             auto* sound = new PrivateSoundServer;
             return sound->started() ? sound->serverProcess() : -1;
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_TRUE(daemonEndsWithCrashedProgram(testCase.start));
    }
}

}
}
