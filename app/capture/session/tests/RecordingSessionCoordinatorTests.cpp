#include "app/capture/session/RecordingSessionCoordinator.h"
#include "app/capture/session/stopping/CaptureStopCompletionBox.h"
#include "app/capture/session/stopping/RecordingTooShortPolicy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace kestrovane::recordingSessionCoordinatorTests {

using namespace kestrovane;
using namespace std::chrono_literals;

namespace {

Iso8601::Instant at(std::chrono::milliseconds offset)
{
    return Iso8601::Instant(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)) + offset;
}

RecordingSessionSnapshot runningSnapshot()
{
    RecordingSessionSnapshot snapshot;
    snapshot.activeAreaRect = Rect { 10, 20, 300, 200 };
    snapshot.activeRecordingIsWindowCapture = true;
    snapshot.activeRecordingPreservesAlpha = true;
    snapshot.activeRecordingPixelScale = 2;
    snapshot.activeRecordingWindowCornerRadius = 12;
    snapshot.recordingStartTime = at(0ms);
    snapshot.segmentStartWallClock = at(500ms);
    snapshot.accumulatedWallClock = 4.5;
    snapshot.recordingDuration = 7;
    snapshot.streamReconnectCount = 3;
    return snapshot;
}

CursorVideoSegmentTiming timing(double first, double last, double duration)
{
    return { first, last, duration, {} };
}

}

TEST(RecordingSessionCoordinatorTests, durationTickAddsTheWallClockSinceTheLastTickOnly)
{
    struct Case {
        const char* name;
        std::optional<Iso8601::Instant> lastTickTime;
        Iso8601::Instant now;
        double expectedDuration;
    };
    const std::vector<Case> cases {
        { "the first tick only starts the tick clock", std::nullopt, at(10s), 7 },
        { "a tick one second after the last adds one second", at(10s), at(11s), 8 },
        { "a fraction of a second is added as it is", at(10s), at(10250ms), 7.25 },
        { "a clock that went back adds nothing", at(10s), at(9s), 7 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto from = runningSnapshot();
        from.lastTickTime = testCase.lastTickTime;
        from.isPaused = true;
        const auto ticked = RecordingSessionCoordinator::applyDurationTick(from, testCase.now);

        EXPECT_DOUBLE_EQ(ticked.recordingDuration, testCase.expectedDuration);
        EXPECT_EQ(ticked.lastTickTime, testCase.now);
        auto unchanged = ticked;
        unchanged.recordingDuration = from.recordingDuration;
        unchanged.lastTickTime = from.lastTickTime;
        EXPECT_TRUE(unchanged.isPaused);
        EXPECT_EQ(unchanged.activeAreaRect, from.activeAreaRect);
        EXPECT_EQ(unchanged.activeRecordingIsWindowCapture, from.activeRecordingIsWindowCapture);
        EXPECT_EQ(unchanged.activeRecordingPreservesAlpha, from.activeRecordingPreservesAlpha);
        EXPECT_EQ(unchanged.activeRecordingPixelScale, from.activeRecordingPixelScale);
        EXPECT_EQ(unchanged.activeRecordingWindowCornerRadius, from.activeRecordingWindowCornerRadius);
        EXPECT_EQ(unchanged.recordingStartTime, from.recordingStartTime);
        EXPECT_EQ(unchanged.segmentStartWallClock, from.segmentStartWallClock);
        EXPECT_EQ(unchanged.accumulatedWallClock, from.accumulatedWallClock);
        EXPECT_EQ(unchanged.streamReconnectCount, from.streamReconnectCount);
    }
}

TEST(RecordingSessionCoordinatorTests, recordedMediaCountsOnlyUsableSegmentTimings)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<CursorVideoSegmentTiming> timings;
        double expectedSeconds;
    };
    const std::vector<Case> cases {
        { "no segments", {}, 0 },
        { "segments add up", { timing(1, 2, 1.25), timing(5, 5, 0), timing(7, 9, 2) }, 3.25 },
        { "a last frame before the first", { timing(1, 2, 1), timing(3, 2, 5) }, 1 },
        { "a negative duration", { timing(1, 2, 1), timing(1, 2, -0.5) }, 1 },
        { "an infinite first frame", { timing(1, 2, 1), timing(-infinity, 2, 4) }, 1 },
        { "an infinite last frame", { timing(1, 2, 1), timing(1, infinity, 4) }, 1 },
        { "an infinite duration", { timing(1, 2, 1), timing(1, 2, infinity) }, 1 },
        { "a duration that is not a number", { timing(1, 2, 1), timing(1, 2, notANumber) }, 1 },
        { "a first frame that is not a number", { timing(notANumber, 2, 4) }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(RecordingTooShortPolicy::recordedMediaSeconds(testCase.timings), testCase.expectedSeconds);
    }
}

TEST(RecordingSessionCoordinatorTests, aRecordingIsTooShortOnlyWhenBothMeasuresAreUnderThreeTenths)
{
    struct Case {
        const char* name;
        double wallClock;
        double media;
        bool tooShort;
    };
    const std::vector<Case> cases {
        { "both just below", 0.29, 0.29, true },
        { "media just above", 0.29, 0.31, false },
        { "wall clock just above", 0.31, 0.29, false },
        { "both exactly at the minimum", 0.3, 0.3, false },
        { "nothing at all", 0, 0, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(RecordingTooShortPolicy::isTooShort(testCase.wallClock, { timing(1, 2, testCase.media) }), testCase.tooShort);
    }
    EXPECT_STREQ(RecordingTooShortPolicy::tooShortMessage, "Recording too short");
}

TEST(RecordingSessionCoordinatorTests, theFirstStopCompletionWins)
{
    const ScreenCaptureErrorSnapshot failure { "CaptureStream", 3, "The stream stopped" };
    struct Case {
        const char* name;
        std::optional<ScreenCaptureErrorSnapshot> first;
        std::optional<ScreenCaptureErrorSnapshot> second;
        CaptureStopCompletionBox::Completion expected;
    };
    const std::vector<Case> cases {
        { "a success then a failure", std::nullopt, failure, CaptureStopCompletionBox::Success {} },
        { "a failure then a success", failure, std::nullopt, failure },
        { "a failure then another failure", failure, ScreenCaptureErrorSnapshot { "Other", 1, "Later" }, failure },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptureStopCompletionBox box;
        EXPECT_EQ(box.result(), std::nullopt);
        box.complete(testCase.first);
        box.complete(testCase.second);
        EXPECT_EQ(box.result(), testCase.expected);
    }
}

}
