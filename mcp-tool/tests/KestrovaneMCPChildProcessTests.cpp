#include "mcp-tool/kit/KestrovaneMCPChildProcess.h"
#include "mcp-tool/tests/ToolProcess.h"
#include "platform/exec/Clock.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane::mcp::kestrovaneMCPChildProcessTests {
namespace {

// A shell script leading a process group of its own, as the MCP child does, with a pipe on its
// descriptor 3 for what it reports.
struct GroupLeader {
    pid_t pid = -1;
    FileDescriptor reports;

    std::string nextReport() const
    {
        std::string line;
        char byte = 0;
        while (::read(reports.get(), &byte, 1) == 1 && byte != '\n')
            line += byte;
        return line;
    }
};

GroupLeader startGroupLeader(const std::string& script)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        sigset_t empty;
        ::sigemptyset(&empty);
        ::sigprocmask(SIG_SETMASK, &empty, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        if (::dup2(ends[1], 3) != 3)
            ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(ends[1]);
    return { pid, FileDescriptor(ends[0]) };
}

TEST(KestrovaneMCPChildProcess, TheStatusIsTheExitCodeOr128PlusTheSignal)
{
    struct Case {
        const char* name;
        const char* script;
        int expected;
    };
    const Case cases[] = {
        { "exit 0", "exit 0", 0 },
        { "exit 3", "exit 3", 3 },
        { "exit 255", "exit 255", 255 },
        { "SIGKILL", "kill -KILL $$", 137 },
        { "SIGTERM", "kill -TERM $$", 143 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto leader = startGroupLeader(c.script);
        auto child = KestrovaneMCPChildProcess::make(leader.pid);
        EXPECT_EQ(child->waitForExit().get(), c.expected);
        EXPECT_TRUE(child->isReaped());
        EXPECT_EQ(::waitpid(leader.pid, nullptr, WNOHANG), -1) << "reaped once, by the child object";
    }
}

TEST(KestrovaneMCPChildProcess, ATerminationRequestSignalsTheGroupOnceAndNotAfterTheReaping)
{
    auto leader = startGroupLeader("echo ready >&3; while :; do sleep 1; done");
    ASSERT_EQ(leader.nextReport(), "ready");
    auto child = KestrovaneMCPChildProcess::make(leader.pid);
    child->requestTermination();
    child->requestTermination();
    EXPECT_EQ(child->waitForExit().get(), 143);

    auto reaped = startGroupLeader("exit 0");
    auto ended = KestrovaneMCPChildProcess::make(reaped.pid);
    EXPECT_EQ(ended->waitForExitBlocking(), 0);
    ended->requestTermination();
    EXPECT_FALSE(ended->isTerminationRequested()) << "a reaped child's group id may belong to others by now";
}

TEST(KestrovaneMCPChildProcess, AChildIgnoringTheRequestIsKilledTwoSecondsAfterTheFirstOneOnly)
{
    // The trap counts every SIGTERM the shell receives and goes on; its sleeps die with each.
    auto leader = startGroupLeader("trap 'echo term >&3' TERM; echo ready >&3; while :; do sleep 1; done");
    ASSERT_EQ(leader.nextReport(), "ready");
    auto child = KestrovaneMCPChildProcess::make(leader.pid);
    const double start = Clock::system().continuousNow();
    child->requestTermination();
    EXPECT_EQ(leader.nextReport(), "term");
    child->requestTermination();
    EXPECT_EQ(child->waitForExit().get(), 137);
    EXPECT_GE(Clock::system().continuousNow() - start, KestrovaneMCPChildProcess::killEscalationSeconds - 0.05);
    EXPECT_EQ(leader.nextReport(), "") << "a second request within the two seconds sent nothing";
}

TEST(KestrovaneMCPChildProcess, WhatTheChildLeftInItsGroupIsKilledBeforeTheReaping)
{
    // The grandchild's new parent is this process, so that its end can be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto leader = startGroupLeader("sleep 1000 & echo $! >&3; exit 4");
    const pid_t grandchild = std::stoi(leader.nextReport());
    auto child = KestrovaneMCPChildProcess::make(leader.pid);
    EXPECT_EQ(child->waitForExit().get(), 4);
    int status = 0;
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(KestrovaneMCPChildProcess, WaitingForAProcessThatIsNoChildGivesNoStatus)
{
    auto child = KestrovaneMCPChildProcess::make(1);
    EXPECT_EQ(child->waitForExitBlocking(), std::nullopt);
    EXPECT_TRUE(child->isReaped());
    child->requestTermination();
    EXPECT_FALSE(child->isTerminationRequested());
}

}
}
