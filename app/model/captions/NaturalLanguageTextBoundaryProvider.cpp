#include "app/model/captions/TextBoundaryProviding.h"

#include "platform/text/TextBreaks.h"

#include <algorithm>
#include <optional>

namespace kestrovane {

std::vector<std::int64_t> NaturalLanguageTextBoundaryProvider::boundaries(std::string_view text) const
{
    // Character offsets by byte offset: the index of a grapheme boundary is its character offset.
    std::vector<std::size_t> characterStarts = graphemeBoundaries(text);
    auto characterOffset = [&](std::size_t byteOffset) -> std::optional<std::int64_t> {
        auto found = std::lower_bound(characterStarts.begin(), characterStarts.end(), byteOffset);
        if (found == characterStarts.end() || *found != byteOffset)
            return std::nullopt;
        return static_cast<std::int64_t>(found - characterStarts.begin());
    };
    std::vector<std::int64_t> offsets;
    for (const auto& token : wordTokens(text)) {
        // A token bound inside a character is no place to cut.
        for (std::size_t bound : { token.start, token.end }) {
            if (auto offset = characterOffset(bound))
                offsets.push_back(*offset);
        }
    }
    return offsets;
}

}
