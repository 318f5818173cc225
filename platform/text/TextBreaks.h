#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrovane {

// Byte offsets of every boundary between extended grapheme clusters of UTF-8 text, from 0 to the
// text's size; [0] for empty text.
std::vector<std::size_t> graphemeBoundaries(std::string_view utf8);

struct TextByteRange {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const TextByteRange&) const = default;
};

// The word tokens of UTF-8 text as byte ranges, in text order: runs of letters, numbers, kana or
// ideographs as the Unicode word rules find them, never spaces or punctuation. A fresh word iterator
// is made for every call.
std::vector<TextByteRange> wordTokens(std::string_view utf8);

// The length of UTF-8 text in UTF-16 code units.
std::size_t utf16Length(std::string_view utf8);

}
