#pragma once

#include <string>

namespace kestrovane {

// A number with a fixed count of fraction digits, as "%.<digits>f" writes it in the C locale whatever
// the process's locale: "." as decimal point, no grouping, "nan", "inf" and "-inf" for the values
// that are not numbers.
std::string fixedPointText(double value, int fractionDigits);

// A localized format with its first "%.1f" filled with the value written to one decimal, as above
// ("Timeline %.1fx" reads "Timeline 2.5x"); a format without one is left as it is.
std::string withOneDecimal(std::string format, double value);

// The same text with at most that many fraction digits: trailing zeros of the fraction are dropped, then
// a decimal point left at the end. A value that rounds to zero reads "0", without a sign.
std::string trimmedFixedPointText(double value, int maximumFractionDigits);

// A duration given in seconds as milliseconds with two fraction digits ("12.35"), as log lines give
// waits and build times.
std::string millisecondsText(double seconds);

}
