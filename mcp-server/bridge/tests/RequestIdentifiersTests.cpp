#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/RequestIdentifiers.h"

#include <gtest/gtest.h>
#include <limits>

namespace requestIdentifiersTests {

using namespace kestrovane::mcpserver;

TEST(RequestIdentifiers, CountUpFromOne)
{
    bridge::RequestIdentifiers identifiers;
    EXPECT_EQ(identifiers.next(), "1");
    EXPECT_EQ(identifiers.next(), "2");
}

TEST(RequestIdentifiers, StayExhaustedAfterTheLargest64BitValue)
{
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    bridge::RequestIdentifiers identifiers(largest - 1);
    EXPECT_EQ(identifiers.next(), "18446744073709551615");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            identifiers.next();
            ADD_FAILURE() << "an identifier was issued after the largest";
        } catch (const common::ServerError& error) {
            EXPECT_TRUE(error.is(bridge::requestIdsExhausted));
            EXPECT_EQ(error.text(), "Kestrovane bridge request id space exhausted");
        }
    }
}

}
