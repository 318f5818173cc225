#pragma once

#include <string>

namespace kestrovane {

class Localizer;

// A length of media as a short text of at most two units: whole seconds below a minute ("5s"), minutes
// and seconds below an hour ("1m 5s", "2m"), else hours and minutes ("1h 2m", "3h"). The seconds are
// rounded, halves away from zero, and never read as zero: anything shorter than a second, or not a
// finite number, shows one second. A smaller unit that does not fill a whole step is left out rather
// than rounded up, so a length is never overstated; zero units are dropped. Each unit's form ("%llds",
// "%lldm", "%lldh") passes through the Localizer; the numbers are written without the locale's grouping.
struct AbbreviatedDurationFormatter {
    // The longest length written exactly; longer ones read as this.
    static constexpr double longestSeconds = 1e12;

    // The units a text may use. Without hours, an hour or more reads as minutes and seconds
    // ("62m 5s").
    enum class Units { hoursMinutesSeconds, minutesSeconds };

    // The whole seconds the text stands for: at least 1, at most longestSeconds.
    static long long displayedSeconds(double seconds);

    // With the shared Localizer.
    static std::string text(double seconds);
    static std::string text(double seconds, const Localizer&, Units = Units::hoursMinutesSeconds);
};

}
