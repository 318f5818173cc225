#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::mainExecutorTests {
namespace {

TEST(MainExecutorTest, PostedTasksRunInOrderIncludingTheOnesTheyPost)
{
    ManualClock clock;
    MainExecutor executor(clock);
    std::vector<std::string> ran;
    executor.post([&] {
        ran.push_back("a");
        executor.post([&] { ran.push_back("c"); });
    });
    executor.post([&] { ran.push_back("b"); });

    EXPECT_EQ(executor.runUntilIdle(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string> { "a", "b", "c" }));
}

TEST(MainExecutorTest, RunReadyLeavesTasksPostedMeanwhileForTheNextTurn)
{
    ManualClock clock;
    MainExecutor executor(clock);
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        executor.post(again);
    };
    executor.post(again);

    EXPECT_EQ(executor.runReady(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(executor.runReady(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainExecutorTest, DelayedTasksWaitForTheClockAndKeepDeadlineOrder)
{
    ManualClock clock;
    MainExecutor executor(clock);
    std::vector<std::string> ran;
    executor.postAfter(5, [&] { ran.push_back("five"); });
    executor.postAfter(2, [&] { ran.push_back("two"); });
    executor.postAfter(2, [&] { ran.push_back("two again"); });

    EXPECT_EQ(executor.runUntilIdle(), 0u);
    ASSERT_TRUE(executor.nextDeadline());
    EXPECT_DOUBLE_EQ(*executor.nextDeadline(), clock.continuousNow() + 2);

    clock.advance(1.999);
    EXPECT_EQ(executor.runUntilIdle(), 0u);
    clock.advance(0.001);
    executor.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string> { "two", "two again" }));

    clock.advance(60);
    executor.runUntilIdle();
    EXPECT_EQ(ran.back(), "five");
    EXPECT_FALSE(executor.nextDeadline());
}

TEST(MainExecutorTest, AZeroOrInvalidDelayRunsOnTheNextTurnBehindEarlierPosts)
{
    struct Case {
        std::string name;
        double delay;
    };
    std::vector<Case> cases {
        { "zero", 0 },
        { "negative", -4 },
        { "not a number", std::nan("") },
        { "infinite", std::numeric_limits<double>::infinity() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ManualClock clock;
        MainExecutor executor(clock);
        std::vector<std::string> ran;
        executor.post([&] { ran.push_back("posted"); });
        executor.postAfter(testCase.delay, [&] { ran.push_back("delayed"); });
        executor.runUntilIdle();
        EXPECT_EQ(ran, (std::vector<std::string> { "posted", "delayed" }));
    }
}

TEST(MainExecutorTest, ACancelledTaskNeverRunsAndIsReleasedAtOnce)
{
    ManualClock clock;
    MainExecutor executor(clock);
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    bool ran = false;
    auto scheduled = executor.postAfter(3600, [&ran, capture = std::move(capture)] { ran = true; });

    std::thread([&] { scheduled.cancel(); }).join();
    EXPECT_TRUE(watch.expired());
    scheduled.cancel();

    clock.advance(7200);
    executor.runUntilIdle();
    EXPECT_FALSE(ran);
}

TEST(MainExecutorTest, ATaskCancelledAfterItFellDueStillNeverRuns)
{
    ManualClock clock;
    MainExecutor executor(clock);
    bool ran = false;
    MainExecutor::Scheduled scheduled;
    executor.postAfter(0, [&] { scheduled.cancel(); });
    scheduled = executor.postAfter(0, [&] { ran = true; });

    executor.runUntilIdle();
    EXPECT_FALSE(ran);
}

TEST(MainExecutorTest, CancellingAfterTheExecutorIsGoneDoesNothing)
{
    ManualClock clock;
    MainExecutor::Scheduled scheduled;
    bool ran = false;
    {
        MainExecutor executor(clock);
        scheduled = executor.postAfter(1, [&] { ran = true; });
    }
    scheduled.cancel();
    EXPECT_FALSE(ran);
}

TEST(MainExecutorTest, IsCurrentOnlyOnTheBoundThread)
{
    ManualClock clock;
    MainExecutor executor(clock);
    EXPECT_TRUE(executor.isCurrent());

    bool currentElsewhere = true;
    std::thread([&] { currentElsewhere = executor.isCurrent(); }).join();
    EXPECT_FALSE(currentElsewhere);

    std::thread([&] { executor.bindToCurrentThread(); }).join();
    EXPECT_FALSE(executor.isCurrent());
    executor.bindToCurrentThread();
    EXPECT_TRUE(executor.isCurrent());
}

TEST(MainExecutorTest, RunUntilWaitsForATaskPostedByAnotherThread)
{
    ManualClock clock;
    MainExecutor executor(clock);
    bool arrived = false;
    bool ranOnMain = false;
    std::thread poster([&] {
        executor.post([&] {
            arrived = true;
            ranOnMain = executor.isCurrent();
        });
    });

    EXPECT_TRUE(executor.runUntil([&] { return arrived; }, 10));
    EXPECT_TRUE(ranOnMain);
    poster.join();
}

TEST(MainExecutorTest, RunUntilRunsADelayedTaskAnotherThreadPostsWhileItWaits)
{
    MainExecutor executor(Clock::system());
    std::atomic<bool> ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        executor.postAfter(0.05, [&] { ran = true; });
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(executor.runUntil([&] { return ran.load(); }, 60));
    // Woken for the task's deadline, not at the end of the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    poster.join();
}

TEST(MainExecutorTest, RunUntilGivesUpAfterItsTimeout)
{
    ManualClock clock;
    MainExecutor executor(clock);
    executor.postAfter(1, [] { });
    EXPECT_FALSE(executor.runUntil([] { return false; }, 0.02));
}

TEST(MainExecutorTest, AFailingTaskDoesNotStopTheTasksAfterIt)
{
    ManualClock clock;
    MainExecutor executor(clock);
    bool later = false;
    executor.post([] { throw std::runtime_error("broken task"); });
    executor.post([&] { later = true; });

    EXPECT_EQ(executor.runUntilIdle(), 2u);
    EXPECT_TRUE(later);
}

TEST(MainExecutorTest, PendingTasksAreReleasedWithoutRunningWhenTheExecutorGoes)
{
    ManualClock clock;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    bool ran = false;
    {
        MainExecutor executor(clock);
        executor.post([&ran, capture] { ran = true; });
        executor.postAfter(10, [&ran, capture] { ran = true; });
        capture.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(ran);
}

TEST(MainExecutorTest, APosterPostsWhileTheExecutorLivesAndReleasesItsTasksOnceItIsGone)
{
    ManualClock clock;
    MainExecutor::Poster poster;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    int ran = 0;
    int wakes = 0;
    {
        MainExecutor executor(clock);
        executor.setWakeHandler([&] { ++wakes; });
        poster = executor.poster();
        poster.post([&ran] { ++ran; });
        executor.runUntilIdle();
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(wakes, 1);
    }
    // As a thread that outlived the executor would: nothing queued, nothing woken, nothing kept.
    poster.post([&ran, capture] { ++ran; });
    capture.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(wakes, 1);
}

TEST(MainExecutorTest, TheWakeHandlerHearsOfEveryPost)
{
    ManualClock clock;
    MainExecutor executor(clock);
    int wakes = 0;
    executor.setWakeHandler([&] { ++wakes; });
    executor.post([] { });
    executor.postAfter(3, [] { });
    EXPECT_EQ(wakes, 2);
}

}
}
