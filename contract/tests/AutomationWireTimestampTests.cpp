#include "contract/AutomationWireTimestamp.h"

#include <gtest/gtest.h>

namespace automationWireTimestampTests {

using namespace kestrovane;

TEST(AutomationWireTimestamp, WritesAndReadsTheOneWireForm)
{
    Iso8601::Instant instant { std::chrono::duration_cast<Iso8601::Instant::duration>(std::chrono::seconds(1738314307) + std::chrono::milliseconds(250)) };
    EXPECT_EQ(AutomationWireTimestamp::string(instant), "2025-01-31T09:05:07.250Z");
    EXPECT_EQ(AutomationWireTimestamp::string(Iso8601::Instant {}), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(AutomationWireTimestamp::date("2025-01-31T09:05:07.250Z"), instant);
    EXPECT_EQ(AutomationWireTimestamp::date("2025-01-31T10:05:07.250+01:00"), instant);
    EXPECT_EQ(AutomationWireTimestamp::date("2025-01-31T09:05:07.250"), std::nullopt);
    EXPECT_EQ(AutomationWireTimestamp::date("2025-01-31T09:05:07Z"), std::nullopt);
}

}
