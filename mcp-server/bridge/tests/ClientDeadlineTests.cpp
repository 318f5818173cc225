#include "mcp-server/bridge/Client.h"
#include "mcp-server/bridge/tests/ParentEnd.h"

#include <gtest/gtest.h>
#include <thread>

namespace clientDeadlineTests {

using namespace kestrovane::mcpserver;
using namespace std::chrono_literals;
using test::callAsync;
using test::failureText;
using test::startBridge;

TEST(ClientDeadline, AStalledParentFailsTheBridgeWithTheDeadlineThatPassedFirst)
{
    struct Case {
        const char* name;
        bridge::ClientTimeouts timeouts;
        // Sent before the call starts, and read by the client before it does: an answer already under way
        // when the response deadline passes, however late the threads of a loaded machine run.
        std::string sentBeforeTheCall;
        std::string sentAfterTheRequest;
        std::string failure;
    };
    const std::vector<Case> cases {
        { "no answer begins", { .responseFrame = 10s, .responseWait = 100ms }, "", "",
            "bridge response 1 did not start before its deadline: read private bridge: i/o timeout" },
        { "an answer begins and stops before the response deadline", { .responseFrame = 10s, .responseWait = 100ms },
            test::frameHeader(9).substr(0, 2), "",
            "bridge response 1 did not complete before its absolute deadline: read private bridge: i/o timeout" },
        { "an answer begins and stops before the frame deadline", { .responseFrame = 50ms, .responseWait = 10s }, "",
            test::frameHeader(9) + "{\"id\"", "private bridge response frame did not complete before its deadline: read private bridge: i/o timeout" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto bridge = startBridge(testCase.timeouts);
        if (!testCase.sentBeforeTheCall.empty()) {
            bridge.parent->sendRaw(testCase.sentBeforeTheCall);
            ASSERT_TRUE(bridge.parent->clientReadEverything());
        }
        auto call = callAsync(*bridge.client);
        bridge.parent->readRequest();
        if (!testCase.sentAfterTheRequest.empty())
            bridge.parent->sendRaw(testCase.sentAfterTheRequest);
        EXPECT_EQ(failureText(call), testCase.failure);
        EXPECT_TRUE(bridge.parent->seesEndOfStream());
    }
}

TEST(ClientDeadline, AnIdleClientHasNoReadDeadlineAndWaits)
{
    auto bridge = startBridge({ .responseFrame = 10ms, .responseWait = 10ms });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(bridge.client->err(), std::nullopt);
    EXPECT_EQ(bridge.client->done().wait_for(0s), std::future_status::timeout);
}

TEST(ClientDeadline, AResponseWaitOfZeroOrLessMeansTheStandardWait)
{
    for (auto responseWait : { bridge::ClientTimeouts::Duration::zero(), bridge::ClientTimeouts::Duration(-1s) }) {
        auto bridge = startBridge({ .responseWait = responseWait });
        auto call = callAsync(*bridge.client);
        bridge.parent->readRequest();
        std::this_thread::sleep_for(50ms);
        bridge.parent->answer(R"({"id":"1","ok":true,"payload":{}})");
        EXPECT_EQ(call.get(), "{}");
    }
}

}
