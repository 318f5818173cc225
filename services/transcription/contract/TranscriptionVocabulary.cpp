#include "services/transcription/contract/TranscriptionVocabulary.h"

#include "platform/text/GraphemeCount.h"

#include <string>

namespace kestrovane {

TranscriptionVocabulary::Issue::Issue(Kind kind)
    : Error("vocabulary." + std::string(rawValue(kind)), "The vocabulary hints were refused: " + std::string(rawValue(kind)) + ".")
    , m_kind(kind)
{
}

void TranscriptionVocabulary::validate(const std::vector<std::string>& terms)
{
    using Kind = Issue::Kind;
    if (terms.size() > maximumTermCount)
        throw Issue(Kind::tooManyTerms);
    // Counting stops at the first term that crosses the limit.
    std::size_t characters = 0;
    for (const auto& term : terms) {
        characters += graphemeCount(term);
        if (characters > maximumCharacterCount)
            throw Issue(Kind::tooManyCharacters);
    }
    std::size_t bytes = 0;
    for (const auto& term : terms)
        bytes += term.size();
    if (bytes > maximumByteCount)
        throw Issue(Kind::tooManyBytes);
    for (const auto& term : terms) {
        if (term.empty() || term.find('\0') != std::string::npos)
            throw Issue(Kind::invalidCharacters);
    }
}

}
