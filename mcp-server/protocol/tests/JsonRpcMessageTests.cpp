#include "mcp-server/protocol/JsonRpcMessage.h"

#include "mcp-server/common/ServerError.h"

#include <gtest/gtest.h>

namespace jsonRpcMessageTests {

using namespace kestrovane::mcpserver::protocol;

TEST(JsonRpcMessage, DecodesEachKindAndKeepsRawFragments)
{
    struct Case {
        std::string name;
        std::string line;
        JsonRpcMessage expected;
    };
    const std::vector<Case> cases {
        { "integer id", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", JsonRpcRequest { { 7 }, "ping", std::nullopt } },
        { "string id", R"({"method":"ping","id":"7","jsonrpc":"2.0"})",
            JsonRpcRequest { { std::string("7") }, "ping", std::nullopt } },
        { "raw params", R"({"jsonrpc":"2.0","id":-1,"method":"tools/call","params":{ "z":123456789012345678901234567890, "a":1.50E0 }})",
            JsonRpcRequest { { -1 }, "tools/call", R"({"z":123456789012345678901234567890,"a":1.50E0})" } },
        { "notification with unknown member", R"({"jsonrpc":"2.0","method":"notifications/initialized","extra":[1]})",
            JsonRpcNotification { "notifications/initialized", std::nullopt } },
        { "response", R"({"jsonrpc":"2.0","id":"a\"b","result":{"b": 2,"a":1}})",
            JsonRpcResponse { { std::string("a\"b") }, R"({"b":2,"a":1})" } },
        { "error with null id", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32000,"message":"no","data":{}}})",
            JsonRpcErrorResponse { std::nullopt, -32000, "no" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(decodeMessage(testCase.line), testCase.expected);
    }
}

TEST(JsonRpcMessage, RefusesTextsThatAreNoMessage)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "not an object", "[1]" },
        { "no version", R"({"id":5,"method":"ping"})" },
        { "wrong version", R"({"jsonrpc":"1.0","id":5,"method":"ping"})" },
        { "null request id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})" },
        { "fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})" },
        { "object id", R"({"jsonrpc":"2.0","id":{},"method":"ping"})" },
        { "method not a string", R"({"jsonrpc":"2.0","id":1,"method":3})" },
        { "params a string", R"({"jsonrpc":"2.0","id":1,"method":"ping","params":"x"})" },
        { "request with result", R"({"jsonrpc":"2.0","id":1,"method":"ping","result":{}})" },
        { "result and error", R"({"jsonrpc":"2.0","id":1,"result":{},"error":{"code":1,"message":""}})" },
        { "neither method nor result", R"({"jsonrpc":"2.0","id":1})" },
        { "error without code", R"({"jsonrpc":"2.0","id":1,"error":{"message":""}})" },
        { "truncated", R"({"jsonrpc":"2.0","id":1,"method":"ping")" },
    };
    for (const auto& [name, line] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(decodeMessage(line), kestrovane::mcpserver::common::ServerError);
    }
}

TEST(JsonRpcMessage, EncodesCompactLinesWithVersionAndIdFirst)
{
    struct Case {
        std::string name;
        JsonRpcMessage message;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "response keeps integer id", JsonRpcResponse { { 7 }, R"({"z":1,"a":2})" },
            R"({"jsonrpc":"2.0","id":7,"result":{"z":1,"a":2}})" },
        { "response keeps string id", JsonRpcResponse { { std::string("7") }, "{}" },
            R"({"jsonrpc":"2.0","id":"7","result":{}})" },
        { "error with null id", JsonRpcErrorResponse { std::nullopt, -32700, "Parse error" },
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})" },
        { "error text escaped", JsonRpcErrorResponse { RequestId { std::string("x") }, -32602, "line\nfeed \"q\"" },
            R"({"jsonrpc":"2.0","id":"x","error":{"code":-32602,"message":"line\nfeed \"q\""}})" },
        { "notification", JsonRpcNotification { "notifications/message", R"({"a":1})" },
            R"({"jsonrpc":"2.0","method":"notifications/message","params":{"a":1}})" },
        { "request without params", JsonRpcRequest { { 1 }, "ping", std::nullopt },
            R"({"jsonrpc":"2.0","id":1,"method":"ping"})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string line = encodeMessage(testCase.message);
        EXPECT_EQ(line, testCase.expected);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(decodeMessage(line), testCase.message);
    }
}

}
