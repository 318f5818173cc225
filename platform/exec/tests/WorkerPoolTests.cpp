#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::workerPoolTests {
namespace {

TEST(WorkerPoolTest, TasksRunOnThePoolsOwnThreadsOnly)
{
    WorkerPool pool(2);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> done = 0;
    std::promise<void> allDone;
    for (int index = 0; index < 50; ++index) {
        pool.submit([&] {
            {
                std::lock_guard guard(lock);
                threads.insert(std::this_thread::get_id());
            }
            if (++done == 50)
                allDone.set_value();
        });
    }
    ASSERT_EQ(allDone.get_future().wait_for(test::patience), std::future_status::ready);
    EXPECT_LE(threads.size(), 2u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(WorkerPoolTest, NamedThreadsCarryTheNameCutToWhatAThreadNameHolds)
{
    const auto nameOfATaskThread = [](WorkerPool& pool) {
        std::promise<std::string> name;
        pool.submit([&] {
            char buffer[16] = {};
            ::pthread_getname_np(::pthread_self(), buffer, sizeof buffer);
            name.set_value(buffer);
        });
        return name.get_future().get();
    };
    WorkerPool named(1, "socket-exchange-queue");
    EXPECT_EQ(nameOfATaskThread(named), "socket-exchange");
    WorkerPool unnamed(1);
    EXPECT_NE(nameOfATaskThread(unnamed), "socket-exchange");
}

TEST(WorkerPoolTest, ShuttingDownStopsRunningTasksAndDropsTheRest)
{
    std::promise<void> started;
    std::atomic<bool> sawStop = false;
    std::atomic<bool> laterRan = false;
    {
        WorkerPool pool(1);
        pool.submit([&](std::stop_token stop) {
            started.set_value();
            std::mutex lock;
            std::condition_variable_any wakeup;
            std::unique_lock guard(lock);
            wakeup.wait(guard, stop, [] { return false; });
            sawStop = stop.stop_requested();
        });
        pool.submit([&] { laterRan = true; });
        ASSERT_EQ(started.get_future().wait_for(test::patience), std::future_status::ready);
    }
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(laterRan);
}

TEST(WorkerPoolTest, AFailingTaskLeavesTheThreadWorking)
{
    WorkerPool pool(1);
    std::promise<void> next;
    pool.submit([] { throw std::runtime_error("broken task"); });
    pool.submit([&] { next.set_value(); });
    EXPECT_EQ(next.get_future().wait_for(test::patience), std::future_status::ready);
}

TEST(WorkerPoolTest, ATaskThrowingAnyTypeIsLoggedAndLeavesThePoolWorking)
{
    struct NotAStandardError {
        int code = 7;
    };
    struct Case {
        const char* name;
        WorkerPool::Task throwing;
    };
    const std::vector<Case> cases = {
        { "an int", [] { throw 42; } },
        { "a string literal", [] { throw "broken"; } },
        { "a type of its own", [] { throw NotAStandardError {}; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::mutex lock;
        std::vector<std::string> faults;
        ScopedLogCapture capture([&](const LogRecord& record) {
            if (record.category == "WorkerPool" && record.level == LogLevel::fault) {
                std::lock_guard guard(lock);
                faults.push_back(record.message);
            }
        });
        WorkerPool pool(1);
        std::promise<void> first;
        std::promise<void> second;
        pool.submit(testCase.throwing);
        pool.submit([&] { first.set_value(); });
        pool.submit(testCase.throwing);
        pool.submit([&] { second.set_value(); });
        ASSERT_EQ(first.get_future().wait_for(test::patience), std::future_status::ready);
        ASSERT_EQ(second.get_future().wait_for(test::patience), std::future_status::ready);
        std::lock_guard guard(lock);
        EXPECT_EQ(faults, std::vector<std::string>(2, "A background task failed"));
    }
}

TEST(WorkerPoolTest, ATaskCanSubmitMoreWork)
{
    WorkerPool pool(1);
    std::promise<void> inner;
    pool.submit([&] { pool.submit([&] { inner.set_value(); }); });
    EXPECT_EQ(inner.get_future().wait_for(test::patience), std::future_status::ready);
}

TEST(WorkerPoolTest, TheSharedPoolHasBetweenTwoAndFourThreads)
{
    auto count = WorkerPool::shared().threadCount();
    EXPECT_GE(count, 2u);
    EXPECT_LE(count, 4u);
}

}
}
