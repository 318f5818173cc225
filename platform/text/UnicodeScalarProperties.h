#pragma once

#include <optional>
#include <string_view>

namespace kestrovane {

// The first Unicode scalar of UTF-8 text; none for empty text. An ill-formed first sequence reads as
// U+FFFD, as every other reader of outside text here treats it.
std::optional<char32_t> firstUnicodeScalar(std::string_view utf8);

// General category Cc (control) or Cf (format).
bool isControlOrFormatScalar(char32_t);

// General category Z (space, line and paragraph separators).
bool isSeparatorScalar(char32_t);

}
