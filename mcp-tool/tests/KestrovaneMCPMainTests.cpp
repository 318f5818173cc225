#include "mcp-tool/KestrovaneMCPMain.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"
#include "mcp-tool/tests/StandInApplicationRun.h"
#include "mcp-tool/tests/ToolEntryTest.h"

#include "contract/AutomationWireLimits.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::mcp::kestrovaneMCPMainTests {
namespace {

using test::StandInApplicationRun;
using test::ToolProcess;

using EntryTest = test::ToolEntryTest;

const std::string usageLine = std::string("kestrovane-mcp: ") + KestrovaneMCPMain::usage + "\n";
const std::string timeoutLine = std::string("kestrovane-mcp: ") + KestrovaneMCPMain::bridgeTimeoutRequired + "\n";

TEST_F(EntryTest, AnyOtherFirstWordInAnyCaseAndMcpWithMoreWordsGiveTheUsageLine)
{
    const std::vector<std::vector<std::string>> cases {
        { "MCP" }, { "Mcp" }, { "mcp", "extra" }, { "mcp", "" }, { "Bridge", "5" }, { "CALL" }, { "bridges" }, { "--help", "call" }, { "-h", "" }, { "-H" }, { "" }, { "tool" },
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Standard input stays open: the usage failure must not wait for it.
        const auto ending = run(arguments, {}, ToolProcess::Input::keepOpen);
        EXPECT_EQ(ending.status, 2);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError, usageLine);
    }
}

TEST_F(EntryTest, HelpOptionsPrintTheHelpThatCallsTheCommandByItsNameAndSucceed)
{
    const auto help = run({ "help" }, {}, ToolProcess::Input::keepOpen);
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(help.standardOutput.rfind("usage: kestrovane-mcp call <tool> [json|-]\n       kestrovane-mcp tools\n       kestrovane-mcp help <tool>\n", 0), 0u)
        << help.standardOutput;
    for (const char* option : { "--help", "-h" }) {
        SCOPED_TRACE(option);
        // Standard input stays open: help must not wait for it.
        const auto ending = run({ option }, {}, ToolProcess::Input::keepOpen);
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardOutput, help.standardOutput);
        EXPECT_EQ(ending.standardError, "");
    }
}

TEST_F(EntryTest, BridgeTimeoutsAreRefusedBeforeStandardInputIsRead)
{
    const std::vector<std::vector<std::string>> cases {
        {}, { "0" }, { "-5" }, { "1.5" }, { "abc" }, { "+" }, { "-" }, { "" }, { "5", "6" }, { "++5" }, { "+-5" }, { " 5" }, { "5 " },
        { "9223372036854775808" }, { "-0" }, { "0x10" },
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        std::vector<std::string> arguments { "bridge" };
        arguments.insert(arguments.end(), words.begin(), words.end());
        const auto ending = run(arguments, {}, ToolProcess::Input::keepOpen);
        EXPECT_EQ(ending.status, 2);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError, timeoutLine);
    }
}

TEST_F(EntryTest, TheBridgePrintsTheReencodedReplyOnlyWhenEveryCheckPassed)
{
    StandInApplicationRun application(*s_tree, R"({"zeta":"a/b","ok":true,"alpha":[1,2.5]})");
    for (const char* timeout : { "+30", "007", "9223372036854775807" }) {
        SCOPED_TRACE(timeout);
        const auto ending = run({ "bridge", timeout }, "{\"cmd\":\"stand.in.unknown\",\"value\":1}\n");
        EXPECT_EQ(ending.status, 0);
        EXPECT_EQ(ending.standardOutput, "{\"alpha\":[1,2.5],\"ok\":true,\"zeta\":\"a/b\"}\n");
        EXPECT_EQ(ending.standardError, "");
    }
    ASSERT_EQ(application.requests().size(), 3u);
    EXPECT_EQ(application.requests().front(), "{\"cmd\":\"stand.in.unknown\",\"value\":1}");
}

