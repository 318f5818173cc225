#pragma once

#include "app/model/captions/TranscriptWord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// A position in a caption's text, in user-perceived characters from its start: 0 is before the first
// character, the character count after the last.
struct CaptionTextOffset {
    std::int64_t graphemeOffset = 0;

    bool operator==(const CaptionTextOffset&) const = default;
};

// The text rules of caption splits and merges.
namespace CaptionTextRules {

// The index of the first word that starts exactly at the character offset, when the offset falls
// between two words; none inside a word, inside a character spanning two words, or with one word.
std::optional<std::size_t> wordBoundary(const std::vector<TranscriptWord>&, std::int64_t graphemeOffset);

// What goes between two texts joined into one caption: nothing when either is empty, when white space
// already meets at the join, or when either side of the join is a Chinese, Japanese or Korean
// character; one space otherwise.
std::string captionJoinSeparator(std::string_view first, std::string_view second);

// Whether any scalar of the cluster lies in the Chinese, Japanese and Korean blocks.
bool isCJK(std::string_view cluster);

}

}
