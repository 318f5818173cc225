#pragma once

#include <cstdint>
#include <string>

namespace kestrovane {

// How numbers read inside messages, whatever the process's locale.
namespace NumberText {

// The shortest decimal digits that read back as the same double, in plain decimal with a whole value
// keeping one fraction digit ("3.0", "12.5", "0.1"). Magnitudes of 1e16 and above or below 1e-4 are
// written with an exponent ("1e+20", "1e-05"), where plain decimal would run to many zeros; the values
// that are not numbers read "inf", "-inf" and "nan".
std::string shortest(double value);
// The value rounded to the nearest whole number, ties away from zero, in plain digits with a minus
// sign when negative ("42", "-3", "0"); a magnitude beyond the 64-bit integers is written in full from
// the double ("100000000000000000000"). The values that are not numbers read as shortest() has them.
std::string whole(double value);
// The integer in plain digits grouped by thousands with "," and a minus sign when negative ("1,920",
// "-12,345,678", "999").
std::string groupedInteger(std::int64_t value);

}

}
