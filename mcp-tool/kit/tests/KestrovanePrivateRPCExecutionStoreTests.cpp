#include "mcp-tool/kit/KestrovanePrivateRPCCallTask.h"
#include "mcp-tool/kit/KestrovanePrivateRPCExecutionStore.h"
#include "platform/exec/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <latch>

namespace kestrovane::mcp::kestrovanePrivateRPCExecutionStoreTests {
namespace {

using Claim = KestrovanePrivateRPCExecutionStore::Claim;

constexpr auto generous = std::chrono::seconds(10);

// As many workers as a bridge has: one for each call that may run at once.
WorkerPool& callWorkers()
{
    static WorkerPool workers(KestrovanePrivateRPCExecutionStore::maximumActiveCalls);
    return workers;
}

// Holds a call's work back until the test lets it go.
struct Gate {
    std::promise<void> opening;
    std::shared_future<void> opened = opening.get_future().share();

    void open() { opening.set_value(); }
    void wait() const { opened.wait(); }
};

// A call task whose body waits for its gate, then does its work unless it was cancelled first, then
// finishes in the store: the shape of every bridge call.
struct GatedCall {
    GatedCall(KestrovanePrivateRPCExecutionStore& store, std::string id, std::function<void(std::stop_token)> work = {})
        : gate(std::make_shared<Gate>())
    {
        task = std::make_shared<KestrovanePrivateRPCCallTask>(callWorkers(), [&store, id, work, gate = gate, this](std::stop_token stop) {
            gate->wait();
            if (!stop.stop_requested()) {
                worked = true;
                if (work)
                    work(stop);
            }
            store.finishCall(id);
        });
    }
    std::shared_ptr<Gate> gate;
    std::atomic<bool> worked = false;
    std::shared_ptr<KestrovanePrivateRPCCallTask> task;
};

// Work that runs until its call is cancelled.
void untilCancelled(std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable_any stopped;
    std::unique_lock held(lock);
    stopped.wait(held, stop, [] { return false; });
}

TEST(KestrovanePrivateRPCExecutionStore, ClaimsEachIdOnceAndAtMostTheLifetimeLimit)
{
    KestrovanePrivateRPCExecutionStore store;
    for (std::size_t id = 1; id <= KestrovanePrivateRPCExecutionStore::maximumRequestIDs; ++id)
        ASSERT_EQ(store.claim(std::to_string(id)), Claim::claimed) << id;
    EXPECT_EQ(store.claim("1"), Claim::duplicate);
    EXPECT_EQ(store.claim("65536"), Claim::duplicate);
    EXPECT_EQ(store.claim("65537"), Claim::exhausted);
    EXPECT_EQ(store.claim("65537"), Claim::exhausted);
    store.shutdown();
    EXPECT_EQ(store.claim("1"), Claim::shuttingDown);
    EXPECT_EQ(store.claim("new"), Claim::shuttingDown);
}

TEST(KestrovanePrivateRPCExecutionStore, AdmitsEightCallsAndTheNextOnceOneFinishes)
{
    KestrovanePrivateRPCExecutionStore store;
    for (int call = 1; call <= 8; ++call)
        EXPECT_TRUE(store.admitCall(std::to_string(call)));
    EXPECT_FALSE(store.admitCall("9"));
    store.finishCall("4");
    EXPECT_TRUE(store.admitCall("10"));
    EXPECT_FALSE(store.admitCall("11"));
    store.shutdown();
    store.finishCall("1");
    EXPECT_FALSE(store.admitCall("12"));
}

TEST(KestrovanePrivateRPCExecutionStore, CancelsOnlyActiveCalls)
{
    KestrovanePrivateRPCExecutionStore store;
    EXPECT_FALSE(store.cancel("never"));
    ASSERT_TRUE(store.admitCall("1"));
    std::latch working(1);
    GatedCall call(store, "1", [&](std::stop_token stop) {
        working.count_down();
        untilCancelled(stop);
    });
    store.attach(call.task, "1");
    call.gate->open();
    working.wait();
    EXPECT_FALSE(call.task->isCancelled());
    EXPECT_TRUE(store.cancel("1"));
    call.task->wait();
    EXPECT_TRUE(call.worked);
    // Finished: the id no longer names an active call.
    EXPECT_FALSE(store.cancel("1"));
    EXPECT_TRUE(store.admitCall("2"));
}

TEST(KestrovanePrivateRPCExecutionStore, ACancelBeforeTheGateOpensEndsTheCallBeforeItsWork)
{
    struct Case {
        const char* name;
        bool cancelBeforeAttach;
    };
    for (const Case& testCase : { Case { "cancel before attach", true }, Case { "cancel after attach", false } }) {
        SCOPED_TRACE(testCase.name);
        KestrovanePrivateRPCExecutionStore store;
        ASSERT_TRUE(store.admitCall("1"));
        GatedCall call(store, "1");
        if (testCase.cancelBeforeAttach) {
            EXPECT_TRUE(store.cancel("1"));
        }
        store.attach(call.task, "1");
        if (!testCase.cancelBeforeAttach) {
            EXPECT_TRUE(store.cancel("1"));
        }
        EXPECT_TRUE(call.task->isCancelled());
        call.gate->open();
        call.task->wait();
        EXPECT_FALSE(call.worked);
        EXPECT_TRUE(store.admitCall("2"));
    }
}

TEST(KestrovanePrivateRPCExecutionStore, CancelsATaskAttachedToNoActiveCall)
{
    KestrovanePrivateRPCExecutionStore store;
    GatedCall stray(store, "never-admitted");
    store.attach(stray.task, "never-admitted");
    EXPECT_TRUE(stray.task->isCancelled());
    stray.gate->open();

    ASSERT_TRUE(store.admitCall("late"));
    store.shutdown();
    GatedCall late(store, "late");
    store.attach(late.task, "late");
    EXPECT_TRUE(late.task->isCancelled());
    late.gate->open();
    stray.task->wait();
    late.task->wait();
    EXPECT_FALSE(stray.worked);
    EXPECT_FALSE(late.worked);
}

TEST(KestrovanePrivateRPCExecutionStore, ShutdownCancelsAndAwaitsEveryCallWhileTheyFinish)
{
    KestrovanePrivateRPCExecutionStore store;
    std::vector<std::unique_ptr<GatedCall>> calls;
    std::latch working(3);
    for (int call = 1; call <= 3; ++call) {
        const std::string id = std::to_string(call);
        ASSERT_TRUE(store.admitCall(id));
        calls.push_back(std::make_unique<GatedCall>(store, id, [&](std::stop_token stop) {
            working.count_down();
            untilCancelled(stop);
            // Ending slowly after the cancel: shutdown must still be waiting.
            std::this_thread::yield();
        }));
        store.attach(calls.back()->task, id);
        calls.back()->gate->open();
    }
    working.wait();
    auto first = std::async(std::launch::async, [&] { store.shutdown(); });
    ASSERT_EQ(first.wait_for(generous), std::future_status::ready);
    first.get();
    for (const auto& call : calls) {
        EXPECT_TRUE(call->task->isCancelled());
        EXPECT_TRUE(call->task->hasEnded());
    }
    // A later shutdown finds nothing left to wait for, and the calls' slots stay closed.
    store.shutdown();
    EXPECT_FALSE(store.admitCall("4"));
}

TEST(KestrovanePrivateRPCExecutionStore, ALaterShutdownAwaitsTheCallsTheFirstIsStillWaitingFor)
{
    KestrovanePrivateRPCExecutionStore store;
    ASSERT_TRUE(store.admitCall("1"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::latch working(1);
    GatedCall call(store, "1", [&](std::stop_token) {
        working.count_down();
        // Ignores its cancellation until released.
        released.wait();
    });
    store.attach(call.task, "1");
    call.gate->open();
    working.wait();
    auto first = std::async(std::launch::async, [&] { store.shutdown(); });
    while (!call.task->isCancelled())
        std::this_thread::yield();
    auto later = std::async(std::launch::async, [&] { store.shutdown(); });
    EXPECT_EQ(later.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(call.task->hasEnded());
    release.set_value();
    ASSERT_EQ(first.wait_for(generous), std::future_status::ready);
    ASSERT_EQ(later.wait_for(generous), std::future_status::ready);
    EXPECT_TRUE(call.task->hasEnded());
}

}
}
