#include "mcp-server/server/ToolServer.h"

#include "mcp-server/bridge/BridgeErrors.h"
#include "mcp-server/bridge/RemoteError.h"
#include "mcp-server/contract/Snapshot.h"
#include "mcp-server/protocol/JsonRpcError.h"
#include "mcp-server/server/SchemaValidator.h"
#include "mcp-server/server/ServerInstructions.h"
#include "mcp-server/server/tests/ScriptedBridge.h"

#include "contract/AutomationContractRegistry.h"

#include <future>
#include <gtest/gtest.h>

namespace toolServerTests {

using namespace kestrovane::mcpserver;
using namespace std::chrono_literals;
using protocol::CallToolResult;
using server::ConsentRetryPolicy;
using test::failure;
using test::payload;
using test::ScriptedBridge;
using Clock = std::chrono::steady_clock;

namespace {

const std::string consentPending = R"({"response":{"ok":false,"code":"session_consent_pending","error":"Waiting for approval."},"isError":true})";
const std::string success = R"({"response":{"ok":true,"projectId":"p1"},"isError":false})";

std::string failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const common::ServerError& error) {
        return error.text();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

std::shared_ptr<ScriptedBridge> bridgeFor(const std::vector<test::TestTool>& tools)
{
    return std::make_shared<ScriptedBridge>(test::contractPayload(tools));
}

const std::string projectSchema = R"({"type":"object","properties":{"projectId":{"type":"string"},"name":{"type":"string"}},)"
                                  R"("required":["projectId"],"additionalProperties":false})";

struct Served {
    std::shared_ptr<ScriptedBridge> bridge;
    std::unique_ptr<protocol::McpServer> server;

    CallToolResult call(const std::string& arguments, std::stop_token stop = {}) const
    {
        return test::handlerOf(*server, "open_project")(arguments, stop);
    }
};

Served served(std::vector<ScriptedBridge::Answer> answers, ConsentRetryPolicy policy = test::millisecondPolls,
    std::string inputSchema = R"({"type":"object"})")
{
    auto bridge = bridgeFor({ { "open_project", std::move(inputSchema) } });
    bridge->script(std::move(answers));
    return { bridge, server::newWithConsentRetryPolicy({}, bridge, policy) };
}

}

TEST(ToolServer, PolicyDefaultsReplaceWhatIsNotPositive)
{
    EXPECT_EQ((ConsentRetryPolicy { 0s, -1s }.withDefaults()), (ConsentRetryPolicy { 1s, 65s }));
    EXPECT_EQ((ConsentRetryPolicy { 5ms, 0s }.withDefaults()), (ConsentRetryPolicy { 5ms, 65s }));
    EXPECT_EQ((ConsentRetryPolicy { -3ms, 7ms }.withDefaults()), (ConsentRetryPolicy { 1s, 7ms }));
}

TEST(ToolServer, PublishesItsIdentityInstructionsAndOneToolPerContractTool)
{
    auto bridge = bridgeFor({ { "status", R"( { "type" : "object" } )" }, { "open_project", projectSchema, R"({"type":"object","required":["ok"]})" } });
    const auto server = server::newWithConsentRetryPolicy({}, bridge, {});
    EXPECT_EQ(server->identity(), (protocol::ServerIdentity { "kestrovane", "Kestrovane", "2.4.6",
                                      "Local, user-enabled Kestrovane capture and editing tools.", std::nullopt }));
    EXPECT_EQ(server->instructions(), server::serverInstructions());
    ASSERT_EQ(server->tools().size(), 2u);
    EXPECT_EQ(server->tools()[0].tool, (protocol::McpTool { "status", "Title of status", "Does status.", R"({"type":"object"})",
                                           R"({"type":"object"})", { "Title of status", false, true, false, false } }));
    EXPECT_EQ(server->tools()[1].tool.name, "open_project");
    EXPECT_EQ(server->tools()[1].tool.inputSchema, projectSchema);
    EXPECT_EQ(server->tools()[1].tool.outputSchema, R"({"type":"object","required":["ok"]})");
}

TEST(ToolServer, NamesTheWebsiteOnlyWhenOneIsConfigured)
{
    EXPECT_EQ(server::serverIdentity("1.2.3", "").websiteUrl, std::nullopt);
    const auto identity = server::serverIdentity("1.2.3", "https://kestrovane.example/");
    EXPECT_EQ(identity.websiteUrl, "https://kestrovane.example/");
    EXPECT_EQ(identity.version, "1.2.3");
}

TEST(ToolServer, TheInstructionsAreOneParagraphMakingEachPointInOrder)
{
    const auto& text = server::serverInstructions();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_GT(text.size(), 1600u);
    EXPECT_LT(text.size(), 1900u);
    const std::vector<std::string> points { "generate_captions", "fresh caller-generated jobId", "after the editor has closed",
        "native clean-up acknowledges", "Never start a new caption job after a lost response", "No speech models are downloaded",
        "explicitly enabled local Automation", "visible approval", "about 65 seconds", "instead of working around consent",
        "Do not pass operationId", "never replay it blindly", "call status with exactly that identity first", "in_flight",
        "Without a delivered identity", "new operationId", "inspect the known export job before any later export.start" };
    std::size_t from = 0;
    for (const auto& point : points) {
        SCOPED_TRACE(point);
        const auto at = text.find(point, from);
        ASSERT_NE(at, std::string::npos);
        from = at + point.size();
    }
}

TEST(ToolServer, ConstructionFailuresSayWhereTheyCameFrom)
{
    auto withheld = bridgeFor({ { "status" } });
    withheld->withholdContract();
    const auto started = Clock::now();
    EXPECT_EQ(failureOf([&] { server::newWithConsentRetryPolicy({}, withheld, {}, 30ms); }),
        "load Kestrovane automation contract: context deadline exceeded");
    EXPECT_GE(Clock::now() - started, 30ms);

    const std::string badSnapshot = R"({"contractVersion":"1","implementationVersion":"2.4","tools":[]})";
    std::string snapshotFailure = failureOf([&] { contract::parse(badSnapshot); });
    EXPECT_EQ(failureOf([&] { server::newWithConsentRetryPolicy({}, std::make_shared<ScriptedBridge>(badSnapshot), {}); }), snapshotFailure);

    // The input schema is compiled before the output schema, tool by tool.
    const std::string unresolvable = R"({"type":"object","properties":{"a":{"$ref":"#/definitions/missing"}}})";
    const std::string inputFailure = failureOf([&] { server::compileSchema(unresolvable, "input", "second"); });
    EXPECT_EQ(failureOf([&] {
        server::newWithConsentRetryPolicy({}, bridgeFor({ { "first" }, { "second", unresolvable, unresolvable } }), {});
    }),
        inputFailure);
    EXPECT_EQ(failureOf([&] {
        server::newWithConsentRetryPolicy({}, bridgeFor({ { "first", R"({"type":"object"})", unresolvable } }), {});
    }),
        failureOf([&] { server::compileSchema(unresolvable, "output", "first"); }));
}

TEST(ToolServer, ARegistrationTheLibraryRefusesNamesTheTool)
{
    protocol::McpServer library(server::serverIdentity("1.0.0", ""), "");
    const protocol::McpTool tool { "status", "Status", "Says how things are.", "{}", "{}", {} };
    const protocol::ToolHandler handler = [](const std::string&, std::stop_token) { return CallToolResult {}; };
    server::addTool(library, tool, handler);
    EXPECT_EQ(failureOf([&] { server::addTool(library, tool, handler); }), R"(register Kestrovane tool "status": duplicate tool name "status")");
    EXPECT_EQ(library.tools().size(), 1u);
}

TEST(ToolServer, ArgumentsAreCheckedBeforeAnythingIsSent)
{
    const auto tool = served({ payload(success) }, test::millisecondPolls, projectSchema);
    EXPECT_EQ(failureOf([&] { tool.call(""); }), failureOf([&] { tool.call("{}"); }));
    try {
        tool.call(R"({"name":"x"})");
        FAIL() << "invalid arguments were accepted";
    } catch (const protocol::JsonRpcError& error) {
        EXPECT_EQ(error.code(), -32602);
        EXPECT_EQ(error.text(), R"(invalid arguments for Kestrovane tool "open_project": projectId is missing; it must be a string.)");
    }
    EXPECT_TRUE(tool.bridge->sentArguments().empty());

    const auto open = served({ payload(success) });
    EXPECT_FALSE(open.call("").isError);
    EXPECT_EQ(open.bridge->sentArguments(), (std::vector<std::string> { "{}" }));
}

// What the sentence cannot tell from the schema is still no validator's text; a NUL in a value is told
// by our own check, which names it.
TEST(ToolServer, ARefusalTheSentenceCannotNameNeverShowsTheValidatorsWords)
{
    const auto tool = served({ payload(success) }, test::millisecondPolls,
        R"({"type":"object","properties":{"name":{"type":"string","pattern":"^a"}}})");
    const auto refusal = [&](const std::string& arguments) {
        try {
            tool.call(arguments);
        } catch (const protocol::JsonRpcError& error) {
            EXPECT_EQ(error.code(), -32602);
            return error.text();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal(R"({"name":"b"})"), R"(invalid arguments for Kestrovane tool "open_project": the arguments do not match the tool's input schema.)");
    EXPECT_EQ(refusal(R"({"name":"a\u0000"})"),
        R"(invalid arguments for Kestrovane tool "open_project": $.name must not contain control characters; found U+0000. Send the literal )"
        R"(value without NUL, tab, newline, or other control characters.)");
    EXPECT_TRUE(tool.bridge->sentArguments().empty());
}

// A union's failure is told as the one field the chosen shape lacks, not as every shape's failure;
// other refusals as the one field the schema refuses, never in the validator's words.
TEST(ToolServer, AnArgumentThatMatchesNoShapeOfItsUnionIsToldInOneSentence)
{
    std::string captureSchema;
    for (const auto& definition : kestrovane::AutomationContractRegistry::tools())
        if (kestrovane::rawValue(definition.name) == "capture")
            captureSchema = definition.inputSchema.serialized();
    ASSERT_FALSE(captureSchema.empty());
    const auto tool = served({ payload(success) }, test::millisecondPolls, captureSchema);
    struct Case {
        const char* name;
        std::string arguments;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "a window without its id", R"({"action":"screenshot","target":{"kind":"window"}})",
            R"(invalid arguments for Kestrovane tool "open_project": target.id is required when target.kind is "window".)" },
        { "an area without its rectangle", R"({"action":"record","target":{"kind":"area"}})",
            R"(invalid arguments for Kestrovane tool "open_project": target.rect is required when target.kind is "area".)" },
        { "a field the tool does not take", R"({"action":"screenshot","bogus":1})",
            R"(invalid arguments for Kestrovane tool "open_project": bogus is not a field of this tool; the accepted fields are action, )"
            R"(excludeTitleBar, keystrokes and target.)" },
        { "a word outside the actions", R"({"action":"film"})",
            R"(invalid arguments for Kestrovane tool "open_project": action must be one of "record" or "screenshot", not "film".)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            tool.call(testCase.arguments);
            ADD_FAILURE() << "invalid arguments were accepted";
        } catch (const protocol::JsonRpcError& error) {
            EXPECT_EQ(error.code(), -32602);
            EXPECT_EQ(error.text(), testCase.expected);
        }
    }
    EXPECT_TRUE(tool.bridge->sentArguments().empty());
}

TEST(ToolServer, BridgeErrorsEndTheCallByKind)
{
    const std::string tooLarge = "Kestrovane bridge request exceeds the configured limit: 262205 > 262144";
    const auto oversized = served({ failure(common::ServerError::wrapping("", common::ServerError(bridge::requestTooLarge), ": 262205 > 262144")) });
    try {
        oversized.call("{}");
        FAIL() << "an oversized request became a result";
    } catch (const protocol::JsonRpcError& error) {
        EXPECT_EQ(error.code(), -32602);
        EXPECT_EQ(error.text(), tooLarge);
    }

    struct Case {
        const char* name;
        ScriptedBridge::Answer answer;
        std::string code;
    };
    const std::vector<Case> cases {
        { "concurrency", failure(common::ServerError(bridge::tooManyRequests)), "too_many_concurrent_requests" },
        { "closed", failure(common::ServerError(bridge::bridgeClosed)), "outcome_unknown" },
        { "context", failure(common::ServerError(common::contextCanceled)), "outcome_unknown" },
        { "remote", failure(bridge::RemoteError("tool_not_found", "No such tool.")), "tool_not_found" },
        { "undecodable payload", payload("{\"response\":"), "outcome_unknown" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = served({ testCase.answer }).call("{}");
        EXPECT_TRUE(result.isError);
        ASSERT_TRUE(result.structuredContent);
        EXPECT_NE(result.structuredContent->find(R"("code":")" + testCase.code + "\""), std::string::npos) << *result.structuredContent;
    }
}

TEST(ToolServer, ConsentAnswersAreAskedAgainWithTheSameArguments)
{
    const auto tool = served({ payload(consentPending), payload(consentPending), payload(success) });
    const auto result = tool.call(R"({"projectId":"p1"})");
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(result.structuredContent, R"({"ok":true,"projectId":"p1"})");
    EXPECT_EQ(tool.bridge->sentArguments(), (std::vector<std::string>(3, R"({"projectId":"p1"})")));

    // A failure answer of the parent with the consent code waits in the same way.
    const auto remote = served({ failure(bridge::RemoteError("session_consent_required", "Approve in Kestrovane.")), payload(success) });
    EXPECT_FALSE(remote.call("{}").isError);
    EXPECT_EQ(remote.bridge->sentArguments().size(), 2u);
}

TEST(ToolServer, OnlyConsentAnswersReturnTheLastOfThemWhenTheWindowEnds)
{
    int attempt = 0;
    const auto tool = served({ [&](const common::CallContext&) {
        return R"({"response":{"ok":false,"code":"session_consent_pending","error":"attempt )" + std::to_string(++attempt)
            + R"("},"isError":true})";
    } },
        { 2ms, 40ms });
    const auto started = Clock::now();
    const auto result = tool.call("{}");
    EXPECT_GE(Clock::now() - started, 40ms);
    const auto calls = tool.bridge->sentArguments().size();
    EXPECT_GE(calls, 2u);
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.structuredContent,
        R"({"ok":false,"code":"session_consent_pending","error":"attempt )" + std::to_string(calls) + "\"}");
}

