#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/KeptSourceRanges.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <limits>

namespace kestrovane::keptSourceRangesTests {
namespace {

using EngineKind = TranscriptionEngineFailure::Kind;
using Ranges = std::vector<TranscriptTimeRange>;

TEST(KeptSourceRangesTest, NormalizeSortsMergesAndDropsShortRanges)
{
    using KeptSourceRanges::normalize;
    struct Case {
        const char* name;
        Ranges input;
        Ranges expected;
    };
    std::vector<Case> cases = {
        { "sorted and merged across a tiny gap", { timeRange(5, 6), timeRange(0, 2), timeRange(2.0005, 3) }, { timeRange(0, 3), timeRange(5, 6) } },
        { "a gap above a millisecond stays", { timeRange(0, 2), timeRange(2.002, 3) }, { timeRange(0, 2), timeRange(2.002, 3) } },
        { "a contained range keeps the end", { timeRange(0, 2), timeRange(1, 1.5) }, { timeRange(0, 2) } },
        { "just short of 0.02 s within tolerance", { timeRange(1, 1.02 - 5e-10) }, { timeRange(1, 1.02 - 5e-10) } },
        { "0.019 s is dropped", { timeRange(1, 1.019) }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(normalize(testCase.input), testCase.expected);
    }
    EXPECT_EQ(normalize(Ranges { timeRange(0, 10) }, Ranges { timeRange(2, 4), timeRange(6, 20) }), (Ranges { timeRange(2, 4), timeRange(6, 10) }));
    EXPECT_TRUE(normalize(Ranges { timeRange(0, 10) }, Ranges {}).empty());
}

TEST(KeptSourceRangesTest, ReversedRangesFailUnboundedAndVanishWithinBounds)
{
    std::vector<KeptSourceRanges::Bounds> reversed { { 3, 1 } };
    EXPECT_EQ(engineFailure([&] { KeptSourceRanges::normalize(reversed); }), EngineKind::invalidTiming);
    EXPECT_TRUE(KeptSourceRanges::normalize(reversed, Ranges { timeRange(0, 10) }).empty());
    std::vector<KeptSourceRanges::Bounds> infinite { { 0, std::numeric_limits<double>::infinity() } };
    EXPECT_EQ(engineFailure([&] { KeptSourceRanges::normalize(infinite); }), EngineKind::invalidTiming);
}

TEST(KeptSourceRangesTest, ClipsGiveTheirSourceRanges)
{
    EXPECT_EQ(KeptSourceRanges::fromClips({ testClip(0, 4), testClip(4, 9) }), Ranges { timeRange(0, 9) });
    EXPECT_TRUE(KeptSourceRanges::fromClips({}).empty());
    auto empty = testClip(4, 4);
    EXPECT_EQ(transcriptFailure([&] { KeptSourceRanges::fromClips({ empty }); }), TranscriptError::Kind::invalidTimeRange);
}

TEST(KeptSourceRangesTest, PreparationIsBoundedByTheAudioAndAnHour)
{
    using KeptSourceRanges::forPreparation;
    EXPECT_EQ(engineFailure([] { forPreparation(std::nullopt, timeRange(0, 7200)); }), EngineKind::durationLimitExceeded);
    EXPECT_EQ(forPreparation(std::nullopt, timeRange(0, 3600)), Ranges { timeRange(0, 3600) });
    EXPECT_EQ(engineFailure([] { forPreparation(Ranges { timeRange(100, 200) }, timeRange(0, 50)); }), EngineKind::invalidAudio);
    EXPECT_EQ(engineFailure([] { forPreparation(Ranges {}, timeRange(0, 50)); }), EngineKind::invalidAudio);
    EXPECT_EQ(forPreparation(Ranges { timeRange(10, 60), timeRange(0, 5) }, timeRange(2, 50)), (Ranges { timeRange(2, 5), timeRange(10, 50) }));
}

TEST(KeptSourceRangesTest, UncoveredAudioNeedsAGapOfTwentyMilliseconds)
{
    Ranges whole { timeRange(0, 10) };
    struct Case {
        const char* name;
        Ranges recognized;
        bool uncovered;
    };
    std::vector<Case> cases = {
        { "a 0.01 s gap", { timeRange(0, 4), timeRange(4.01, 10) }, false },
        { "a 0.05 s gap", { timeRange(0, 4), timeRange(4.05, 10) }, true },
        { "short of the end by 0.01 s", { timeRange(0, 9.99) }, false },
        { "nothing recognized", {}, true },
        { "a late start", { timeRange(0.5, 10) }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(KeptSourceRanges::hasUncoveredAudio(whole, whole, testCase.recognized), testCase.uncovered);
    }
    // Silence that is not audible does not count.
    EXPECT_FALSE(KeptSourceRanges::hasUncoveredAudio(whole, Ranges { timeRange(0, 4) }, Ranges { timeRange(0, 4) }));
}

}
}
