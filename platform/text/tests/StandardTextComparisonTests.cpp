#include "platform/text/StandardTextComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace standardTextComparisonTests {

using namespace kestrovane;

TEST(StandardTextComparisonTests, SortsNumbersInNamesByValueAndLettersAlphabetically)
{
    std::vector<std::string> names { "USB Mic 10", "usb mic 9", "Array Microphone", "USB Mic 2", "Élan", "Zoom" };
    StandardTextComparison comparison;
    std::sort(names.begin(), names.end(), std::cref(comparison));
    EXPECT_EQ(names, (std::vector<std::string> { "Array Microphone", "Élan", "USB Mic 2", "usb mic 9", "USB Mic 10", "Zoom" }));
}

TEST(StandardTextComparisonTests, OnlyTheSameTextIsEqual)
{
    StandardTextComparison comparison;
    EXPECT_EQ(comparison.compare("Mic", "Mic"), 0);
    EXPECT_NE(comparison.compare("Mic", "mic"), 0);
    EXPECT_LT(comparison.compare("Mic 02", "Mic 3"), 0);
    EXPECT_GT(comparison.compare("b", "a"), 0);
}

}
