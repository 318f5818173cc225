#include "app/editor/core/EditorTaskStore.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace editorTaskStoreTests {

using namespace kestrovane;

namespace {

using Slot = EditorTaskStore::Slot;

const std::vector<Slot> allSlots = {
    Slot::previewRebuild,
    Slot::previewRebuildInner,
    Slot::assetRetry,
    Slot::backgroundRecommendations,
    Slot::pixelate,
    Slot::feedback,
    Slot::autoZoomAnalysis,
    Slot::autoZoomRefinement,
    Slot::autoZoomPlanMigration,
    Slot::windowCornerAnalysis,
};

constexpr auto patience = std::chrono::seconds(10);

}

TEST(EditorTaskStore, StartsWithNoTasksAndNoGenerations)
{
    EditorTaskStore store;
    for (const auto slot : allSlots) {
        EXPECT_FALSE(store.holdsTask(slot));
        EXPECT_EQ(store.generation(slot), 0u);
    }
}

TEST(EditorTaskStore, EachSlotCountsItsOwnGenerations)
{
    EditorTaskStore store;
    EXPECT_EQ(store.nextToken(Slot::pixelate), (EditorTaskStore::Token { Slot::pixelate, 1 }));
    EXPECT_EQ(store.nextToken(Slot::pixelate), (EditorTaskStore::Token { Slot::pixelate, 2 }));
    EXPECT_EQ(store.start(Slot::pixelate).token, (EditorTaskStore::Token { Slot::pixelate, 3 }));
    EXPECT_EQ(store.nextToken(Slot::feedback), (EditorTaskStore::Token { Slot::feedback, 1 }));

    // Cancelling and finishing leave the generations where they are.
    store.cancel(Slot::pixelate);
    store.finish({ Slot::pixelate, 3 });
    EXPECT_EQ(store.generation(Slot::pixelate), 3u);
    EXPECT_EQ(store.generation(Slot::feedback), 1u);
    EXPECT_EQ(store.generation(Slot::assetRetry), 0u);
    // Taking a token does not put a task in the slot.
    EXPECT_FALSE(store.holdsTask(Slot::feedback));
}

