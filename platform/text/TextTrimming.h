#pragma once

#include <string_view>

namespace kestrovane {

// Text without the white space and line breaks at both ends, as Unicode defines them (spaces,
// separators, tabs, line and paragraph breaks, U+0085). Ill-formed UTF-8 is never trimmed into.
std::string_view trimmedWhitespaceAndNewlines(std::string_view utf8);

}
