#pragma once

#include <string>

namespace kestrovane {

// A time of the edited timeline as the caption rows show it: whole minutes (never wrapped at 60),
// seconds and the tenth it lies in, "%d:%02d.%d" ("0:00.0", "1:05.2", "75:23.9"); tenths are floored,
// not rounded. A negative value, one that is not a number, an infinite one, and one whose count of
// tenths could overflow 64 bits read "—".
std::string captionTimeLabel(double seconds);

}