TEST(ToolServer, StoppingTheCallDuringAConsentWaitReturnsTheLastConsentResultAtOnce)
{
    const auto tool = served({ payload(consentPending) }, { 1h, 2h });
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] { return tool.call("{}", stop.get_token()); });
    ASSERT_TRUE(tool.bridge->waitForCalls(1));
    stop.request_stop();
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    const auto result = call.get();
    EXPECT_TRUE(server::isRetryableConsentResult(result));
    EXPECT_EQ(tool.bridge->sentArguments().size(), 1u);
}

TEST(ToolServer, RecognisesConsentResultsOnly)
{
    struct Case {
        const char* name;
        CallToolResult result;
        bool retryable;
    };
    const auto error = [](std::optional<std::string> structured, bool isError = true) {
        return CallToolResult { {}, std::move(structured), isError };
    };
    const std::vector<Case> cases {
        { "pending", error(R"({"ok":false,"code":"session_consent_pending"})"), true },
        { "required, escaped", error(R"({"code":"session_consent_\u0072equired","ok":false})"), true },
        { "not an error result", error(R"({"ok":false,"code":"session_consent_pending"})", false), false },
        { "ok true", error(R"({"ok":true,"code":"session_consent_pending"})"), false },
        { "ok missing", error(R"({"code":"session_consent_pending"})"), false },
        { "denied", error(R"({"ok":false,"code":"session_consent_denied"})"), false },
        { "no structured content", error(std::nullopt), false },
        { "unreadable", error("[1,2]"), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(server::isRetryableConsentResult(testCase.result), testCase.retryable);
    }
}

TEST(ToolServer, WaitingForAConsentRetryTakesTheShorterOfTheIntervalAndTheTimeLeft)
{
    EXPECT_FALSE(server::waitForConsentRetry({}, Clock::now() - 1ms, 1h));
    EXPECT_TRUE(server::waitForConsentRetry({}, Clock::now() + 1h, 1ms));
    // Less time left than the interval: the wait ends at the deadline, with nothing left to try.
    const auto started = Clock::now();
    EXPECT_FALSE(server::waitForConsentRetry({}, started + 20ms, 1h));
    EXPECT_GE(Clock::now() - started, 20ms);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(server::waitForConsentRetry(stopped.get_token(), Clock::now() + 1h, 1h));
}

}
