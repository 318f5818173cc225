#include "contract/AutomationWireLimits.h"
#include "platform/text/UnicodeScalars.h"

#include <gtest/gtest.h>
#include <string>

namespace automationWireLimitsTests {

using namespace kestrovane;

namespace {

bool withinPathLimit(const std::string& path)
{
    auto scalars = UnicodeScalars::count(path);
    return scalars && *scalars <= AutomationWireLimits::maximumFilePathUnicodeScalars;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t index = 0; index < times; ++index)
        text += piece;
    return text;
}

}

TEST(AutomationWireLimits, ResponseBoundIsTerminalPlusRecoveryEnvelope)
{
    EXPECT_EQ(AutomationWireLimits::maximumResponseBytes, 16842752u);
    EXPECT_EQ(AutomationWireLimits::maximumResponseBytes,
        AutomationWireLimits::maximumTerminalResponseBytes + AutomationWireLimits::maximumRecoveryEnvelopeBytes);
}

TEST(AutomationWireLimits, PathLimitCountsScalarsNotBytes)
{
    std::string atLimit = repeated("\xC3\xA9", 1024); // 2048 bytes
    EXPECT_TRUE(withinPathLimit(atLimit));
    EXPECT_FALSE(withinPathLimit(atLimit + "\xC3\xA9"));
    EXPECT_TRUE(withinPathLimit(repeated("\xF0\x9F\x98\x80", 1024)));
    EXPECT_FALSE(withinPathLimit(repeated(std::string_view("\0", 1), 1025)));
}

}
