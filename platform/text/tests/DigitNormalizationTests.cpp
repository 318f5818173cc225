#include "platform/text/DigitNormalization.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace kestrovane::digitNormalizationTests {

TEST(DigitNormalizationTests, EveryScriptsDigitsBecomeAsciiAndEverythingElseIsDropped)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string digits;
        std::optional<std::int64_t> value;
    };
    const std::u16string longRun(10000, u'7');
    const Case cases[] = {
        { "ASCII", u"1920", "1920", 1920 },
        { "Arabic-Indic", u"\u0661\u0662\u0660", "120", 120 },
        { "Devanagari", u"\u0967\u0968", "12", 12 },
        { "full-width", u"\uFF11\uFF12\uFF10", "120", 120 },
        // Mathematical bold 1, 2, 0: outside the Basic Multilingual Plane, one surrogate pair each.
        { "mathematical, surrogate pairs", u"\U0001D7CF\U0001D7D0\U0001D7CE", "120", 120 },
        { "letters and separators mixed in", u"1a 2,b.0-", "120", 120 },
        { "controls and a right-to-left mark", u"\u200F1\u00072\t0\u202E", "120", 120 },
        { "an unpaired surrogate is dropped", std::u16string(u"1") + char16_t(0xD835) + u"2", "12", 12 },
        { "numbers that are not one digit", u"\u216B\u00BD\u2469", "", std::nullopt },
        { "empty", u"", "", std::nullopt },
        { "letters only", u"abc", "", std::nullopt },
        { "zero", u"0", "0", std::nullopt },
        { "zeros", u"000", "000", std::nullopt },
        { "leading zeros", u"0042", "0042", 42 },
        { "the largest 64-bit integer", u"9223372036854775807", "9223372036854775807", std::numeric_limits<std::int64_t>::max() },
        { "one past the 64-bit range", u"9223372036854775808", "9223372036854775808", std::nullopt },
        { "twenty-five digits", u"1234567890123456789012345", "1234567890123456789012345", std::nullopt },
        { "a very long run", longRun, std::string(10000, '7'), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string digits = normalizedDigits(testCase.text);
        EXPECT_EQ(digits, testCase.digits);
        EXPECT_EQ(parsePositiveInteger(digits), testCase.value);
    }
}

TEST(DigitNormalizationTests, OnlyPlainAsciiDigitsParse)
{
    EXPECT_EQ(parsePositiveInteger("12a"), std::nullopt);
    EXPECT_EQ(parsePositiveInteger("-12"), std::nullopt);
    EXPECT_EQ(parsePositiveInteger("+12"), std::nullopt);
    EXPECT_EQ(parsePositiveInteger(" 12"), std::nullopt);
    EXPECT_EQ(parsePositiveInteger("1"), 1);
}

}
