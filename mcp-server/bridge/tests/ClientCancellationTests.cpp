#include "mcp-server/bridge/Client.h"
#include "mcp-server/bridge/tests/ParentEnd.h"

#include <gtest/gtest.h>

namespace clientCancellationTests {

using namespace kestrovane::mcpserver;
using namespace std::chrono_literals;
using test::callAsync;
using test::failureText;
using test::startBridge;

namespace {

std::string emptyAcknowledgement(const std::string& id)
{
    return R"({"id":")" + id + R"(","ok":true,"payload":{}})";
}

// Starts a call, lets the parent see it, then gives it up; returns the call's failure text.
std::string abandonedCall(test::Bridge& bridge)
{
    std::stop_source stop;
    auto call = callAsync(*bridge.client, { stop.get_token() });
    bridge.parent->readRequest();
    stop.request_stop();
    return failureText(call);
}

}

TEST(ClientCancellation, AnAbandonedCallSendsOneCancelAndAbsorbsTheAcknowledgementAndTheLateAnswer)
{
    auto bridge = startBridge();
    std::stop_source stop;
    auto call = callAsync(*bridge.client, { stop.get_token() });
    EXPECT_EQ(bridge.parent->readRequest().substr(0, 9), R"({"id":"1")");
    stop.request_stop();
    EXPECT_EQ(failureText(call), "context canceled");
    EXPECT_EQ(bridge.parent->readRequest(), R"({"id":"2","operation":"cancel","targetId":"1"})");
    EXPECT_TRUE(bridge.parent->receivedNothing());

    bridge.parent->answer(emptyAcknowledgement("2"));
    bridge.parent->answer(R"({"id":"1","ok":true,"payload":{"late":true}})");
    auto next = callAsync(*bridge.client);
    EXPECT_EQ(bridge.parent->readRequest().substr(0, 9), R"({"id":"3")");
    bridge.parent->answer(R"({"id":"3","ok":true,"payload":{}})");
    EXPECT_EQ(next.get(), "{}");
    EXPECT_EQ(bridge.client->err(), std::nullopt);
    EXPECT_TRUE(bridge.notices->lines().empty());
}

TEST(ClientCancellation, ACallWhoseOwnDeadlinePassesIsCancelledLikeAnAbandonedOne)
{
    auto bridge = startBridge();
    auto call = callAsync(*bridge.client, { {}, std::chrono::steady_clock::now() + 30ms });
    bridge.parent->readRequest();
    EXPECT_EQ(failureText(call), "context deadline exceeded");
    EXPECT_EQ(bridge.parent->readRequest(), R"({"id":"2","operation":"cancel","targetId":"1"})");
}

TEST(ClientCancellation, AnAcknowledgementWithAMemberFailsTheBridge)
{
    auto bridge = startBridge();
    EXPECT_EQ(abandonedCall(bridge), "context canceled");
    bridge.parent->readRequest();
    auto waiting = callAsync(*bridge.client);
    bridge.parent->readRequest();
    bridge.parent->answer(R"({"id":"2","ok":true,"payload":{"cancelled":true}})");
    const std::string failure = "invalid bridge cancellation acknowledgement 2: payload must be an empty object";
    EXPECT_EQ(failureText(waiting), failure);
    EXPECT_EQ(bridge.client->err()->text(), failure);
}

TEST(ClientCancellation, AnAcknowledgementThatIsNotAnObjectOrARejectionFailsTheBridge)
{
    struct Case {
        const char* name;
        std::string answer;
        std::string failure;
    };
    const std::vector<Case> cases {
        { "array payload", R"({"id":"2","ok":true,"payload":[]})",
            "invalid bridge cancellation acknowledgement 2: payload is not an object: expected a JSON object" },
        { "rejection", R"({"id":"2","ok":false,"error":{"code":"busy","message":"Not now."}})",
            "invalid bridge cancellation acknowledgement 2: cancellation rejected: busy: Not now." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto bridge = startBridge();
        abandonedCall(bridge);
        bridge.parent->readRequest();
        bridge.parent->answer(testCase.answer);
        bridge.client->done().wait_for(5s);
        ASSERT_TRUE(bridge.client->err());
        EXPECT_EQ(bridge.client->err()->text(), testCase.failure);
    }
}

TEST(ClientCancellation, ANinthUnacknowledgedCancellationIsSkippedWithANotice)
{
    auto bridge = startBridge();
    for (int index = 1; index <= 8; ++index) {
        abandonedCall(bridge);
        EXPECT_EQ(bridge.parent->readRequest(), R"({"id":")" + std::to_string(2 * index) + R"(","operation":"cancel","targetId":")"
                + std::to_string(2 * index - 1) + "\"}");
    }
    EXPECT_TRUE(bridge.notices->lines().empty());
    abandonedCall(bridge);
    EXPECT_TRUE(bridge.parent->receivedNothing());
    EXPECT_EQ(bridge.notices->lines(), std::vector<std::string> {
        "kestrovane-mcp-server: skipped the cancel frame for request 17: 8 cancellations are already unacknowledged\n" });

    // The skipped request's tombstone still absorbs its late answer.
    bridge.parent->answer(R"({"id":"17","ok":true,"payload":{}})");
    auto next = callAsync(*bridge.client);
    EXPECT_EQ(bridge.parent->readRequest().substr(0, 10), R"({"id":"19")");
    bridge.parent->answer(R"({"id":"19","ok":true,"payload":{}})");
    EXPECT_EQ(next.get(), "{}");
}

TEST(ClientCancellation, AThirtyThirdTombstoneEvictsTheEarliestWhoseLateAnswerThenFailsTheBridge)
{
    auto bridge = startBridge();
    int nextId = 1;
    for (int cancellation = 1; cancellation <= 33; ++cancellation) {
        abandonedCall(bridge);
        bridge.parent->readRequest();
        bridge.parent->answer(emptyAcknowledgement(std::to_string(nextId + 1)));
        nextId += 2;
        // The client reads answers in order: once a later call is answered, every acknowledgement before it
        // was taken in, so the awaited acknowledgements never reach their limit however slow the reader is.
        if (cancellation % 4 == 0) {
            auto call = callAsync(*bridge.client);
            bridge.parent->readRequest();
            bridge.parent->answer(R"({"id":")" + std::to_string(nextId++) + R"(","ok":true,"payload":{}})");
            EXPECT_EQ(call.get(), "{}");
        }
    }
    EXPECT_EQ(bridge.notices->waitForLines(1), std::vector<std::string> {
        "kestrovane-mcp-server: dropped canceled request tombstone 1: more than 32 cancellations are unresolved\n" });
    bridge.parent->answer(R"({"id":"3","ok":true,"payload":{}})");
    bridge.parent->answer(R"({"id":"1","ok":true,"payload":{}})");
    bridge.client->done().wait_for(5s);
    ASSERT_TRUE(bridge.client->err());
    EXPECT_EQ(bridge.client->err()->text(), R"(bridge returned an unexpected or duplicate response id "1")");
}

TEST(ClientCancellation, AnAcknowledgementNotReceivedInTimeIsDroppedWithANoticeAndALateOneFailsTheBridge)
{
    auto bridge = startBridge({ .cancelAck = 50ms });
    abandonedCall(bridge);
    bridge.parent->readRequest();
    EXPECT_EQ(bridge.notices->waitForLines(1), std::vector<std::string> {
        "kestrovane-mcp-server: bridge cancellation 2 was not acknowledged before its deadline; "
        "dropped it without closing the private stream\n" });
    EXPECT_EQ(bridge.client->err(), std::nullopt);
    bridge.parent->answer(emptyAcknowledgement("2"));
    bridge.client->done().wait_for(5s);
    ASSERT_TRUE(bridge.client->err());
    EXPECT_EQ(bridge.client->err()->text(), R"(bridge returned an unexpected or duplicate response id "2")");
    EXPECT_EQ(bridge.notices->lines().size(), 1u);
}

}
