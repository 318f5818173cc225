#include "services/transcription/contract/TranscriptLimits.h"

#include <gtest/gtest.h>
#include <string>

namespace kestrovane::transcriptLimitsTests {
namespace {

TEST(TranscriptLimitsTest, IdentifierRule)
{
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    std::vector<Case> cases = {
        { "language code", "en", true },
        { "model name with dots and dashes", "whisper-large-v3-turbo", true },
        { "empty", "", false },
        { "256 letters", std::string(256, 'a'), true },
        { "257 letters", std::string(257, 'a'), false },
        { "leading slash", "/en", false },
        { "leading tilde", "~en", false },
        { "slash later is fine", "a/b", true },
        { "colon", "en:US", false },
        { "backslash", "en\\US", false },
        { "tab", "en\tUS", false },
        { "zero-width joiner (format)", "en\xE2\x80\x8DUS", false },
        { "non-ASCII letters", "\xE6\x97\xA5\xE6\x9C\xAC", true },
        { "ill-formed UTF-8", "en\xC3", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(TranscriptLimits::validIdentifier(testCase.text), testCase.valid);
    }
}

}
}
