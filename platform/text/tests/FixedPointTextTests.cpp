#include "platform/text/FixedPointText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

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
