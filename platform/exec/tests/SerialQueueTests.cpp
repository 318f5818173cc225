#include "platform/exec/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <unistd.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace serialQueueTests {

using namespace kestrovane;

namespace {

// What jobs on several threads did, in the order they did it.
class EventLog {
public:
    void record(std::string event)
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
    }

    std::vector<std::string> events()
    {
        std::lock_guard guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

}

TEST(SerialQueueTests, RunsJobsOneAtATimeInSubmissionOrderOnThePool)
{
    WorkerPool pool(4);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    for (int index = 0; index < 200; ++index) {
        queue.async([&, index] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(index);
            running.fetch_sub(1);
        });
    }
    bool wasCurrent = false;
    queue.sync([&] { wasCurrent = queue.isCurrent(); });

    ASSERT_EQ(order.size(), 200u);
    for (int index = 0; index < 200; ++index)
        EXPECT_EQ(order[index], index);
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), "com.kestrovane.test-queue");
}

TEST(SerialQueueTests, AJobThatThrowsDoesNotStopTheJobsBehindIt)
{
    WorkerPool pool(2);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    queue.async([] { throw std::runtime_error("broken job"); });
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueueTests, SyncHandsTheJobsFailureToTheCallerAndRunsAtOnceFromItsOwnQueue)
{
    WorkerPool pool(2);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("broken job"); }), std::runtime_error);

    bool nestedRan = false;
    queue.sync([&] { queue.sync([&] { nestedRan = queue.isCurrent(); }); });
    EXPECT_TRUE(nestedRan);
}

TEST(SerialQueueTests, AReadableWatchRunsOneJobPerReadinessAndItsCancellationOnceAfterTheLast)
{
    WorkerPool pool(2);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    auto record = [&](std::string event) {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
        changed.notify_all();
    };
    auto waitFor = [&](std::size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return events.size() >= count; });
    };
    std::unique_ptr<SerialQueue::ReadableWatch> watch;
    watch = queue.watchReadable(
        pipe[0],
        [&] {
            EXPECT_TRUE(queue.isCurrent());
            char byte = 0;
            ASSERT_EQ(::read(pipe[0], &byte, 1), 1);
            record(std::string("read ") + byte);
            // Cancelled from inside its own job: the job must not wait for the queue it runs on.
            if (byte == 'b')
                watch->cancel();
        },
        [&] {
            EXPECT_TRUE(queue.isCurrent());
            ::close(pipe[0]);
            record("cancelled");
        });

    ASSERT_EQ(::write(pipe[1], "a", 1), 1);
    ASSERT_TRUE(waitFor(1));
    ASSERT_EQ(::write(pipe[1], "bc", 2), 2);
    ASSERT_TRUE(waitFor(3));
    queue.sync([] {});
    ::close(pipe[1]);

    std::lock_guard guard(lock);
    EXPECT_EQ(events, (std::vector<std::string> { "read a", "read b", "cancelled" }));
}

TEST(SerialQueueTests, APoolKnowsItsOwnThreads)
{
    WorkerPool pool(1);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    std::promise<bool> onPool;
    queue.async([&] { onPool.set_value(pool.isCurrent()); });
    EXPECT_TRUE(onPool.get_future().get());
    EXPECT_FALSE(pool.isCurrent());
}

TEST(SerialQueueTests, SyncOnAnIdleQueueRunsOnTheCallerAsTheQueuesJobAndJobsSubmittedMeanwhileWaitBehindIt)
{
    WorkerPool pool(2);
    SerialQueue queue("com.kestrovane.test-queue", pool);
    EventLog log;
    auto record = [&](std::string event) { log.record(std::move(event)); };
    const auto caller = std::this_thread::get_id();
    bool onCaller = false;
    bool current = false;
    std::promise<void> otherAsked;
    std::thread other;
    queue.sync([&] {
        onCaller = std::this_thread::get_id() == caller;
        current = queue.isCurrent();
        queue.async([&] { record("queued meanwhile " + std::to_string(queue.isCurrent())); });
        other = std::thread([&] {
            otherAsked.set_value();
            queue.sync([&] { record("other's sync " + std::to_string(queue.isCurrent())); });
        });
        otherAsked.get_future().wait();
        record("caller's job done");
    });
    other.join();
    queue.sync([] {});

    EXPECT_TRUE(onCaller);
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(log.events(), (std::vector<std::string> { "caller's job done", "queued meanwhile 1", "other's sync 1" }));
}

