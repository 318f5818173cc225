#include "platform/ipc/UnixSocketAddress.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace kestrovane::unixSocketAddressTests {
namespace {

TEST(UnixSocketAddress, HoldsPathsUpToTheSharedLimit)
{
    const std::string longest = "/" + std::string(UnixSocketAddress::maximumPathLength - 1, 'a');
    const auto address = UnixSocketAddress::make(longest);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->sun_family, AF_UNIX);
    EXPECT_EQ(std::string(address->sun_path), longest);
    EXPECT_EQ(address->sun_path[longest.size()], '\0');

    EXPECT_FALSE(UnixSocketAddress::make(longest + "a"));
    EXPECT_FALSE(UnixSocketAddress::make(""));
    EXPECT_FALSE(UnixSocketAddress::make(std::string("/tmp/a\0b", 8)));
}

}
}
