#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovanePrivateRPC.h"
#include "mcp-tool/kit/tests/KitTestFailure.h"

#include <gtest/gtest.h>
#include <variant>

namespace kestrovane::mcp::kestrovanePrivateRPCTests {
namespace {

using namespace KestrovanePrivateRPC;
using Object = AutomationJSONValue::Object;

std::string idMessage(const std::string& key)
{
    return key + " must be a bounded ASCII identifier";
}

TEST(KestrovanePrivateRPC, ParsesEachOperationIntoItsRequest)
{
    struct Case {
        const char* name;
        std::string payload;
        Request expected;
    };
    const std::vector<Case> cases {
        { "contract", R"({"id":"1","operation":"contract"})", ContractRequest { "1" } },
        { "call with arguments", R"({"id":"2","operation":"call","tool":"status","arguments":{"verbose":true,"n":[1,"x"]}})",
            CallRequest { "2", "status", Object { { "verbose", true }, { "n", AutomationJSONValue::Array { 1, "x" } } } } },
        { "call without arguments", R"({"arguments":{},"tool":"no_such_tool","operation":"call","id":"3"})",
            CallRequest { "3", "no_such_tool", {} } },
        { "cancel", R"({"id":"4","operation":"cancel","targetId":"2"})", CancelRequest { "4", "2" } },
        { "identifier of every printable character", R"({"id":"!~azAZ09{}\"\\","operation":"contract"})", ContractRequest { "!~azAZ09{}\"\\" } },
        { "identifier of 128 bytes", R"({"id":")" + std::string(128, 'x') + R"(","operation":"contract"})",
            ContractRequest { std::string(128, 'x') } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto parsed = parseRequest(testCase.payload);
        EXPECT_EQ(parsed, testCase.expected);
        EXPECT_EQ(requestID(parsed), requestID(testCase.expected));
    }
}

