#include "platform/text/AbbreviatedDurationFormatter.h"

#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrovane::abbreviatedDurationFormatterTests {

TEST(AbbreviatedDurationFormatter, ChoosesItsUnitsByTheRoundedSecondsAndNeverShowsZero)
{
    const Localizer english;
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases {
        { "zero shows one second", 0, "1s" },
        { "below one second", 0.4, "1s" },
        { "a half rounds away from zero", 1.5, "2s" },
        { "just below a half", 2.49, "2s" },
        { "seconds", 5, "5s" },
        { "just under a minute in seconds", 59.4, "59s" },
        { "rounding up to a minute shows minutes with no seconds", 59.6, "1m" },
        { "a minute and some", 65, "1m 5s" },
        { "whole minutes", 120, "2m" },
        { "just under an hour", 3599, "59m 59s" },
        { "an hour", 3600, "1h" },
        { "hours and minutes, the seconds left out", 3725, "1h 2m" },
        { "seconds never round the minutes up", 7199, "1h 59m" },
        { "many hours", 100 * 3600 + 60, "100h 1m" },
        { "negative shows one second", -30, "1s" },
        { "not a number shows one second", std::numeric_limits<double>::quiet_NaN(), "1s" },
        { "infinity shows one second", infinity, "1s" },
        { "huge values are clamped", 1e300, "277777777h 46m" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AbbreviatedDurationFormatter::text(c.seconds, english), c.text);
    }
    EXPECT_EQ(AbbreviatedDurationFormatter::displayedSeconds(1e300), 1'000'000'000'000LL);
}

TEST(AbbreviatedDurationFormatter, WithoutHoursAnHourOrMoreReadsAsMinutesAndSeconds)
{
    const Localizer english;
    struct Case {
        const char* name;
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases {
        { "seconds alone", 42, "42s" },
        { "minutes and seconds", 125, "2m 5s" },
        { "just under an hour", 3599, "59m 59s" },
        { "an hour", 3600, "60m" },
        { "over an hour keeps its seconds", 3725, "62m 5s" },
        { "a day", 86400 + 1, "1440m 1s" },
        { "not a number shows one second", std::numeric_limits<double>::quiet_NaN(), "1s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AbbreviatedDurationFormatter::text(c.seconds, english, AbbreviatedDurationFormatter::Units::minutesSeconds), c.text);
    }
}

TEST(AbbreviatedDurationFormatter, TheUnitFormsAreLocalized)
{
    const Localizer german({ { "%lldm", "%lld Min." }, { "%llds", "%lld Sek." } });
    EXPECT_EQ(AbbreviatedDurationFormatter::text(65, german), "1 Min. 5 Sek.");
}

}
