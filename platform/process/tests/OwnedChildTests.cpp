#include "platform/process/OwnedChild.h"
#include "platform/fs/PosixError.h"
#include "platform/process/ProcessTable.h"
#include "platform/process/tests/ChildEnd.h"

#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace ownedChildTests {

using namespace kestrovane;

namespace {

using test::waitForEnd;

}

TEST(OwnedChild, StartsInItsOwnSessionAndEndsWhenAskedToQuit)
{
    auto child = OwnedChild::spawn("/bin/sleep", { "30" });
    EXPECT_EQ(::getsid(child->pid()), child->pid());
    EXPECT_NE(ProcessTable::executablePath(child->pid()).value_or("").find("sleep"), std::string::npos);
    EXPECT_FALSE(child->isTerminated());

    EXPECT_TRUE(child->terminate());
    waitForEnd(*child);
    EXPECT_TRUE(child->isTerminated());
    EXPECT_EQ(child->exitStatus(), SIGTERM);
    // Reaped: its number is free, and nothing is sent any more.
    EXPECT_FALSE(ProcessTable::startTicks(child->pid()));
    EXPECT_FALSE(child->terminate());
    EXPECT_TRUE(child->isTerminated());
}

TEST(OwnedChild, PassesItsArgumentsAndReportsTheExit)
{
    auto child = OwnedChild::spawn("/bin/sh", { "-c", "exit \"$0\"", "7" });
    waitForEnd(*child);
    EXPECT_TRUE(child->isTerminated());
    EXPECT_EQ(child->exitStatus(), 7);
}

TEST(OwnedChild, AProgramThatCannotStartThrows)
{
    EXPECT_THROW(OwnedChild::spawn("/nonexistent/kestrovane", {}), PosixError);
}

}
