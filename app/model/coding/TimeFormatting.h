#pragma once

#include <string>

namespace kestrovane {

// The clock texts of the user interface. Every form rounds down, so 59.99 s never shows a full minute.
// Negative, NaN and infinite inputs give the zero text; times beyond what a 64-bit count of seconds
// (or tenths) holds show that largest count.
namespace TimeFormatting {

// "mm:ss" under an hour, "h:mm:ss" from an hour on.
std::string playbackTime(double seconds);
// "mm:ss" with the minutes never wrapped at an hour.
std::string mmss(double seconds);
// "mm:ss.t" under an hour, "h:mm:ss.t" from an hour on.
std::string preciseTime(double seconds);

}

}