TEST_F(EntryTest, EveryBridgeFailureHasItsStatusAndLeavesStandardOutputEmpty)
{
    struct Case {
        const char* name;
        std::optional<std::string> reply; // none: no application listens
        std::string request;
        int status;
        std::string errorStart;
    };
    const std::string tooLarge = R"({"ok":true,"pad":")" + std::string(AutomationWireLimits::maximumResponseBytes, 'x') + "\"}";
    const std::vector<Case> cases {
        { "no application", std::nullopt, "{\"cmd\":\"ping\"}\n", 2, "kestrovane-mcp: Kestrovane Automation is unavailable. " },
        { "a request that is no object", "{\"ok\":true}", "[1]\n", 2, "kestrovane-mcp: The Kestrovane request must be one JSON object.\n" },
        { "text that is no JSON", "{\"ok\":true}", "nope\n", 3, "kestrovane-mcp: " },
        { "two lines", "{\"ok\":true}", "{}\n{}\n", 2, "kestrovane-mcp: The Kestrovane bridge requires exactly one bounded JSON line.\n" },
        { "a lost reply of a read-only command", "close", "{\"cmd\":\"ping\"}\n", 1, "kestrovane-mcp: " },
        { "a lost reply of an unknown command", "close", "{\"cmd\":\"stand.in.unknown\"}\n", 3, "kestrovane-mcp: " },
        { "a reply without ok", "{\"answer\":1}", "{\"cmd\":\"stand.in.unknown\"}\n", 3,
            "kestrovane-mcp: Kestrovane returned an invalid response. The operation may have completed; inspect state before retrying. "
            "invalid_response: Kestrovane returned JSON without a top-level Boolean ok field.\n" },
        { "a failure without a message", "{\"ok\":false}", "{\"cmd\":\"stand.in.unknown\"}\n", 3,
            "kestrovane-mcp: Kestrovane returned a failure response without an error message." },
        { "a reply too large", tooLarge, "{\"cmd\":\"ping\"}\n", 1, "kestrovane-mcp: " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<StandInApplicationRun> application;
        if (c.reply)
            application.emplace(*s_tree, *c.reply);
        const auto ending = run({ "bridge", "5" }, c.request);
        EXPECT_EQ(ending.status, c.status);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError.rfind(c.errorStart, 0), 0u) << ending.standardError;
        EXPECT_EQ(ending.standardError.find('\n'), ending.standardError.size() - 1) << "one line";
    }
}

TEST_F(EntryTest, TheBridgeOfAProgramNoAgentStartedSaysItIsRefusedAndNotToRetry)
{
    // Unlike a lost reply, which leaves a read-only command to be retried and any other to be inspected.
    StandInApplicationRun application(*s_tree,
        R"({"ok":false,"code":"agent_program_not_recognized","error":"Kestrovane refused the connection: the program that started )"
        R"(kestrovane-mcp is not a recognised coding-agent program.","details":"No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane refuses every connection from this program the same way; start )"
        R"(kestrovane-mcp from a recognised agent instead."})");
    for (const char* request : { "{\"cmd\":\"ping\"}\n", "{\"cmd\":\"stand.in.unknown\"}\n" }) {
        SCOPED_TRACE(request);
        const auto ending = run({ "bridge", "5" }, request);
        EXPECT_EQ(ending.status, 2);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError,
            "kestrovane-mcp: Kestrovane refused the connection: the program that started kestrovane-mcp is not a recognised coding-agent "
            "program. No command was dispatched. The recognised agent programs are listed in share/doc/kestrovane/automation.md, in the folder Kestrovane is installed in. Do not retry: Kestrovane "
            "refuses every connection from this program the same way; start kestrovane-mcp from a recognised agent instead.\n");
    }
}

