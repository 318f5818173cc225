#include "platform/exec/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace clockTests {

using namespace kestrovane;

TEST(ClockTests, TheSystemHostClockIsTheMonotonicClock)
{
    timespec before {};
    ::clock_gettime(CLOCK_MONOTONIC, &before);
    double host = Clock::system().hostNow();
    timespec after {};
    ::clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_GE(host, static_cast<double>(before.tv_sec) + static_cast<double>(before.tv_nsec) / 1e9);
    EXPECT_LE(host, static_cast<double>(after.tv_sec) + static_cast<double>(after.tv_nsec) / 1e9);
}

TEST(ClockTests, AManualClockMovesItsHostTimeWithItsOtherTimes)
{
    ManualClock clock(Iso8601::Instant {}, 50.0);
    EXPECT_EQ(clock.hostNow(), 50.0);
    clock.advance(2.5);
    EXPECT_EQ(clock.hostNow(), 52.5);
    EXPECT_EQ(clock.continuousNow(), 52.5);
}

}
