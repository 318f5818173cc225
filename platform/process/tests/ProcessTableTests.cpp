#include "platform/process/ProcessTable.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrovane;

TEST(ProcessTable, DescribesThisProcess)
{
    auto ticks = ProcessTable::startTicks(::getpid());
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ProcessTable::launchDate(::getpid()), static_cast<double>(*ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    // Two reads give the very same value: the hand-off compares it exactly.
    EXPECT_EQ(ProcessTable::launchDate(::getpid()), ProcessTable::launchDate(::getpid()));

    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(ProcessTable::executablePath(::getpid()), std::string(self));
    EXPECT_FALSE(ProcessTable::hasEnded(::getpid()));
}

TEST(ProcessTable, AZombieHasEndedAndAReapedProcessIsGone)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    siginfo_t info {};
    // WNOWAIT leaves the child a zombie.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(ProcessTable::hasEnded(child));
    EXPECT_GE(ProcessTable::startTicks(child).value_or(0), ProcessTable::startTicks(::getpid()).value());
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(ProcessTable::hasEnded(child));
    EXPECT_FALSE(ProcessTable::startTicks(child));
    EXPECT_FALSE(ProcessTable::executablePath(child));
}

TEST(ProcessTable, ANumberThatNamesNoProcessGivesNothing)
{
    for (pid_t pid : { 0, -1, -::getpid() }) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(ProcessTable::startTicks(pid));
        EXPECT_FALSE(ProcessTable::launchDate(pid));
        EXPECT_FALSE(ProcessTable::executablePath(pid));
        EXPECT_TRUE(ProcessTable::hasEnded(pid));
    }
}
