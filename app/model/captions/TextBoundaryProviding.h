#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrovane {

// Where words begin and end in a text, as offsets in user-perceived characters (0 before the first,
// the character count after the last), in the order found; duplicates allowed.
class TextBoundaryProviding {
public:
    virtual ~TextBoundaryProviding() = default;
    virtual std::vector<std::int64_t> boundaries(std::string_view text) const = 0;
};

// The platform's word segmentation: the starts and ends of word tokens that fall between characters.
class NaturalLanguageTextBoundaryProvider final : public TextBoundaryProviding {
public:
    std::vector<std::int64_t> boundaries(std::string_view text) const override;
};

}
