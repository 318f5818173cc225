#include "mcp-server/strictjson/Compact.h"

#include <gtest/gtest.h>

namespace compactTests {

using kestrovane::mcpserver::strictjson::compacted;

TEST(Compact, RemovesWhiteSpaceBetweenTokensOnly)
{
    EXPECT_EQ(compacted(" {\n\t\"b\" : [ 1.50 , 2E3 ],\r\n \"a\": \"x y \\\" }\\\\\" } "),
        "{\"b\":[1.50,2E3],\"a\":\"x y \\\" }\\\\\"}");
    EXPECT_EQ(compacted("{}"), "{}");
}

}
