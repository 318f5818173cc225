#include "platform/text/SkeletonDateText.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace kestrovane::skeletonDateTextTests {
namespace {

TEST(SkeletonDateText, WritesTheFieldsInTheLocalesOrderAndClock)
{
    // 2024-03-05 14:07:00 UTC.
    const double instant = 1709647620;
    struct Case {
        std::string name;
        std::string locale;
        std::string timeZone;
        std::vector<std::string> contains;
        std::vector<std::string> lacks;
    };
    const std::vector<Case> cases = {
        { "a 12-hour clock with its day period", "en_US", "UTC", { "Mar", "5", "2024", "2:07", "PM" }, { "14" } },
        { "a 24-hour clock", "de_DE", "UTC", { "2024", "14:07" }, { "PM" } },
        { "a POSIX name with its encoding", "de_DE.UTF-8", "Europe/Berlin", { "15:07" }, {} },
        { "another zone", "en_GB", "Asia/Tokyo", { "23:07", "5 Mar 2024" }, {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto text = SkeletonDateText::format(instant, "yMMMdjmm", test.locale, test.timeZone);
        for (const auto& part : test.contains)
            EXPECT_NE(text.find(part), std::string::npos) << text << " lacks " << part;
        for (const auto& part : test.lacks)
            EXPECT_EQ(text.find(part), std::string::npos) << text << " has " << part;
    }
}

TEST(SkeletonDateText, AnInstantThatIsNoNumberWritesNothing)
{
    EXPECT_EQ(SkeletonDateText::format(std::nan(""), "yMMMdjmm", "en_US", "UTC"), "");
    EXPECT_FALSE(SkeletonDateText::format(0, "yMMMdjmm").empty());
}

}
}
