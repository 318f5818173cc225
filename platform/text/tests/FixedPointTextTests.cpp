#include "platform/text/FixedPointText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace fixedPointTextTests {

using namespace kestrovane;

TEST(FixedPointTextTests, WritesLikePrintfInTheCLocaleWhateverTheProcessLocale)
{
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        { 1.23456, 3, "1.235" },
        { 0, 3, "0.000" },
        { -0.5, 2, "-0.50" },
        { 1234567.891, 2, "1234567.89" },
        { NAN, 3, "nan" },
        { INFINITY, 3, "inf" },
        { -INFINITY, 2, "-inf" },
    };
    // A locale with a decimal comma, where one is installed, must not change the text.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.expected);
        EXPECT_EQ(fixedPointText(entry.value, entry.digits), entry.expected);
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(FixedPointTextTests, TrimmedTextDropsTrailingFractionZerosThenALonePoint)
{
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        { 2, 2, "2" },
        { 0.5, 2, "0.5" },
        { 2.0 / 3.0, 2, "0.67" },
        { 1.25, 2, "1.25" },
        { 10, 2, "10" },
        { 100, 0, "100" },
        { 1.999, 2, "2" },
        { -0.001, 2, "0" },
        { -0.0, 0, "0" },
        { -2.5, 1, "-2.5" },
        { NAN, 2, "nan" },
    };
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.expected);
        EXPECT_EQ(trimmedFixedPointText(entry.value, entry.digits), entry.expected);
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(FixedPointTextTests, MillisecondsTextGivesSecondsAsMillisecondsWithTwoFractionDigits)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        { 0.0123456, "12.35" },
        { 0, "0.00" },
        { 2, "2000.00" },
        { -0.00025, "-0.25" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.expected);
        EXPECT_EQ(millisecondsText(entry.seconds), entry.expected);
    }
}

}
