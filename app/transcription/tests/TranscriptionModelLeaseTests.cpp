#include "app/transcription/TranscriptionModelLease.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace transcriptionModelLeaseTests {

using namespace kestrovane;

namespace {

std::shared_ptr<TranscriptionModelLease> countingLease(std::atomic<int>& releases)
{
    return std::make_shared<TranscriptionModelLease>("base.en", Url::fileUrl("/models/base.en.bin"), std::nullopt, [&releases] { ++releases; });
}

}

TEST(TranscriptionModelLeaseTests, ReleasesItsModelOnceWhoeverReleasesAndHowOften)
{
    std::atomic<int> releases = 0;
    auto lease = countingLease(releases);
    EXPECT_FALSE(lease->isReleased());
    std::vector<std::jthread> threads;
    for (int index = 0; index < 8; ++index)
        threads.emplace_back([&lease] { lease->release(); });
    threads.clear();
    EXPECT_TRUE(lease->isReleased());
    lease.reset();
    EXPECT_EQ(releases, 1);
}

TEST(TranscriptionModelLeaseTests, ALeaseNobodyReleasedLetsItsModelGoWhenItEnds)
{
    std::atomic<int> releases = 0;
    countingLease(releases).reset();
    EXPECT_EQ(releases, 1);
}

}
