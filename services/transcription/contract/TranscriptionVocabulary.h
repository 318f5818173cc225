#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The vocabulary hints of a transcription request: terms that the recognition is told to expect.
namespace TranscriptionVocabulary {

inline constexpr std::size_t maximumTermCount = 256;
inline constexpr std::size_t maximumCharacterCount = 1000;
inline constexpr std::size_t maximumByteCount = 4096;

// Why a list of terms is refused.
class Issue : public Error {
public:
    enum class Kind { tooManyCharacters, tooManyTerms, tooManyBytes, invalidCharacters };

    explicit Issue(Kind);

    Kind kind() const { return m_kind; }
    // The reason as the user reads it, through the localizer; the English text is the key.
    std::string displayMessage() const;
    static std::string_view englishMessage(Kind);

private:
    Kind m_kind;
};

// Throws the first Issue found, checking in this order: the number of terms, the user-perceived
// characters over all terms, the UTF-8 bytes over all terms, then empty terms and U+0000. An empty
// list passes; terms are neither trimmed nor deduplicated.
void validate(const std::vector<std::string>& terms);

}

template<>
struct EnumRawValues<TranscriptionVocabulary::Issue::Kind> {
    using Kind = TranscriptionVocabulary::Issue::Kind;
    static constexpr std::string_view typeName = "TranscriptionVocabulary.Issue";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::tooManyCharacters, "tooManyCharacters" },
        { Kind::tooManyTerms, "tooManyTerms" },
        { Kind::tooManyBytes, "tooManyBytes" },
        { Kind::invalidCharacters, "invalidCharacters" },
    };
};

}
