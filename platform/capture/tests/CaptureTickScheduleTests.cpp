#include "platform/capture/CaptureTickSchedule.h"

#include <gtest/gtest.h>

namespace captureTickScheduleTests {

using namespace kestrovane;
using namespace std::chrono_literals;

TEST(CaptureTickSchedule, AGrabOnTimeKeepsTheRhythmAndALateOneMovesOnCountingTheTicksItPassedBy)
{
    const CaptureTickSchedule::Clock::duration period = 10ms;
    const CaptureTickSchedule::Clock::time_point deadline { 10s };
    struct Case {
        const char* name;
        CaptureTickSchedule::Clock::duration late;
        bool movesOn;
        std::uint64_t missed;
    };
    const Case cases[] = {
        { "on time", 0ns, false, 0 },
        { "a little late", period / 2, false, 0 },
        { "late by exactly a period", period, false, 0 },
        { "a moment past the next tick", period + 1ns, true, 1 },
        { "one and a half periods", period * 3 / 2, true, 1 },
        { "exactly three periods: the third is the next tick", period * 3, true, 2 },
        { "a frozen second", 1s, true, 99 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto step = CaptureTickSchedule::after(deadline, deadline + test.late, period);
        EXPECT_EQ(step.next, test.movesOn ? deadline + test.late : deadline + period);
        EXPECT_EQ(step.missedTicks, test.missed);
    }
}

}
