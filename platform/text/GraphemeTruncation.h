#pragma once

#include <cstddef>
#include <string_view>

namespace kestrovane {

// The longest prefix of UTF-8 text that is at most maximumBytes long and ends at a boundary between
// user-perceived characters (extended grapheme clusters), so no character is cut in half.
std::string_view prefixOfWholeGraphemes(std::string_view utf8, std::size_t maximumBytes);
// The first maximumGraphemes user-perceived characters of UTF-8 text, the whole text when it has no
// more. An ill-formed byte counts as one character of its own and is never split from its sequence.
std::string_view prefixOfGraphemes(std::string_view utf8, std::size_t maximumGraphemes);

}
