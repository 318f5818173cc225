#include "platform/exec/NotificationCenter.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::notificationCenterTests {
namespace {

struct Received {
    std::string observer;
    int value = 0;
    bool onMain = false;
    bool operator==(const Received&) const = default;
};

TEST(NotificationCenter, ObserversOfTheNameReceiveEachPostOnTheMainExecutorInOrder)
{
    ManualClock clock;
    MainExecutor executor(clock);
    NotificationCenter center(executor);
    std::vector<Received> received;
    auto observe = [&](std::string name) {
        return [&, name](const std::any& object) { received.push_back({ name, std::any_cast<int>(object), executor.isCurrent() }); };
    };
    auto first = center.addObserver("com.kestrovane.test", observe("first"));
    auto second = center.addObserver("com.kestrovane.test", observe("second"));
    auto other = center.addObserver("com.kestrovane.other", observe("other"));

    center.post("com.kestrovane.test", 1);
    center.post("com.kestrovane.test", 2);
    EXPECT_TRUE(received.empty());
    executor.runUntilIdle();

    EXPECT_EQ(received, (std::vector<Received> { { "first", 1, true }, { "second", 1, true }, { "first", 2, true }, { "second", 2, true } }));
}

TEST(NotificationCenter, AGoneObservationReceivesNothingAlsoFromPostsAlreadyQueued)
{
    ManualClock clock;
    MainExecutor executor(clock);
    NotificationCenter center(executor);
    int calls = 0;
    auto observation = center.addObserver("n", [&](const std::any&) { ++calls; });
    center.post("n", {});
    observation.cancel();
    center.post("n", {});
    executor.runUntilIdle();
    EXPECT_EQ(calls, 0);

    {
        auto scoped = center.addObserver("n", [&](const std::any&) { ++calls; });
        center.post("n", {});
        executor.runUntilIdle();
    }
    center.post("n", {});
    executor.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, APostFromAWorkerArrivesOnTheMainExecutor)
{
    ManualClock clock;
    MainExecutor executor(clock);
    NotificationCenter center(executor);
    bool deliveredOnMain = false;
    auto observation = center.addObserver("n", [&](const std::any&) { deliveredOnMain = executor.isCurrent(); });
    WorkerPool pool(1);
    pool.submit([&] { center.post("n", std::string("from a worker")); });
    EXPECT_TRUE(executor.runUntil([&] { return deliveredOnMain; }, 30));
}

}
}
