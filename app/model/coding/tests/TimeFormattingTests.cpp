#include "app/model/coding/TimeFormatting.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace timeFormattingTests {

using namespace kestrovane;

namespace {

struct Case {
    double seconds;
    const char* text;
};

void expectAll(std::string (*format)(double), std::initializer_list<Case> cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.seconds);
        EXPECT_EQ(format(testCase.seconds), testCase.text);
    }
}

using test::notANumber;
using test::infinity;
constexpr double largest = std::numeric_limits<double>::max();

}

TEST(TimeFormatting, PlaybackTimeAddsHoursFromAnHourOn)
{
    expectAll(TimeFormatting::playbackTime, { { 0, "00:00" }, { 59.99, "00:59" }, { 3599.9, "59:59" }, { 3600, "1:00:00" },
        { 36000, "10:00:00" }, { 3725.5, "1:02:05" }, { -5, "00:00" }, { -0.5, "00:00" } });
}

TEST(TimeFormatting, MinutesAndSecondsNeverWrapAtAnHour)
{
    expectAll(TimeFormatting::mmss, { { 0, "00:00" }, { 59.99, "00:59" }, { 3600, "60:00" }, { 6000.5, "100:00" }, { -2, "00:00" } });
}

TEST(TimeFormatting, PreciseTimeRoundsTenthsDown)
{
    expectAll(TimeFormatting::preciseTime, { { 1.25, "00:01.2" }, { 59.99, "00:59.9" }, { 3599.99, "59:59.9" }, { 3600, "1:00:00.0" },
        { 3661.75, "1:01:01.7" }, { -1, "00:00.0" } });
}

TEST(TimeFormatting, NonFiniteInputsGiveTheZeroText)
{
    for (double value : { notANumber, infinity, -infinity }) {
        SCOPED_TRACE(value);
        EXPECT_EQ(TimeFormatting::playbackTime(value), "00:00");
        EXPECT_EQ(TimeFormatting::mmss(value), "00:00");
        EXPECT_EQ(TimeFormatting::preciseTime(value), "00:00.0");
    }
}

TEST(TimeFormatting, HugeTimesShowTheLargestCount)
{
    // 2^63 - 1 seconds and tenths: the texts saturate instead of overflowing.
    EXPECT_EQ(TimeFormatting::playbackTime(largest), "2562047788015215:30:07");
    EXPECT_EQ(TimeFormatting::mmss(1e300), "153722867280912930:07");
    EXPECT_EQ(TimeFormatting::preciseTime(largest), "256204778801521:33:00.7");
    EXPECT_EQ(TimeFormatting::preciseTime(1e19), "256204778801521:33:00.7");
}

}
