#pragma once

#include <string_view>

namespace kestrovane {

// Text without the white space and line breaks at both ends, as Unicode defines them (spaces,
// separators, tabs, line and paragraph breaks, U+0085). Ill-formed UTF-8 is never trimmed into.
std::string_view trimmedWhitespaceAndNewlines(std::string_view utf8);

// Text without the scalars that pass the test at both ends. Ill-formed UTF-8 is never trimmed into.
std::string_view trimmedScalars(std::string_view utf8, bool (*isTrimmed)(char32_t));

}
