#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include <utility>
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

// Work whose owner keeps its storage: what it ran, in the order the pool ran things.
struct RecordingJob final : WorkerPool::Job {
    RecordingJob(std::mutex& lock, std::vector<std::string>& ran, std::string name)
        : lock(lock)
        , ran(ran)
        , name(std::move(name))
    {
    }
    void run(std::stop_token) override
    {
        std::lock_guard guard(lock);
        ran.push_back(name);
    }
    std::mutex& lock;
    std::vector<std::string>& ran;
    std::string name;
};

TEST(WorkerPoolTest, JobsRunInSubmissionOrderWithTasksAndAWithdrawnOneNever)
{
    WorkerPool pool(1);
    std::mutex lock;
    std::vector<std::string> ran;
    RecordingJob kept(lock, ran, "kept job"), withdrawn(lock, ran, "withdrawn job"), again(lock, ran, "job again");
    std::promise<void> release;
    std::promise<void> done;
    pool.submit([opened = release.get_future().share()] { opened.wait(); });
    pool.submit([&] {
        std::lock_guard guard(lock);
        ran.push_back("task");
    });
    pool.submit(kept);
    pool.submit(withdrawn);
    pool.submit([&] {
        pool.submit(again);
        pool.submit([&] { done.set_value(); });
    });
    pool.withdraw(withdrawn);
    release.set_value();
    ASSERT_EQ(done.get_future().wait_for(test::patience), std::future_status::ready);
    // Withdrawn after it ran, a job can be submitted again.
    pool.submit(kept);
    pool.withdraw(kept);
    std::lock_guard guard(lock);
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(ran.begin(), ran.begin() + 2), (std::vector<std::string> { "task", "kept job" }));
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "withdrawn job"), 0);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "job again"), 1);
}

TEST(WorkerPoolTest, WithdrawingAStartedJobWaitsUntilItHasRun)
{
    struct SlowJob final : WorkerPool::Job {
        std::promise<void> started;
        std::shared_future<void> release;
        std::vector<int> written;
        bool finished = false;
        void run(std::stop_token) override
        {
            started.set_value();
            release.wait();
            written.assign(1 << 20, 7);
            finished = true;
        }
    };
    WorkerPool pool(1);
    SlowJob job;
    std::promise<void> release;
    job.release = release.get_future().share();
    pool.submit(job);
    ASSERT_EQ(job.started.get_future().wait_for(test::patience), std::future_status::ready);
    release.set_value();
    pool.withdraw(job);
    EXPECT_TRUE(job.finished);
}

TEST(WorkerPoolTest, TheSharedPoolHasBetweenTwoAndFourThreads)
{
    auto count = WorkerPool::shared().threadCount();
    EXPECT_GE(count, 2u);
    EXPECT_LE(count, 4u);
}

}
}
