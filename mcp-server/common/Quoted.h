#pragma once

#include <string>
#include <string_view>

namespace kestrovane::mcpserver::common {

// The text as a double-quoted string a person can read back unambiguously: quotes, backslashes and line
// breaks escaped, control characters as \x.. (ASCII) or \u.... (the C1 range), printable UTF-8 kept and
// every byte that is not part of valid UTF-8 as \x.., so no input can forge the closing quote.
std::string quoted(std::string_view text);

}
