#include "platform/text/TextTrimming.h"

#include <gtest/gtest.h>

namespace textTrimmingTests {

using namespace kestrovane;

TEST(TextTrimming, RemovesUnicodeWhitespaceAndLineBreaksAtBothEnds)
{
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    const Case cases[] = {
        { " Intro ", "Intro" },
        { "\t\n\r Demo Take \n", "Demo Take" },
        { "\xC2\xA0\xE2\x80\x83wide\xE2\x80\xA8", "wide" },
        { "\xC2\x85next\xC2\x85", "next" },
        { "   ", "" },
        { "", "" },
        { "a  b", "a  b" },
        { " \xFF ", "\xFF" },
        { "\xE2\x80\x8B" "zero width", "\xE2\x80\x8B" "zero width" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(trimmedWhitespaceAndNewlines(testCase.text), testCase.trimmed);
    }
}

}
