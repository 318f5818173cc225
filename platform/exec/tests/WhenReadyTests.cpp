#include "platform/exec/WhenReady.h"
#include "platform/exec/WorkerPool.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace kestrovane::whenReadyTests {
namespace {

TEST(WhenReady, AReadyOrAbsentTaskContinuesAtOnceOnTheCallersThread)
{
    std::promise<void> done;
    done.set_value();
    for (const auto& task : { done.get_future().share(), std::shared_future<void>() }) {
        std::thread::id ranOn;
        whenReady(task, [&] { ranOn = std::this_thread::get_id(); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    }
}

TEST(WhenReady, WaitersOutnumberingAPoolsThreadsLeaveThemFreeForTheTaskTheyWaitFor)
{
    // Two workers, three waiters, and a task that finishes only when the pool runs its last step.
    WorkerPool pool(2);
    std::promise<void> finished;
    const auto task = finished.get_future().share();
    std::atomic<int> continued = 0;
    std::promise<void> allContinued;
    for (int waiter = 0; waiter < 3; ++waiter) {
        whenReady(task, [&] {
            if (++continued == 3)
                allContinued.set_value();
        });
    }
    EXPECT_EQ(continued, 0);
    pool.submit([&] { finished.set_value(); });
    EXPECT_EQ(allContinued.get_future().wait_for(test::patience), std::future_status::ready);
    EXPECT_EQ(continued, 3);
}

}
}
