#include "app/storage/drafts/EditDraftWriteGate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::editDraftWriteGateTests {
namespace {

TEST(EditDraftWriteGateTest, ASupersededGenerationIsRefusedAndTheMarkNeverFalls)
{
    EditDraftWriteGate gate;
    gate.supersede(7);
    gate.supersede(5);
    EXPECT_EQ(gate.supersededThrough(), 7u);

    struct Case {
        std::uint64_t generation;
        bool commits;
    };
    for (auto [generation, commits] : std::vector<Case> { { 0, false }, { 6, false }, { 7, false }, { 8, true }, { UINT64_MAX, true } }) {
        SCOPED_TRACE(generation);
        bool ran = false;
        auto result = gate.commitIfCurrent(generation, [&] {
            ran = true;
            return std::string("written");
        });
        EXPECT_EQ(ran, commits);
        EXPECT_EQ(result.has_value(), commits);
    }
}

TEST(EditDraftWriteGateTest, AnOpenGateCommitsEveryGeneration)
{
    EditDraftWriteGate gate;
    EXPECT_EQ(gate.commitIfCurrent(0, [] { return 41 + 1; }), 42);
}

TEST(EditDraftWriteGateTest, AfterClosingNothingCommits)
{
    EditDraftWriteGate gate;
    gate.close();
    bool ran = false;
    EXPECT_FALSE(gate.commitIfCurrent(UINT64_MAX, [&] {
        ran = true;
        return 1;
    }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gate.isClosed());
}

TEST(EditDraftWriteGateTest, AFailingCommitReleasesTheLockAndPassesItsError)
{
    EditDraftWriteGate gate;
    EXPECT_THROW(gate.commitIfCurrent(1, []() -> int { throw std::runtime_error("disk full"); }), std::runtime_error);
    EXPECT_THROW(gate.withLock([] { throw std::runtime_error("removal failed"); }), std::runtime_error);

    // Another thread can take the lock again: a leaked lock would hang here.
    bool ranElsewhere = false;
    std::thread([&] { gate.withLock([&] { ranElsewhere = true; }); }).join();
    EXPECT_TRUE(ranElsewhere);
}

TEST(EditDraftWriteGateTest, ACommitAndARemovalNeverOverlap)
{
    EditDraftWriteGate gate;
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    auto exclusive = [&] {
        if (++inside > 1)
            overlapped = true;
        std::this_thread::yield();
        --inside;
        return true;
    };
    std::thread committer([&] {
        for (std::uint64_t generation = 1; generation <= 2000; ++generation)
            gate.commitIfCurrent(generation, exclusive);
    });
    for (int removal = 0; removal < 2000; ++removal)
        gate.withLock(exclusive);
    committer.join();
    EXPECT_FALSE(overlapped);
}

}
}
