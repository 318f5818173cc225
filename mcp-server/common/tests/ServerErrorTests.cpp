#include "mcp-server/common/ServerError.h"

#include <gtest/gtest.h>

namespace serverErrorTests {

using namespace kestrovane::mcpserver::common;

namespace {

constexpr ErrorIdentity firstFixed { "first fixed failure" };
constexpr ErrorIdentity otherFixed { "first fixed failure" };

}

TEST(ServerError, AFixedValueIsRecognisedByIdentityNotByText)
{
    ServerError error(firstFixed);
    EXPECT_EQ(error.text(), "first fixed failure");
    EXPECT_TRUE(error.is(firstFixed));
    EXPECT_FALSE(error.is(otherFixed));
    EXPECT_FALSE(ServerError(std::string("first fixed failure")).is(firstFixed));
}

TEST(ServerError, WrappingKeepsTheIdentityThroughEveryLayer)
{
    auto inner = ServerError::wrapping("", ServerError(firstFixed), ": 300000 > 262144");
    auto outer = ServerError::wrapping("read: ", inner);
    EXPECT_EQ(inner.text(), "first fixed failure: 300000 > 262144");
    EXPECT_EQ(outer.text(), "read: first fixed failure: 300000 > 262144");
    EXPECT_TRUE(outer.is(firstFixed));
    EXPECT_FALSE(outer.is(timedOut));
}

TEST(ServerError, AJoinedErrorReadsAsBothAndIsEither)
{
    auto both = ServerError::joined(ServerError(firstFixed), ServerError::wrapping("poll: ", ServerError(timedOut)));
    EXPECT_EQ(both.text(), "first fixed failure\npoll: i/o timeout");
    EXPECT_TRUE(both.is(firstFixed));
    EXPECT_TRUE(both.is(timedOut));
    EXPECT_FALSE(both.is(shortWrite));
}

TEST(ServerError, IsCaughtAsTheProjectsErrorWithItsTextAsMessage)
{
    try {
        throw ServerError(shortWrite);
    } catch (const kestrovane::Error& error) {
        EXPECT_EQ(error.message(), "short write");
    }
}

TEST(ServerError, ASystemErrorNamesTheOperationAndTheReason)
{
    EXPECT_EQ(systemError("send", EPIPE).text(), "send: Broken pipe");
}

}