TEST_F(EntryTest, TheBridgeOfAToolInAnotherLoginSessionSaysWhereToRunAndNotToRetry)
{
    StandInApplicationRun application(*s_tree,
        R"({"ok":false,"code":"agent_login_session_mismatch","error":"refused","details":"the application's own words"})");
    const auto ending = run({ "bridge", "5" }, "{\"cmd\":\"ping\"}\n");
    EXPECT_EQ(ending.status, 2);
    EXPECT_EQ(ending.standardOutput, "");
    EXPECT_EQ(ending.standardError,
        "kestrovane-mcp: Kestrovane refused the connection: kestrovane-mcp runs in another login session than the Kestrovane desktop. "
        "No command was dispatched. Kestrovane takes agents only from the login session its desktop runs in: run the agent in that "
        "desktop's session (from one of its terminals), not over SSH or from another login. Do not retry from this session: Kestrovane "
        "refuses every connection from it the same way.\n");
}

TEST_F(EntryTest, TheBridgeHandsOnAHistoryOrCaptionReplyOnlyWhenItAnswersItsRequest)
{
    // The project, operation and job every request and reply below names.
    const auto named = [](std::string text) {
        return test::replacingMarkers(std::move(text),
            { { "$P", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" }, { "$O", "A1B2C3D4-E5F6-4789-8ABC-DEF012345678" },
                { "$J", "0B2C4D6E-8F01-4234-9567-89ABCDEF0123" } });
    };
    const std::string undo = named(R"({"cmd":"edit.history","operationId":"$O","projectId":"$P","action":"undo"})");
    // Written as the tool writes a reply back: compact, with its keys in order.
    const std::string undone = named(R"({"action":"undo","actionNames":["Trim"],"completedSteps":1,"ok":true,"operationId":"$O",)"
                                     R"("project":{"projectID":"$P"},"projectId":"$P","requestedSteps":1,"stopReason":"completed"})");
    const std::string undoneTwice = named(R"({"action":"undo","actionNames":["Trim","Zoom"],"completedSteps":1,"ok":true,"operationId":"$O",)"
                                          R"("project":{"projectID":"$P"},"projectId":"$P","requestedSteps":1,"stopReason":"completed"})");
    const std::string preparingHalfway = R"("projectId":"$P","jobId":"$J","state":"preparing","runId":null,"progress":0.5,"disposition":null,)"
                                         R"("captionsEnabled":null})";
    struct Case {
        const char* name;
        std::string request;
        std::string reply;
        int status;
        std::string standardOutput;
        std::string standardError;
    };
    const std::vector<Case> cases {
        { "an undo that did what was asked", undo, undone, 0, undone + "\n", "" },
        { "an undo naming a step it did not count", undo, undoneTwice, 3, "",
            "kestrovane-mcp: History returned an invalid action, count, stop reason or identity. Do not retry the mutation. Recover its "
            "operationId and inspect the exact project.\n" },
        { "a caption job's status with progress before its run", named(R"({"cmd":"captions.status","projectId":"$P","jobId":"$J"})"),
            named(R"({"ok":true,)" + preparingHalfway), 1, "",
            "kestrovane-mcp: Caption job progress is invalid for its state. The operation was read-only; retry after checking the Kestrovane "
            "version.\n" },
        { "a caption job's cancel with the same progress", named(R"({"cmd":"captions.cancel","operationId":"$O","projectId":"$P","jobId":"$J"})"),
            named(R"({"ok":true,"operationId":"$O",)" + preparingHalfway), 3, "",
            "kestrovane-mcp: Caption job progress is invalid for its state. Do not retry the mutation until Kestrovane state has been inspected.\n" },
        { "a caption page said to end before its total", named(R"({"cmd":"project.captions","projectId":"$P","limit":1})"),
            named(R"({"ok":true,"projectId":"$P","recognitionId":"44444444-4444-4444-8444-44444444444D","pendingRecognition":false,)"
                  R"("pendingRecognitionId":null,"offset":0,"limit":1,"total":2,"nextOffset":null,"captions":[{"id":"11111111-1111-4111-8111-11111111111A",)"
                  R"("text":"Hi","audioStart":0,"audioEnd":1,"occurrences":[]}]})"),
            1, "", "kestrovane-mcp: The caption page has invalid pagination or timing identity.\n" },
        { "an operation status about a read", named(R"({"cmd":"operation.status","operationId":"$O"})"),
            named(R"({"ok":true,"operationId":"$O","state":"in_flight","command":"export.status"})"), 1, "",
            "kestrovane-mcp: Recovered operation status named an unknown or read-only command.\n" },
    };
    StandInApplicationRun application(*s_tree, "close");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        application.setReply(c.reply);
        const auto ending = run({ "bridge", "5" }, c.request + "\n");
        EXPECT_EQ(ending.status, c.status);
        EXPECT_EQ(ending.standardOutput, c.standardOutput);
        EXPECT_EQ(ending.standardError, c.standardError);
    }
    // Each request reached the application whole.
    const auto received = application.requests();
    ASSERT_EQ(received.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
        EXPECT_EQ(nlohmann::json::parse(received[index]), nlohmann::json::parse(cases[index].request));
}

}
}
