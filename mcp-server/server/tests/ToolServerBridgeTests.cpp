#include "mcp-server/bridge/tests/ParentEnd.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/server/Bridge.h"
#include "mcp-server/server/ToolServer.h"
#include "mcp-server/server/tests/ScriptedBridge.h"

#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace toolServerBridgeTests {

using namespace kestrovane::mcpserver;
using namespace std::chrono_literals;
using protocol::CallToolResult;

namespace {

std::string codeOf(const CallToolResult& result)
{
    if (!result.structuredContent)
        return {};
    return nlohmann::json::parse(*result.structuredContent).value("code", "");
}

}

// The parent played over a socket pair: the contract, a consent round, the size and concurrency limits, and
// the parent going away while calls are in flight.
TEST(ToolServerOverTheBridgeClient, ServesCallsThroughTheRealClient)
{
    auto bridge = test::startBridge();
    auto adapter = std::make_shared<server::ClientBridge>(*bridge.client);
    auto construction = std::async(std::launch::async, [&] { return server::newWithConsentRetryPolicy({}, adapter, test::millisecondPolls); });
    const auto contractRequest = bridge.parent->readRequest();
    EXPECT_EQ(contractRequest, R"({"id":"1","operation":"contract"})");
    bridge.parent->answer(R"({"id":"1","ok":true,"payload":)" + test::contractPayload({ { "open_project" } }) + "}");
    const auto server = construction.get();
    const auto& handler = test::handlerOf(*server, "open_project");

    auto consent = std::async(std::launch::async, [&] { return handler(R"({"projectId":"p1"})", {}); });
    auto first = bridge.parent->readRequest();
    EXPECT_EQ(first, R"({"id":"2","operation":"call","tool":"open_project","arguments":{"projectId":"p1"}})");
    bridge.parent->answer(R"({"id":"2","ok":false,"error":{"code":"session_consent_required","message":"Approve in Kestrovane."}})");
    auto second = bridge.parent->readRequest();
    EXPECT_EQ(second, R"({"id":"3","operation":"call","tool":"open_project","arguments":{"projectId":"p1"}})");
    bridge.parent->answer(R"({"id":"3","ok":true,"payload":{"response":{"ok":true,"projectId":"p1"},"isError":false}})");
    EXPECT_EQ(consent.get().structuredContent, R"({"ok":true,"projectId":"p1"})");

    try {
        handler("{\"name\":\"" + std::string(262144, 'x') + "\"}", {});
        ADD_FAILURE() << "an oversized request became a result";
    } catch (const protocol::JsonRpcError& error) {
        EXPECT_EQ(error.code(), -32602);
        EXPECT_TRUE(error.text().starts_with("Kestrovane bridge request exceeds the configured limit")) << error.text();
    }
    EXPECT_TRUE(bridge.parent->receivedNothing());

    std::vector<std::future<CallToolResult>> held;
    for (int index = 0; index < 8; ++index) {
        held.push_back(std::async(std::launch::async, [&] { return handler(R"({"projectId":"p2"})", {}); }));
        bridge.parent->readRequest();
    }
    const auto ninth = handler(R"({"projectId":"p3"})", {});
    EXPECT_EQ(codeOf(ninth), "too_many_concurrent_requests");
    EXPECT_NE(ninth.structuredContent->find(R"("projectId":"p3")"), std::string::npos);
    EXPECT_TRUE(bridge.parent->receivedNothing());

    bridge.parent->close();
    for (auto& call : held) {
        ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
        const auto result = call.get();
        EXPECT_EQ(codeOf(result), "outcome_unknown");
        EXPECT_NE(result.structuredContent->find("did not return a terminal tool result: Kestrovane bridge closed"), std::string::npos)
            << *result.structuredContent;
    }
}

}
