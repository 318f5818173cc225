#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/MainExecutorDescriptors.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <thread>

namespace kestrovane::mainExecutorDescriptorsTests {
namespace {

// Which of the two descriptors is readable within the wait.
struct Readiness {
    bool wake = false;
    bool timer = false;
};

Readiness waitForDescriptors(const MainExecutorDescriptors& descriptors, int milliseconds)
{
    pollfd watched[2] = { { descriptors.wakeDescriptor(), POLLIN, 0 }, { descriptors.timerDescriptor(), POLLIN, 0 } };
    ::poll(watched, 2, milliseconds);
    return { (watched[0].revents & POLLIN) != 0, (watched[1].revents & POLLIN) != 0 };
}

TEST(MainExecutorDescriptorsTest, APostFromAnotherThreadMakesTheWakeDescriptorReadable)
{
    MainExecutor executor(Clock::system());
    MainExecutorDescriptors descriptors(executor);
    EXPECT_FALSE(waitForDescriptors(descriptors, 0).wake);

    bool ran = false;
    std::thread([&] { executor.post([&] { ran = true; }); }).join();
    EXPECT_TRUE(waitForDescriptors(descriptors, 5000).wake);

    descriptors.service();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(waitForDescriptors(descriptors, 0).wake);
}

TEST(MainExecutorDescriptorsTest, TheTimerDescriptorFiresAtTheEarliestDeadline)
{
    MainExecutor executor(Clock::system());
    MainExecutorDescriptors descriptors(executor);
    bool soon = false;
    bool late = false;
    executor.postAfter(3600, [&] { late = true; });
    executor.postAfter(0.01, [&] { soon = true; });
    descriptors.service(); // takes in the new deadlines, as the loop does after a wake

    EXPECT_TRUE(waitForDescriptors(descriptors, 5000).timer);
    descriptors.service();
    EXPECT_TRUE(soon);
    EXPECT_FALSE(late);
    EXPECT_FALSE(waitForDescriptors(descriptors, 0).timer);
}

TEST(MainExecutorDescriptorsTest, ADeadlineAlreadyPastFiresAtOnce)
{
    MainExecutor executor(Clock::system());
    bool ran = false;
    executor.postAfter(0, [&] { ran = true; });
    // Bound after the deadline passed: the timer is armed in the past and must fire, not disarm.
    MainExecutorDescriptors descriptors(executor);
    EXPECT_TRUE(waitForDescriptors(descriptors, 5000).timer);
    descriptors.service();
    EXPECT_TRUE(ran);
}

}
}
