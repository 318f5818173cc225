#include "platform/exec/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

using namespace kestrovane;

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
