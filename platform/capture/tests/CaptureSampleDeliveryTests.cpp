#include "platform/capture/CaptureSampleDelivery.h"

#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace captureSampleDeliveryTests {

using namespace kestrovane;

namespace {

CaptureSample numbered(std::int64_t number)
{
    CaptureSample sample;
    sample.sampleCount = number;
    return sample;
}

}

TEST(CaptureSampleDeliveryTests, ABusyHandlerSeesTheKeptSampleTheNewestOnesAndTheLastOneAtTheCloseOnly)
{
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.delivery-test", pool };
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::int64_t> handled;
    // The handler's queue is held busy until every sample has been delivered.
    queue.async([&] {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return released; });
    });
    CaptureSampleDelivery delivery(
        [&](const CaptureSample& sample) {
            std::lock_guard guard(lock);
            handled.push_back(sample.sampleCount);
        },
        queue, 3);
    delivery.deliver(numbered(1), true);
    for (std::int64_t number = 2; number <= 7; ++number)
        delivery.deliver(numbered(number));
    // The kept sample stays and counts among the three waiting; the oldest of the others made room.
    EXPECT_EQ(delivery.droppedCount(), 4u);
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    queue.sync([] { });
    delivery.close(numbered(99));
    delivery.deliver(numbered(100));
    queue.sync([] { });
    std::lock_guard guard(lock);
    EXPECT_EQ(handled, (std::vector<std::int64_t> { 1, 6, 7, 99 }));
}

TEST(CaptureSampleDeliveryTests, GivingUpFromTheHandlerQueueReleasesACloseWaitingOnIt)
{
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.delivery-test", pool };
    std::mutex lock;
    std::vector<std::int64_t> handled;
    CaptureSampleDelivery delivery(
        [&](const CaptureSample& sample) {
            std::lock_guard guard(lock);
            handled.push_back(sample.sampleCount);
        },
        queue, 3);
    // Another thread closes with a last sample while a job of the handler's queue gives the delivery
    // up and waits for that thread: the close either finds the delivery given up or stops waiting.
    queue.sync([&] {
        std::thread closing([&] { delivery.close(numbered(99)); });
        delivery.abandonFromHandlerQueue();
        closing.join();
    });
    delivery.deliver(numbered(100));
    queue.sync([] { });
    std::lock_guard guard(lock);
    EXPECT_TRUE(handled.empty());
}

}
