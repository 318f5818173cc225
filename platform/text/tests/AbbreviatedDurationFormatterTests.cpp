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
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    using Units = AbbreviatedDurationFormatter::Units;
    struct Case {
        const char* name;
        double seconds;
        Units units;
        const char* text;
    };
    const std::vector<Case> cases {
        { "zero shows one second", 0, Units::hoursMinutesSeconds, "1s" },
        { "below one second", 0.4, Units::hoursMinutesSeconds, "1s" },
        { "a half rounds away from zero", 1.5, Units::hoursMinutesSeconds, "2s" },
        { "just below a half", 2.49, Units::hoursMinutesSeconds, "2s" },
        { "seconds", 5, Units::hoursMinutesSeconds, "5s" },
        { "just under a minute in seconds", 59.4, Units::hoursMinutesSeconds, "59s" },
        { "rounding up to a minute shows minutes with no seconds", 59.6, Units::hoursMinutesSeconds, "1m" },
        { "a minute and some", 65, Units::hoursMinutesSeconds, "1m 5s" },
        { "whole minutes", 120, Units::hoursMinutesSeconds, "2m" },
        { "just under an hour", 3599, Units::hoursMinutesSeconds, "59m 59s" },
        { "an hour", 3600, Units::hoursMinutesSeconds, "1h" },
        { "hours and minutes, the seconds left out", 3725, Units::hoursMinutesSeconds, "1h 2m" },
        { "seconds never round the minutes up", 7199, Units::hoursMinutesSeconds, "1h 59m" },
        { "many hours", 100 * 3600 + 60, Units::hoursMinutesSeconds, "100h 1m" },
        { "negative shows one second", -30, Units::hoursMinutesSeconds, "1s" },
        { "not a number shows one second", notANumber, Units::hoursMinutesSeconds, "1s" },
        { "infinity shows one second", infinity, Units::hoursMinutesSeconds, "1s" },
        { "huge values are clamped", 1e300, Units::hoursMinutesSeconds, "277777777h 46m" },
        // Without hours an hour or more reads as minutes and seconds.
        { "without hours, seconds alone", 42, Units::minutesSeconds, "42s" },
        { "without hours, minutes and seconds", 125, Units::minutesSeconds, "2m 5s" },
        { "without hours, just under an hour", 3599, Units::minutesSeconds, "59m 59s" },
        { "without hours, an hour", 3600, Units::minutesSeconds, "60m" },
        { "without hours, over an hour keeps its seconds", 3725, Units::minutesSeconds, "62m 5s" },
        { "without hours, a day", 86400 + 1, Units::minutesSeconds, "1440m 1s" },
        { "without hours, not a number shows one second", notANumber, Units::minutesSeconds, "1s" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AbbreviatedDurationFormatter::text(c.seconds, english, c.units), c.text);
    }
    EXPECT_EQ(AbbreviatedDurationFormatter::displayedSeconds(1e300), 1'000'000'000'000LL);
    EXPECT_EQ(AbbreviatedDurationFormatter::text(3725, english), "1h 2m") << "hours unless told otherwise";
}

TEST(AbbreviatedDurationFormatter, TheUnitFormsAreLocalized)
{
    const Localizer german({ { "%lldm", "%lld Min." }, { "%llds", "%lld Sek." } });
    EXPECT_EQ(AbbreviatedDurationFormatter::text(65, german), "1 Min. 5 Sek.");
}

}
