#include "app/capture/session/stopping/RecordingFinalizeLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kestrovane::test::recordingFinalizeLimitsTests {
namespace {

TEST(RecordingFinalizeLimitsTests, TheLimitsGrowWithTheRecordingBetweenTheirClamps)
{
    struct Case {
        const char* name;
        double duration;
        double hardStop;
        double finish;
    };
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases {
        { "negative", -5, 60, 120 },
        { "zero", 0, 60, 120 },
        { "not a number", std::nan(""), 60, 120 },
        { "infinite", infinity, 60, 120 },
        { "minus infinity", -infinity, 60, 120 },
        { "ten minutes", 600, 60, 120 },
        { "1000 s", 1000, 100, 180 },
        { "50 minutes", 3000, 300, 480 },
        { "an hour", 3600, 360, 570 },
        { "3800 s", 3800, 380, 600 },
        { "100 minutes", 6000, 600, 600 },
        { "two hours", 7200, 720, 600 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(RecordingFinalizeLimits::streamStopHardTimeoutSeconds(testCase.duration), testCase.hardStop);
        EXPECT_DOUBLE_EQ(RecordingFinalizeLimits::finishWritingTimeoutSeconds(testCase.duration), testCase.finish);
    }
    EXPECT_EQ(RecordingFinalizeLimits::streamStopSoftTimeoutSeconds, 15);
}

TEST(RecordingFinalizeLimitsTests, TheExpectedFrameCountRoundsHalvesAwayFromZero)
{
    const std::vector<std::pair<double, std::int64_t>> cases {
        { 2.5, 150 }, { 0.0083, 0 }, { 0.0084, 1 }, { 0.025, 2 }, { std::nan(""), 0 }, { 1e300, 0 },
    };
    for (const auto& [duration, expected] : cases) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(RecordingFinalizeLimits::expectedFrameCount(duration), expected);
    }
}

}
}