TEST(KestrovanePrivateRPC, RefusesRequestsWithTheFirstFailingCheck)
{
    struct Case {
        const char* name;
        std::string payload;
        ProtocolError expected;
    };
    const auto envelope = ProtocolError::invalidEnvelope;
    const std::vector<Case> cases {
        { "not JSON", "{\"id\":", ProtocolError::malformedJSON() },
        { "not UTF-8", "\"\xff\"", ProtocolError::malformedJSON() },
        { "nested beyond the parser's depth", std::string(10000, '[') + std::string(10000, ']'), ProtocolError::malformedJSON() },
        { "an array", R"([{"id":"1","operation":"contract"}])", envelope("request must be a JSON object") },
        { "a string", R"("contract")", envelope("request must be a JSON object") },
        { "id missing", R"({"operation":"contract"})", envelope(idMessage("id")) },
        { "id and operation both bad", R"({"id":7,"operation":""})", envelope(idMessage("id")) },
        { "id a number", R"({"id":1,"operation":"contract"})", envelope(idMessage("id")) },
        { "id empty", R"({"id":"","operation":"contract"})", envelope(idMessage("id")) },
        { "id of 129 bytes", R"({"id":")" + std::string(129, 'x') + R"(","operation":"contract"})", envelope(idMessage("id")) },
        { "id with a space", R"({"id":"a b","operation":"contract"})", envelope(idMessage("id")) },
        { "id with a control character", R"({"id":"a\u0007","operation":"contract"})", envelope(idMessage("id")) },
        { "id with DEL", R"({"id":"a\u007f","operation":"contract"})", envelope(idMessage("id")) },
        { "id beyond ASCII", R"({"id":"caf\u00e9","operation":"contract"})", envelope(idMessage("id")) },
        { "id null", R"({"id":null,"operation":"contract"})", envelope(idMessage("id")) },
        { "operation missing", R"({"id":"1"})", envelope(idMessage("operation")) },
        { "operation an object", R"({"id":"1","operation":{}})", envelope(idMessage("operation")) },
        { "operation in other letter case", R"({"id":"1","operation":"Call","tool":"status","arguments":{}})",
            envelope("unknown operation: Call") },
        { "operation unknown before the key set", R"({"id":"1","operation":"ping","extra":1})", envelope("unknown operation: ping") },
        { "contract with a tool", R"({"id":"7","operation":"contract","tool":"x"})", envelope("request fields do not match the operation") },
        { "call with a bad tool and an extra key", R"({"id":"1","operation":"call","tool":"","arguments":{},"extra":true})",
            envelope("request fields do not match the operation") },
        { "call without arguments", R"({"id":"1","operation":"call","tool":"status"})", envelope("request fields do not match the operation") },
        { "cancel with a tool instead of a target", R"({"id":"1","operation":"cancel","tool":"status"})",
            envelope("request fields do not match the operation") },
        { "call with a bad tool", R"({"id":"1","operation":"call","tool":"edit style","arguments":{}})", envelope(idMessage("tool")) },
        { "call with a bad tool and bad arguments", R"({"id":"1","operation":"call","tool":5,"arguments":null})", envelope(idMessage("tool")) },
        { "arguments null", R"({"id":"1","operation":"call","tool":"status","arguments":null})", envelope("call arguments must be a JSON object") },
        { "arguments an array", R"({"id":"1","operation":"call","tool":"status","arguments":[]})", envelope("call arguments must be a JSON object") },
        { "arguments a string", R"({"id":"1","operation":"call","tool":"status","arguments":"{}"})", envelope("call arguments must be a JSON object") },
        { "target empty", R"({"id":"1","operation":"cancel","targetId":""})", envelope(idMessage("targetId")) },
        { "target a number", R"({"id":"1","operation":"cancel","targetId":2})", envelope(idMessage("targetId")) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto error = test::failureOf<ProtocolError>([&] { parseRequest(testCase.payload); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, testCase.expected) << error->description();
    }
}

TEST(KestrovanePrivateRPC, RecoversTheIdOfAnObjectWhoseIdIsAnIdentifier)
{
    struct Case {
        const char* name;
        std::string payload;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { "unknown operation", R"({"id":"9","operation":"launch"})", "9" },
        { "extra keys", R"({"id":"9","operation":"call","x":1})", "9" },
        { "no operation", R"({"id":"9"})", "9" },
        { "id a number", R"({"id":9,"operation":"contract"})", std::nullopt },
        { "id with a space", R"({"id":"9 ","operation":"contract"})", std::nullopt },
        { "an array", R"(["9"])", std::nullopt },
        { "not JSON", "{\"id\":\"9\"", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(requestIDIfRecoverable(testCase.payload), testCase.expected);
    }
}

TEST(KestrovanePrivateRPC, BuildsSuccessAndFailureEnvelopesWithExactlyTheirKeys)
{
    struct Case {
        const char* name;
        AutomationJSONValue envelope;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "success", success("3", Object { { "path", "/tmp/a b" } }), R"({"id":"3","ok":true,"payload":{"path":"/tmp/a b"}})" },
        { "success with an empty payload", success("4", Object {}), R"({"id":"4","ok":true,"payload":{}})" },
        { "success with a null payload", success("5", nullptr), R"({"id":"5","ok":true,"payload":null})" },
        { "failure without details or identity", failure("6", "too_many_calls", "No."),
            R"({"error":{"code":"too_many_calls","message":"No."},"id":"6","ok":false})" },
        { "failure with empty details and an empty identity", failure("7", "cancelled", "Gone.", std::string(), {}),
            R"({"error":{"code":"cancelled","message":"Gone."},"id":"7","ok":false})" },
        { "failure with details and identity", failure("8", "outcome_unknown", "Maybe.", "Inspect.", { { "projectId", "P" }, { "operationId", "O" } }),
            R"({"error":{"code":"outcome_unknown","details":"Inspect.","identity":{"operationId":"O","projectId":"P"},"message":"Maybe."},"id":"8","ok":false})" },
        { "failure whose identity holds a name the bridge does not carry",
            failure("9", "outcome_unknown", "Maybe.", std::nullopt, { { "path", "/a.srt" }, { "jobId", "J" } }),
            R"({"error":{"code":"outcome_unknown","identity":{"jobId":"J"},"message":"Maybe."},"id":"9","ok":false})" },
        { "failure whose identity holds only such a name", failure("10", "outcome_unknown", "Maybe.", std::nullopt, { { "path", "/a.srt" } }),
            R"({"error":{"code":"outcome_unknown","message":"Maybe."},"id":"10","ok":false})" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(KestrovaneJSON::compactData(testCase.envelope), testCase.expected);
    }
}

TEST(KestrovanePrivateRPC, ProtocolErrorsAreEqualOnlyInCaseAndValue)
{
    const std::vector<ProtocolError> all {
        ProtocolError::invalidEnvelope("a"),
        ProtocolError::invalidEnvelope("b"),
        ProtocolError::ioFailure(5),
        ProtocolError::ioFailure(9),
        ProtocolError::closed(),
        ProtocolError::timedOut(),
        ProtocolError::truncatedFrame(),
        ProtocolError::invalidFrameLength(),
        ProtocolError::oversizedFrame(),
        ProtocolError::malformedJSON(),
        ProtocolError::requestIDsExhausted(),
    };
    for (std::size_t left = 0; left < all.size(); ++left) {
        for (std::size_t right = 0; right < all.size(); ++right)
            EXPECT_EQ(all[left] == all[right], left == right) << all[left].description() << " vs " << all[right].description();
    }
    EXPECT_EQ(ProtocolError::invalidEnvelope("duplicate request id").description(), "invalidEnvelope(duplicate request id)");
    EXPECT_EQ(ProtocolError::ioFailure(32).description(), "ioFailure(errno: 32)");
    EXPECT_EQ(ProtocolError::requestIDsExhausted().description(), "requestIDsExhausted");
    EXPECT_EQ(ProtocolError::timedOut().code(), "private_rpc.timedOut");
}

}
}
