#pragma once

#include <string>

namespace kestrovane {

// A number with a fixed count of fraction digits, as "%.<digits>f" writes it in the C locale whatever
// the process's locale: "." as decimal point, no grouping, "nan", "inf" and "-inf" for the values
// that are not numbers.
std::string fixedPointText(double value, int fractionDigits);

}
