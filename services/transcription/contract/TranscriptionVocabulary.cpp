#include "services/transcription/contract/TranscriptionVocabulary.h"

#include "platform/text/GraphemeCount.h"
#include "platform/text/Localizer.h"

#include <string>

namespace kestrovane {

std::string_view TranscriptionVocabulary::Issue::englishMessage(Kind kind)
{
    switch (kind) {
    case Kind::tooManyCharacters:
        return "Vocabulary hints: 1,000 characters max.";
    case Kind::tooManyTerms:
        return "Vocabulary hints: 256 terms max.";
    case Kind::tooManyBytes:
        return "Vocabulary hints are too long.";
    case Kind::invalidCharacters:
        return "Vocabulary hints contain an unsupported character.";
    }
    return "Vocabulary hints contain an unsupported character.";
}

TranscriptionVocabulary::Issue::Issue(Kind kind)
    : Error("vocabulary." + std::string(rawValue(kind)), Localizer::shared().localizedString(englishMessage(kind)))
    , m_kind(kind)
{
}

std::string TranscriptionVocabulary::Issue::displayMessage() const
{
    return Localizer::shared().localizedString(englishMessage(m_kind));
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
