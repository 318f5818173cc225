#include "platform/text/UnicodeCaseMapping.h"

#include <gtest/gtest.h>
#include <vector>

namespace unicodeCaseMappingTests {

using namespace kestrovane;

TEST(UnicodeCaseMapping, UppercasesWithFullLocaleIndependentMapping)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "a", "A" },
        { "1", "1" },
        { "\xC3\x9F", "SS" },                 // sharp s grows into two letters
        { "i", "I" },                         // no Turkish dotted capital: the root locale holds
        { "\xC3\xA9", "\xC3\x89" },           // é
        { "\xE2\x86\x90", "\xE2\x86\x90" },   // an arrow has no case
        { "", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(uppercasedLocaleIndependent(testCase.input), testCase.expected);
    }
}

TEST(UnicodeCaseMapping, LowercasesWithThePOSIXEnglishLocale)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "/Movies/Demo.KVPROJ", "/movies/demo.kvproj" },
        { "I", "i" },                            // no Turkish dotless i
        { "\xC4\xB0", "i\xCC\x87" },             // capital I with dot keeps the dot as a combining mark
        { "\xC3\x89", "\xC3\xA9" },              // É
        { "\xCE\xA3", "\xCF\x83" },              // a lone capital sigma is not final
        { "\xE2\x86\x90", "\xE2\x86\x90" },      // an arrow has no case
        { "", "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.input);
        EXPECT_EQ(lowercasedEnglishPOSIX(testCase.input), testCase.expected);
    }
}

}
