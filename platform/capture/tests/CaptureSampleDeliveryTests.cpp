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

// Keeps a queue busy with a job of its own from hold() until release().
class QueueHold {
public:
    explicit QueueHold(SerialQueue& queue)
        : m_queue(queue)
    {
    }
    void hold()
    {
        {
            std::lock_guard guard(m_lock);
            m_released = false;
        }
        m_queue.async([this] {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] { return m_released; });
        });
    }
    void release()
    {
        {
            std::lock_guard guard(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    SerialQueue& m_queue;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
};

}

TEST(CaptureSampleDeliveryTests, ABusyHandlerSeesTheKeptSampleTheNewestOnesAndTheLastOneAtTheCloseOnly)
{
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.delivery-test", pool };
    std::mutex lock;
    std::vector<std::int64_t> handled;
    // The handler's queue is held busy until every sample has been delivered.
    QueueHold busy(queue);
    busy.hold();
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
    busy.release();
    queue.sync([] { });
    delivery.close(numbered(99));
    delivery.deliver(numbered(100));
    queue.sync([] { });
    std::lock_guard guard(lock);
    EXPECT_EQ(handled, (std::vector<std::int64_t> { 1, 6, 7, 99 }));
}

TEST(CaptureSampleDeliveryTests, WhatAPushedOutSampleCarriedIsCountedInTheNextOneHanded)
{
    WorkerPool pool { 2 };
    SerialQueue queue { "com.kestrovane.delivery-test", pool };
    std::mutex lock;
    struct Handled {
        std::int64_t number;
        std::uint64_t dropped;
        std::uint64_t skipped;
        bool operator==(const Handled&) const = default;
    };
    std::vector<Handled> handled;
    QueueHold busy(queue);
    busy.hold();
    CaptureSampleDelivery delivery(
        [&](const CaptureSample& sample) {
            std::lock_guard guard(lock);
            handled.push_back({ sample.sampleCount, sample.droppedBefore, sample.skippedBefore });
        },
        queue, 2);
    const auto picture = std::make_shared<const BgraFrame>();
    const auto withPicture = [&](std::int64_t number, std::uint64_t skipped) {
        CaptureSample sample = numbered(number);
        sample.frame = picture;
        sample.skippedBefore = skipped;
        return sample;
    };
    // 1 and 2 wait; 3 pushes out 1 (a picture, after 5 skipped), which 2 then stands for; 4 pushes out
    // 2 (no picture of its own) into 3; 5 pushes out 3, a picture, into 4.
    delivery.deliver(withPicture(1, 5));
    delivery.deliver(numbered(2));
    delivery.deliver(withPicture(3, 0));
    delivery.deliver(withPicture(4, 1));
    delivery.deliver(withPicture(5, 0));
    busy.release();
    queue.sync([] { });
    std::lock_guard guard(lock);
    EXPECT_EQ(handled, (std::vector<Handled> { { 4, 2, 6 }, { 5, 0, 0 } }));
}

TEST(CaptureSampleDeliveryTests, AClosePutsWhatWaitsBeforeTheLastSampleOrCountsItThereAsDropped)
{
    struct Case {
        const char* name;
        CaptureSampleDelivery::Waiting waiting;
        std::vector<std::int64_t> numbers;
        std::uint64_t droppedInLast;
    };
    const Case cases[] = {
        { "handed", CaptureSampleDelivery::Waiting::hand, { 1, 2, 99 }, 0 },
        { "dropped", CaptureSampleDelivery::Waiting::drop, { 99 }, 2 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        WorkerPool pool { 2 };
        SerialQueue queue { "com.kestrovane.delivery-test", pool };
        std::mutex lock;
        std::vector<std::int64_t> numbers;
        std::uint64_t droppedInLast = 0;
        CaptureSampleDelivery delivery(
            [&](const CaptureSample& sample) {
                std::lock_guard guard(lock);
                numbers.push_back(sample.sampleCount);
                droppedInLast = sample.droppedBefore;
            },
            queue, 3);
        // The close runs on the handler's queue before the drain that the samples ask for.
        QueueHold busy(queue);
        busy.hold();
        queue.async([&] { delivery.close(numbered(99), entry.waiting); });
        const auto picture = std::make_shared<const BgraFrame>();
        for (std::int64_t number : { 1, 2 }) {
            CaptureSample sample = numbered(number);
            sample.frame = picture;
            delivery.deliver(sample);
        }
        busy.release();
        queue.sync([] { });
        delivery.deliver(numbered(100));
        queue.sync([] { });
        std::lock_guard guard(lock);
        EXPECT_EQ(numbers, entry.numbers);
        EXPECT_EQ(droppedInLast, entry.droppedInLast);
    }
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
