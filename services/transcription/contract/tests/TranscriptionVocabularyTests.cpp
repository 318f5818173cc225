#include "services/transcription/contract/TranscriptionVocabulary.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::transcriptionVocabularyTests {
namespace {

using Kind = TranscriptionVocabulary::Issue::Kind;

std::optional<Kind> issueOf(const std::vector<std::string>& terms)
{
    try {
        TranscriptionVocabulary::validate(terms);
    } catch (const TranscriptionVocabulary::Issue& issue) {
        return issue.kind();
    }
    return std::nullopt;
}

std::vector<std::string> repeated(const std::string& term, std::size_t count)
{
    return std::vector<std::string>(count, term);
}

std::string concatenated(const std::string& piece, std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += piece;
    return text;
}

TEST(TranscriptionVocabularyTest, LimitsAndTheirOrder)
{
    // A family emoji: seven scalars, 25 bytes, one user-perceived character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
    // U+1F44B followed by a skin tone modifier: one character of eight bytes.
    const std::string wave = "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD";
    const std::string fourByteLetter = "\xF0\x9D\x90\x80";
    struct Case {
        const char* name;
        std::vector<std::string> terms;
        std::optional<Kind> issue;
    };
    std::vector<Case> cases = {
        { "empty list", {}, std::nullopt },
        { "256 terms", repeated("a", 256), std::nullopt },
        { "257 terms", repeated("a", 257), Kind::tooManyTerms },
        { "257 terms that are also too long", repeated(std::string(100, 'a'), 257), Kind::tooManyTerms },
        { "1,000 characters", repeated(std::string(10, 'a'), 100), std::nullopt },
        { "1,001 characters", { std::string(1001, 'a') }, Kind::tooManyCharacters },
        { "1,000 four-byte characters", { concatenated(fourByteLetter, 1000) }, std::nullopt },
        { "1,000 eight-byte characters", { concatenated(wave, 1000) }, Kind::tooManyBytes },
        { "an emoji sequence is one character", { concatenated(family, 160) }, std::nullopt },
        { "an empty term", { "Kestrovane", "" }, Kind::invalidCharacters },
        { "a NUL inside a term", { std::string("a\0b", 3) }, Kind::invalidCharacters },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(issueOf(testCase.terms), testCase.issue);
    }
}

}
}

namespace kestrovane::transcriptionVocabularyTests {
namespace {

TEST(TranscriptionVocabularyTest, EachIssueHasItsMessage)
{
    using Issue = TranscriptionVocabulary::Issue;
    EXPECT_EQ(Issue(Kind::tooManyTerms).displayMessage(), "Vocabulary hints: 256 terms max.");
    EXPECT_EQ(Issue(Kind::tooManyCharacters).displayMessage(), "Vocabulary hints: 1,000 characters max.");
    EXPECT_EQ(Issue(Kind::tooManyBytes).displayMessage(), "Vocabulary hints are too long.");
    EXPECT_EQ(Issue(Kind::invalidCharacters).displayMessage(), "Vocabulary hints contain an unsupported character.");
    EXPECT_EQ(Issue(Kind::tooManyTerms).message(), "Vocabulary hints: 256 terms max.");
}

}
}
