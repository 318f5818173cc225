#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// Digits typed in any script, made plain: every code point whose Unicode numeric value is a whole
// number from 0 to 9 (Arabic-Indic, full-width, mathematical and the other digit forms) becomes that
// ASCII digit, everything else (letters, separators, signs, controls, direction marks) is dropped. The
// text is read per code point, so digits written as surrogate pairs count and an unpaired surrogate is
// dropped. No limit on the number of digits.
std::string normalizedDigits(std::u16string_view utf16);

// The value of a run of ASCII digits when it is a 64-bit integer of at least 1; none for empty text,
// zero, a value past the 64-bit range or any character that is not an ASCII digit.
std::optional<std::int64_t> parsePositiveInteger(std::string_view digits);

}