TEST(EditorTaskStore, ANewTaskInASlotCancelsTheOneItReplacesAndNoOther)
{
    struct Case {
        const char* name;
        bool byStart; // start() or a token taken first and hold()
    };
    const std::vector<Case> cases = { { "started", true }, { "held with a token", false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorTaskStore store;
        const auto neighbour = store.start(Slot::autoZoomRefinement);
        const auto old = store.start(Slot::autoZoomAnalysis);

        std::stop_token replacement;
        if (testCase.byStart) {
            replacement = store.start(Slot::autoZoomAnalysis).stopToken;
        } else {
            const auto token = store.nextToken(Slot::autoZoomAnalysis);
            std::stop_source source;
            replacement = source.get_token();
            store.hold(token, std::move(source));
        }

        EXPECT_TRUE(old.stopToken.stop_requested());
        EXPECT_FALSE(replacement.stop_requested());
        EXPECT_FALSE(neighbour.stopToken.stop_requested());
        EXPECT_TRUE(store.holdsTask(Slot::autoZoomAnalysis));
    }
}

TEST(EditorTaskStore, CancellingASlotStopsItsTaskAndEmptiesIt)
{
    EditorTaskStore store;
    const auto cancelled = store.start(Slot::previewRebuild);
    const auto kept = store.start(Slot::previewRebuildInner);

    store.cancel(Slot::previewRebuild);
    store.cancel(Slot::assetRetry); // nothing held there

    EXPECT_TRUE(cancelled.stopToken.stop_requested());
    EXPECT_FALSE(store.holdsTask(Slot::previewRebuild));
    EXPECT_FALSE(kept.stopToken.stop_requested());
    EXPECT_TRUE(store.holdsTask(Slot::previewRebuildInner));
}

TEST(EditorTaskStore, CancelAllStopsTheTaskOfEverySlot)
{
    EditorTaskStore store;
    std::vector<std::stop_token> tokens;
    for (const auto slot : allSlots)
        tokens.push_back(store.start(slot).stopToken);

    store.cancelAll();

    for (std::size_t index = 0; index < allSlots.size(); ++index) {
        SCOPED_TRACE(static_cast<int>(allSlots[index]));
        EXPECT_TRUE(tokens[index].stop_requested());
        EXPECT_FALSE(store.holdsTask(allSlots[index]));
    }
}

TEST(EditorTaskStore, ReleasingTheStoreCancelsNothing)
{
    std::stop_token token;
    {
        EditorTaskStore store;
        token = store.start(Slot::windowCornerAnalysis).stopToken;
    }
    EXPECT_FALSE(token.stop_requested());
}

TEST(EditorTaskStore, EveryKindOfTaskHandleIsCancelledByItsSlot)
{
    ManualClock clock;
    MainExecutor main(clock);
    EditorTaskStore store;
    std::stop_source stopSource;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    bool slept = false;
    std::vector<EditorTaskStore::Token> tokens;
    const auto keepToken = [&](EditorTaskStore::Task task) {
        return [&tokens, task](EditorTaskStore::Token token) {
            tokens.push_back(token);
            return task;
        };
    };

    store.start(Slot::pixelate, keepToken(EditorTaskStore::Task(stopSource)));
    store.start(Slot::feedback, keepToken(EditorTaskStore::Task(flag)));
    store.start(Slot::assetRetry, keepToken(EditorTaskStore::Task(main.postAfter(1, [&] { slept = true; }))));
    EXPECT_EQ(tokens, (std::vector<EditorTaskStore::Token> { { Slot::pixelate, 1 }, { Slot::feedback, 1 }, { Slot::assetRetry, 1 } }));

    store.cancelAll();
    clock.advance(2);
    main.runUntilIdle();

    EXPECT_TRUE(stopSource.stop_requested());
    EXPECT_TRUE(flag->load());
    EXPECT_FALSE(slept);
    for (const auto slot : allSlots)
        EXPECT_FALSE(store.holdsTask(slot));
}

TEST(EditorTaskStore, StartingCancelsThePreviousHolderBeforeTheNewTaskIsMade)
{
    EditorTaskStore store;
    std::stop_source first;
    store.start(Slot::previewRebuild, [&](EditorTaskStore::Token) { return EditorTaskStore::Task(first); });
    bool firstCancelledWhenMade = false;
    bool slotEmptyWhenMade = false;
    EditorTaskStore::Token secondToken { Slot::previewRebuild, 0 };

    store.start(Slot::previewRebuild, [&](EditorTaskStore::Token token) {
        firstCancelledWhenMade = first.stop_requested();
        slotEmptyWhenMade = !store.holdsTask(Slot::previewRebuild);
        secondToken = token;
        return EditorTaskStore::Task(std::stop_source());
    });

    EXPECT_TRUE(firstCancelledWhenMade);
    EXPECT_TRUE(slotEmptyWhenMade);
    EXPECT_EQ(secondToken.generation, 2u);
    EXPECT_TRUE(store.holdsTask(Slot::previewRebuild));
    // The replaced task's late finish leaves the new one; cancelAll keeps the count going.
    store.finish({ Slot::previewRebuild, 1 });
    EXPECT_TRUE(store.holdsTask(Slot::previewRebuild));
    store.cancelAll();
    store.cancelAll();
    EXPECT_EQ(store.start(Slot::previewRebuild).token.generation, 3u);
}

TEST(EditorTaskStore, FinishEmptiesTheSlotOnlyForTheTaskHeldThere)
{
    struct Case {
        const char* name;
        int tasksStarted;
        int tokensTakenAfter; // without holding a task
        std::uint64_t finishedGeneration;
        bool stillHeld;
    };
    const std::vector<Case> cases = {
        { "the task held", 1, 0, 1, false },
        { "the latest of two tasks", 2, 0, 2, false },
        { "a replaced task", 2, 0, 1, true },
        { "a generation never used", 1, 0, 7, true },
        { "the held task after a newer token was taken", 1, 1, 1, false },
        { "a newer token whose task was not held yet", 1, 1, 2, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorTaskStore store;
        std::stop_token latest;
        for (int index = 0; index < testCase.tasksStarted; ++index)
            latest = store.start(Slot::backgroundRecommendations).stopToken;
        for (int index = 0; index < testCase.tokensTakenAfter; ++index)
            store.nextToken(Slot::backgroundRecommendations);

        store.finish({ Slot::backgroundRecommendations, testCase.finishedGeneration });

        EXPECT_EQ(store.holdsTask(Slot::backgroundRecommendations), testCase.stillHeld);
        // Finishing is the task's own end, never a cancellation.
        EXPECT_FALSE(latest.stop_requested());
    }
}

TEST(EditorTaskStore, FinishingATaskOfAnotherSlotLeavesThisOneHeld)
{
    EditorTaskStore store;
    store.start(Slot::feedback);
    const auto other = store.start(Slot::pixelate);
    store.finish(other.token);
    EXPECT_TRUE(store.holdsTask(Slot::feedback));
    EXPECT_FALSE(store.holdsTask(Slot::pixelate));
}

// Work on a worker thread that is replaced while it runs: it sees the stop request, and its late
// result is dropped on the main thread without emptying the slot of the work that replaced it.
TEST(EditorTaskStore, ReplacedBackgroundWorkStopsAndItsResultIsDropped)
{
    ManualClock clock;
    MainExecutor main(clock);
    WorkerPool pool(1);
    EditorTaskStore store;
    std::vector<int> applied;

    auto runWork = [&](int result, bool waitForStop, std::promise<void>& started) {
        const auto task = store.start(Slot::previewRebuild);
        pool.submit([&main, &store, &applied, &started, task, result, waitForStop] {
            started.set_value();
            if (waitForStop) {
                std::mutex lock;
                std::condition_variable_any wakeup;
                std::unique_lock guard(lock);
                wakeup.wait(guard, task.stopToken, [] { return false; });
            }
            main.post([&store, &applied, task, result] {
                if (task.stopToken.stop_requested())
                    return;
                applied.push_back(result);
                store.finish(task.token);
            });
        });
    };

    std::promise<void> firstStarted;
    runWork(1, true, firstStarted);
    ASSERT_EQ(firstStarted.get_future().wait_for(patience), std::future_status::ready);
    std::promise<void> secondStarted;
    runWork(2, false, secondStarted);

    // Both pieces of work post exactly one step each; wait for them in order.
    ASSERT_TRUE(main.runUntil([&] { return !applied.empty(); }, 10.0));
    main.runUntilIdle();

    EXPECT_EQ(applied, std::vector<int> { 2 });
    EXPECT_FALSE(store.holdsTask(Slot::previewRebuild));
}

}
