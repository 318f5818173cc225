#include "mcp-server/server/TopLevelObject.h"

#include <gtest/gtest.h>

namespace topLevelObjectTests {

using namespace kestrovane::mcpserver;
using namespace kestrovane::mcpserver::server;

TEST(TopLevelObject, RewritesKeepingOrderAndSpellingsReplacingInPlaceAndAppendingInOrder)
{
    struct Case {
        const char* name;
        std::string json;
        std::set<std::string> drop;
        std::map<std::string, std::string> overrides;
        std::string rewritten;
    };
    const std::vector<Case> cases {
        { "dropped member, the rest as written", R"( { "z" : 1.50e+2 , "imageBase64" : "AA==", "a" : [ 1 , "\u00e9 x" ] } )",
            { "imageBase64" }, {}, R"({"z":1.50e+2,"a":[1,"\u00e9 x"]})" },
        { "overrides in place and the others appended by name", R"({"error":"old","n":12345678901234567890,"ok":true})", {},
            { { "ok", "false" }, { "error", "\"new\"" }, { "code", "\"c\"" }, { "details", "\"d\"" } },
            R"({"error":"new","n":12345678901234567890,"ok":false,"code":"c","details":"d"})" },
        { "escaped name matched by its decoded form", R"({"\u006fk":true})", {}, { { "ok", "false" } }, R"({"ok":false})" },
        { "empty object", "{}", { "x" }, { { "b", "2" }, { "a", "1" } }, R"({"a":1,"b":2})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(rewriteTopLevelObject(testCase.json, testCase.drop, testCase.overrides), testCase.rewritten);
    }
}

TEST(TopLevelObject, RefusesWhatIsNoObject)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "[1]", "structured response is not a JSON object" },
        { "\"text\"", "structured response is not a JSON object" },
        { "{1:2}", "structured response has a non-string member name" },
        { "{\"a\":1", "unexpected EOF" },
    };
    for (const auto& [json, failure] : cases) {
        SCOPED_TRACE(json);
        try {
            rewriteTopLevelObject(json, {});
            ADD_FAILURE() << "rewritten";
        } catch (const common::ServerError& error) {
            EXPECT_EQ(error.text().substr(0, failure.size()), failure);
        }
    }
    EXPECT_TRUE(topLevelStrings("[\"a\"]").empty());
    EXPECT_EQ(topLevelStrings(R"({"a":"x","b":2,"c":{"d":"y"}})"), (std::map<std::string, std::string> { { "a", "x" } }));
}

}
