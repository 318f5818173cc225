#include "app/storage/drafts/EditDraftTimer.h"
#include "app/storage/drafts/EditDraftTimerBox.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include <thread>

namespace kestrovane::editDraftTimerTests {
namespace {

TEST(EditDraftTimerTest, CancellingTwiceCallsOnCancelOnce)
{
    int cancels = 0;
    EditDraftTimer timer([&] { ++cancels; });
    timer.cancel();
    std::thread([&] { timer.cancel(); }).join();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(timer.isCancelled());
}

TEST(EditDraftTimerTest, AZeroDelayRunsOnceOnTheNextTurnOfTheMainThread)
{
    ManualClock clock;
    MainExecutor executor(clock);
    int runs = 0;
    bool onMain = false;
    auto timer = EditDraftTimer::after(executor, 0, [&] {
        ++runs;
        onMain = executor.isCurrent();
    });
    EXPECT_EQ(runs, 0);

    executor.runUntilIdle();
    executor.runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onMain);
}

TEST(EditDraftTimerTest, RunsAfterItsDelayOnTheContinuousClock)
{
    ManualClock clock;
    MainExecutor executor(clock);
    int runs = 0;
    auto timer = EditDraftTimer::after(executor, 3, [&] { ++runs; });

    clock.advance(2.5);
    executor.runUntilIdle();
    EXPECT_EQ(runs, 0);
    clock.advance(0.5);
    executor.runUntilIdle();
    EXPECT_EQ(runs, 1);
}

TEST(EditDraftTimerTest, ACancelledLongTimerNeverRunsAndReleasesItsActionAtOnce)
{
    ManualClock clock;
    MainExecutor executor(clock);
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    bool ran = false;
    auto timer = EditDraftTimer::after(executor, 3600, [&ran, capture = std::move(capture)] { ran = true; });

    std::thread([&] { timer->cancel(); }).join();
    EXPECT_TRUE(watch.expired());
    clock.advance(7200);
    executor.runUntilIdle();
    EXPECT_FALSE(ran);
}

TEST(EditDraftTimerBoxTest, CancelEmptiesTheBoxAndCancelsItsTimer)
{
    ManualClock clock;
    MainExecutor executor(clock);
    EditDraftTimerBox box;
    bool ran = false;
    auto fireAt = clock.wallNow() + std::chrono::seconds(3);
    box.arm(EditDraftTimer::after(executor, 3, [&] { ran = true; }), fireAt);
    EXPECT_EQ(box.fireAt(), fireAt);
    EXPECT_TRUE(box.isArmed());

    box.cancel();
    EXPECT_FALSE(box.fireAt());
    EXPECT_FALSE(box.isArmed());
    clock.advance(10);
    executor.runUntilIdle();
    EXPECT_FALSE(ran);

    box.cancel(); // an empty box stays empty
    EXPECT_FALSE(box.fireAt());
}

TEST(EditDraftTimerBoxTest, ClearingAfterFiringLeavesTheTimerUncancelled)
{
    EditDraftTimerBox box;
    int cancels = 0;
    auto timer = std::make_shared<EditDraftTimer>([&] { ++cancels; });
    box.arm(timer, Iso8601::Instant {});

    box.clearAfterFiring();
    EXPECT_FALSE(box.fireAt());
    EXPECT_FALSE(box.isArmed());
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(timer->isCancelled());
}

}
}
