#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrovane {

// Positions and sizes of text held as UTF-16 (as text widgets hold it), counted the way the rest of
// the system counts text: UTF-8 bytes for limits, extended grapheme clusters for carets. Lone
// surrogates count as the replacement character they become in UTF-8.

// The UTF-8 size of `text` once its UTF-16 range [start, start + length) is replaced by
// `replacement`. A range reaching past the text is cut to it, so no edit escapes the count.
std::size_t utf8SizeAfterReplacing(std::u16string_view text, std::size_t start, std::size_t length,
    std::u16string_view replacement);

// The UTF-8 size of UTF-16 text.
std::size_t utf8Size(std::u16string_view text);

// The number of user-perceived characters before a UTF-16 position; none when the position falls
// inside a character or past the text's end.
std::optional<std::size_t> graphemeOffset(std::u16string_view text, std::size_t utf16Position);

}