TEST(SerialQueueTests, SyncOnABusyQueueWaitsItsTurnAndAFailingJobOnTheCallerHandsTheQueueOn)
{
    struct Case {
        std::string name;
        bool fails;
    };
    const std::vector<Case> cases { { "job returns", false }, { "job throws", true } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkerPool pool(2);
        SerialQueue queue("com.kestrovane.test-queue", pool);
        std::promise<void> release;
        std::promise<void> started;
        std::vector<std::string> events;
        queue.async([&] {
            started.set_value();
            release.get_future().wait();
            events.push_back("busy job");
        });
        started.get_future().wait();
        bool callerSawFailure = false;
        std::thread caller([&] {
            try {
                queue.sync([&] {
                    events.push_back("caller's job");
                    queue.async([&] { events.push_back("queued by the caller's job"); });
                    if (testCase.fails)
                        throw std::runtime_error("broken job");
                });
            } catch (const std::runtime_error&) {
                callerSawFailure = true;
            }
        });
        release.set_value();
        caller.join();
        queue.sync([&] { queue.sync([&] { events.push_back("later sync"); }); });

        EXPECT_EQ(callerSawFailure, testCase.fails);
        EXPECT_EQ(events, (std::vector<std::string> { "busy job", "caller's job", "queued by the caller's job", "later sync" }));
    }
}

TEST(SerialQueueTests, AsyncOrRunHereRunsAtOnceOnlyOnAnIdleQueueAndNeverWaitsNorThrows)
{
    enum class Where { idleQueue, busyQueue, jobOfTheQueue };
    struct Case {
        std::string name;
        Where where;
        bool fails;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases {
        { "an idle queue runs it on the caller", Where::idleQueue, false, { "job on the caller as the queue's", "returned", "later sync" } },
        { "a failure on the caller is logged, not thrown", Where::idleQueue, true,
            { "job on the caller as the queue's", "returned", "later sync" } },
        { "a busy queue runs it after its job", Where::busyQueue, false, { "returned", "busy job", "job on the pool as the queue's", "later sync" } },
        { "a job of the queue has it run after itself", Where::jobOfTheQueue, false,
            { "returned", "submitting job done", "job on the pool as the queue's", "later sync" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WorkerPool pool(2);
        SerialQueue queue("com.kestrovane.test-queue", pool);
        EventLog log;
        auto record = [&](std::string event) { log.record(std::move(event)); };
        const auto caller = std::this_thread::get_id();
        auto submit = [&] {
            EXPECT_NO_THROW(queue.asyncOrRunHere([&] {
                record(std::string("job on ") + (std::this_thread::get_id() == caller ? "the caller" : "the pool")
                    + (queue.isCurrent() ? " as the queue's" : ""));
                if (testCase.fails)
                    throw std::runtime_error("broken job");
            }));
            record("returned");
        };
        switch (testCase.where) {
        case Where::idleQueue:
            submit();
            break;
        case Where::busyQueue: {
            std::promise<void> release;
            std::promise<void> started;
            queue.async([&] {
                started.set_value();
                release.get_future().wait();
                record("busy job");
            });
            started.get_future().wait();
            submit();
            release.set_value();
            queue.sync([] {});
            break;
        }
        case Where::jobOfTheQueue:
            queue.sync([&] {
                submit();
                record("submitting job done");
            });
            break;
        }
        queue.sync([&] { record("later sync"); });

        EXPECT_EQ(log.events(), testCase.expected);
    }
}

TEST(SerialQueueTests, AFinishedWatchHasHandedItsCancellationToTheQueueSoThePoolMayGo)
{
    std::atomic<bool> cancelled = false;
    std::shared_future<void> finished;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    {
        WorkerPool pool(1);
        SerialQueue queue("com.kestrovane.test-queue", pool);
        auto watch = queue.watchReadable(pipe[0], [] {}, [&] { cancelled = true; });
        finished = watch->finished();
        EXPECT_EQ(finished.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        watch.reset();
        finished.wait();
        // The cancellation job was submitted before the watch finished, so a later job runs after it.
        queue.sync([] {});
        EXPECT_TRUE(cancelled);
    }
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}
