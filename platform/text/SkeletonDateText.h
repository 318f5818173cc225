#pragma once

#include <string>
#include <string_view>

namespace kestrovane {

// An instant written the way a locale writes the fields a date skeleton asks for ("yMMMdjmm": year,
// abbreviated month, day, the locale's hour with its day-period marker where it uses a 12-hour clock,
// and minutes), with the locale's own order and punctuation.
namespace SkeletonDateText {

// The locale is a POSIX or ICU name ("en_US", "de_DE.UTF-8"), the process's locale when empty; the time
// zone an Olson name ("Europe/Berlin"), the system's when empty. Never fails: where the locale has no
// pattern the instant reads as ISO 8601 in UTC.
std::string format(double secondsSince1970, std::string_view skeleton, std::string_view localeName = {}, std::string_view timeZone = {});

}

}
