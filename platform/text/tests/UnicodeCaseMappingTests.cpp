#include "platform/text/UnicodeCaseMapping.h"

#include <gtest/gtest.h>
#include <vector>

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
