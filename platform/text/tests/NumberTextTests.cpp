#include "platform/text/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace numberTextTests {

using namespace kestrovane;

TEST(NumberTextTests, ShortestDigitsInPlainDecimalWithAnExponentOnlyFarFromOne)
{
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { "zero", 0.0, "0.0" },
        { "negative zero", -0.0, "-0.0" },
        { "whole", 3.0, "3.0" },
        { "whole, four digits", 4096.0, "4096.0" },
        { "negative whole", -255.0, "-255.0" },
        { "fraction", 12.5, "12.5" },
        { "tenth, shortest digits", 0.1, "0.1" },
        { "sum that is not a tenth", 0.1 + 0.2, "0.30000000000000004" },
        { "quarter", 0.25, "0.25" },
        { "just below 1e16", 9999999999999998.0, "9999999999999998.0" },
        { "1e16", 1e16, "1e+16" },
        { "far above", 1e20, "1e+20" },
        { "the largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308" },
        { "1e-4 stays plain", 1e-4, "0.0001" },
        { "just below 1e-4", 1e-5, "1e-05" },
        { "small with digits", -2.5e-7, "-2.5e-07" },
        { "infinity", INFINITY, "inf" },
        { "negative infinity", -INFINITY, "-inf" },
        { "not a number", NAN, "nan" },
    };
    // A locale with a decimal comma, where one is installed, must not change the text.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(NumberText::shortest(entry.value), entry.expected);
    }
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberTextTests, WholeNumbersRoundHalfAwayFromZeroAndKeepAllTheirDigits)
{
    struct Case {
        const char* name;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { "zero", 0.0, "0" },
        { "negative zero", -0.0, "0" },
        { "rounds down to negative zero", -0.4, "0" },
        { "whole", 42.0, "42" },
        { "tie up", 2.5, "3" },
        { "negative tie", -2.5, "-3" },
        { "below a tie", 12.49, "12" },
        { "beyond 64 bits", 1e20, "100000000000000000000" },
        { "negative beyond 64 bits", -3e19, "-30000000000000000000" },
        { "infinity", INFINITY, "inf" },
        { "not a number", NAN, "nan" },
    };
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(NumberText::whole(entry.value), entry.expected);
    }
    std::setlocale(LC_NUMERIC, "C");
}

}

namespace numberTextTests {

TEST(NumberTextTests, GroupedIntegersByThousandsWithCommas)
{
    struct Case {
        const char* name;
        std::int64_t value;
        const char* expected;
    };
    const Case cases[] = {
        { "zero", 0, "0" },
        { "three digits", 999, "999" },
        { "four digits", 1920, "1,920" },
        { "seven digits", 1234567, "1,234,567" },
        { "negative", -12345678, "-12,345,678" },
        { "the largest", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807" },
        { "the smallest", std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(NumberText::groupedInteger(testCase.value), testCase.expected);
    }
}

}
