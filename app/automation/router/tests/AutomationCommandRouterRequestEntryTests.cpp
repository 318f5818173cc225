#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/AutomationCommandRouterRequestEntry.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterRequestEntryTests {
namespace {

using nlohmann::json;
using Ledger = AutomationOperationLedger;

const Uuid project = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
const Uuid job = *Uuid::fromString("99999999-8888-7777-6666-555555555555");

struct RequestEntryTest : ::testing::Test {
    test::TestLeases leases;
    test::RecordingEditorWindows windows;
    test::SessionCommandHandlers handlers { windows };
    Ledger ledger { Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit };
    AutomationCaptureOwnershipLedger captures;
    AutomationCommandRouterRequestEntry entry { { [this]() -> AutomationCommandHandlers& { return handlers; },
        [this]() -> const EditorWindowStoring& { return windows; }, ledger, captures } };
    Ledger::Scope scope = Ledger::DirectClient {};
    test::RouterLog log;
    bool authorized = true;
    int authorizationChecks = 0;

    // The replies of one request, in the order they came; most requests answer at once.
    std::shared_ptr<std::vector<std::string>> send(const json& request, SharedRecoveryProcessLease* lease = nullptr)
    {
        return sendLine(request.dump(), lease);
    }

    std::shared_ptr<std::vector<std::string>> sendLine(const std::string& line, SharedRecoveryProcessLease* lease = nullptr)
    {
        auto replies = std::make_shared<std::vector<std::string>>();
        entry.handle(
            line, lease ? *lease : leases.ready, scope,
            [this] {
                ++authorizationChecks;
                return authorized;
            },
            [replies](std::string reply) { replies->push_back(std::move(reply)); });
        return replies;
    }

    std::string reply(const json& request, SharedRecoveryProcessLease* lease = nullptr)
    {
        auto replies = send(request, lease);
        if (replies->size() != 1)
            throw std::logic_error("the request did not answer exactly once");
        return replies->front();
    }

    static json mutating(const char* command, const Uuid& operationID, json arguments = json::object())
    {
        arguments["cmd"] = command;
        arguments["operationId"] = operationID.string();
        return arguments;
    }

    void openProject() { windows.registeredEditors[project] = nullptr; }

    // What the dispatch itself answers for the request, without the entry and with no log kept.
    json routed(AutomationWireCommand command, const json& object)
    {
        auto reply = test::replyOf([&](AutomationCommandRouter::Completion completion) {
            AutomationCommandRouter::route(command, object, handlers, leases.ready, std::move(completion));
        });
        log.lines.clear();
        return json::parse(reply);
    }
};

TEST_F(RequestEntryTest, TurnedOffAutomationAnswersBeforeAnythingIsReadOrClaimed)
{
    authorized = false;
    EXPECT_EQ(json::parse(sendLine("{not json")->at(0)), (json { { "ok", false }, { "code", "automation_disabled" }, { "error", "automation disabled" } }));
    EXPECT_EQ(json::parse(reply(mutating("edit.trim", Uuid::random(), { { "projectId", project.string() } }))),
        (json { { "ok", false }, { "code", "automation_disabled" }, { "error", "automation disabled" } }));
    EXPECT_EQ(ledger.entryCount(), 0u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(RequestEntryTest, AuthorizationIsAskedAgainOnceTheCommandIsKnown)
{
    auto replies = std::make_shared<std::vector<std::string>>();
    entry.handle(
        R"({"cmd":"ping"})", leases.ready, scope, [this] { return ++authorizationChecks == 1; },
        [replies](std::string reply) { replies->push_back(std::move(reply)); });
    EXPECT_EQ(*replies, std::vector<std::string> { R"({"code":"automation_disabled","error":"automation disabled","ok":false})" });
    EXPECT_EQ(authorizationChecks, 2);
}

TEST_F(RequestEntryTest, BadLinesAndUnusableOperationIdsAreRefusedWithoutTrace)
{
    const auto operationID = Uuid::random();
    struct Case {
        const char* name;
        std::string line;
        json expected;
    };
    const Case cases[] = {
        { "array", "[1]", { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } } },
        { "empty object", "{}", { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } } },
        { "cmd a number", R"({"cmd":3})", { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } } },
        { "other letter case", R"({"cmd":"Ping"})", { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } } },
        { "invalid UTF-8", "{\"cmd\":\"ping\",\"x\":\"\xff\"}", { { "ok", false }, { "code", "invalid_arguments" }, { "error", "bad request" } } },
        { "mutating without operationId", R"({"cmd":"edit.split","projectId":")" + project.string() + "\"}",
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "mutating commands require a caller-generated operationId UUID" } } },
        { "mutating with a malformed operationId", R"({"cmd":"edit.split","operationId":"1234"})",
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "mutating commands require a caller-generated operationId UUID" } } },
        { "oversized marker label", mutating("record.mark", operationID, { { "label", std::string(300, 'l') } }).dump(),
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "marker label exceeds the 120-character limit" } } },
        { "uncanonicalizable request", mutating("edit.split", operationID, { { "padding", std::string(5000, 'p') } }).dump(),
            { { "ok", false }, { "code", "invalid_arguments" }, { "error", "the operation request could not be canonicalized" }, { "operationId", operationID.string() } } },
        { "lease not ready", mutating("record.start", operationID).dump(), { { "ok", false }, { "code", "command_failed" }, { "error", "Kestrovane is still starting up. Try again in a moment." } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto replies = sendLine(testCase.line, &leases.unstarted);
        ASSERT_EQ(replies->size(), 1u);
        EXPECT_EQ(json::parse(replies->front()), testCase.expected);
    }
    EXPECT_EQ(ledger.entryCount(), 0u);
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(handlers.preconditionCalls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RequestEntryTest, AReadOnlyCommandIgnoresItsOperationIdAndIsDispatched)
{
    const json request { { "cmd", "status" }, { "operationId", "not-a-uuid" } };
    const auto expected = routed(AutomationWireCommand::status, request);
    EXPECT_FALSE(expected.contains("operationId"));
    EXPECT_EQ(json::parse(reply(request)), expected);
    EXPECT_EQ(ledger.entryCount(), 0u);
    EXPECT_EQ(log.lines, std::vector<std::string> { "info: [auto] request cmd=status" });
}

TEST_F(RequestEntryTest, APreconditionFailureOfATrackedRequestIsEchoedStoredAndReplayed)
{
    const auto operationID = Uuid::random();
    const auto request = mutating("edit.trim", operationID, { { "projectId", project.string() }, { "id", "clip" } });
    const auto first = reply(request);
    EXPECT_EQ(json::parse(first),
        (json { { "ok", false }, { "code", "project_not_open" },
            { "error", "projectId is not open: " + project.string() + "; no project is open (status.openProjectIds is empty)" },
            { "operationId", operationID.string() } }));
    EXPECT_EQ(ledger.status(scope, operationID), (Ledger::Status { Ledger::StatusTerminal { "edit.trim", first } }));

    // Opening the project meanwhile changes nothing: the same operation answers what it answered.
    openProject();
    EXPECT_EQ(reply(request), first);
    EXPECT_EQ(handlers.preconditionCalls.size(), 1u);
    EXPECT_EQ(log.lines, std::vector<std::string> { "info: [auto] request cmd=edit.trim" });
    EXPECT_FALSE(entry.isHandlingCommand());

    auto changed = request;
    changed["id"] = "other clip";
    EXPECT_EQ(json::parse(reply(changed)),
        (json { { "ok", false }, { "code", "operation_conflict" }, { "error", "operationId was already claimed by different arguments" },
            { "details", "Never reuse an operationId for a different payload." }, { "operationId", operationID.string() },
            { "command", "edit.trim" }, { "projectId", project.string() } }));
}

TEST_F(RequestEntryTest, ADispatchedReplyGetsItsOperationIdAndIsStoredAsSent)
{
    openProject();
    const auto operationID = Uuid::random();
    const auto request = mutating("edit.split", operationID, { { "projectId", project.string() }, { "at", 1 } });
    auto expected = routed(AutomationWireCommand::editSplit, request);
    expected["operationId"] = operationID.string();
    const auto sent = reply(request);
    EXPECT_EQ(json::parse(sent), expected);
    EXPECT_EQ(ledger.status(scope, operationID), (Ledger::Status { Ledger::StatusTerminal { "edit.split", sent } }));
}

TEST_F(RequestEntryTest, OneCommandAtATimeWhileOthersAreAnsweredFromTheLedger)
{
    openProject();
    handlers.holdsEditorRequests = true;
    const auto firstID = Uuid::random();
    const auto first = mutating("edit.captions", firstID, { { "projectId", project.string() }, { "op", "merge" }, { "id", Uuid::random().string() } });
    auto firstReplies = send(first);
    ASSERT_TRUE(firstReplies->empty());
    ASSERT_EQ(handlers.heldEditorRequests.size(), 1u);
    EXPECT_TRUE(entry.isHandlingCommand());

    const auto secondID = Uuid::random();
    const auto second = mutating("edit.split", secondID, { { "projectId", project.string() }, { "at", 2 } });
    EXPECT_EQ(json::parse(reply(second)),
        (json { { "ok", false }, { "code", "operation_busy" }, { "error", "Kestrovane is handling another automation command" },
            { "details", "No mutation was dispatched. Retry this exact request later with the same operationId." },
            { "operationId", secondID.string() }, { "projectId", project.string() } }));
    EXPECT_EQ(ledger.entryCount(), 1u);

    EXPECT_EQ(json::parse(reply({ { "cmd", "export.status" }, { "projectId", " " + project.string() }, { "jobId", job.string() } })),
        (json { { "ok", false }, { "code", "operation_busy" }, { "error", "Kestrovane is handling another automation command" },
            { "details", "No command was dispatched. Retry later." }, { "projectId", project.string() }, { "jobId", job.string() } }));
    EXPECT_EQ(json::parse(reply({ { "cmd", "ping" } })),
        (json { { "ok", false }, { "code", "operation_busy" }, { "error", "Kestrovane is handling another automation command" },
            { "details", "No command was dispatched. Retry later." } }));

    const auto status = json::parse(reply({ { "cmd", "operation.status" }, { "operationId", firstID.string() } }));
    EXPECT_EQ(status.value("state", ""), "in_flight");
    EXPECT_EQ(json::parse(reply(first)).value("code", ""), "operation_in_flight");
    EXPECT_EQ(log.lines, std::vector<std::string> { "info: [auto] request cmd=edit.captions" });

    handlers.heldEditorRequests.front()(AutomationHandlerResult<EditorViewModel*>::success(handlers.editorToken()));
    ASSERT_EQ(firstReplies->size(), 1u);
    EXPECT_EQ(json::parse(firstReplies->front()),
        (json { { "ok", false }, { "code", "edit_failed" }, { "error", "automationEditCaptions is not available in this build" }, { "reasonCode", "edit_failed" },
            { "operationId", firstID.string() } }));
    EXPECT_FALSE(entry.isHandlingCommand());
    EXPECT_EQ(reply(first), firstReplies->front());

    // The refused request's claim was abandoned: sent again unchanged, it now runs.
    auto expected = routed(AutomationWireCommand::editSplit, second);
    expected["operationId"] = secondID.string();
    EXPECT_EQ(json::parse(reply(second)), expected);
    EXPECT_EQ(ledger.status(scope, secondID).index(), 1u);
}

// Handlers whose editor lookup and recording stop throw instead of answering; the lookup can answer
// first and throw after.
class ThrowingCommandHandlers : public test::SessionCommandHandlers {
public:
    using SessionCommandHandlers::SessionCommandHandlers;

    bool answersBeforeThrowing = false;

    void automationEditorViewModel(AutomationHandlerCompletion<EditorViewModel*> completion) override
    {
        if (answersBeforeThrowing)
            completion(AutomationHandlerResult<EditorViewModel*>::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
        throw std::runtime_error("the editor lookup broke");
    }
    void automationStopRecording(AutomationHandlerCompletion<AutomationRecordingStopResult>) override
    {
        throw std::runtime_error("the stop broke");
    }
};

TEST_F(RequestEntryTest, ACommandThatThrowsAnswersOnceAndFreesTheEntry)
{
    ThrowingCommandHandlers throwing { windows };
    AutomationCommandRouterRequestEntry throwingEntry { { [&]() -> AutomationCommandHandlers& { return throwing; },
        [this]() -> const EditorWindowStoring& { return windows; }, ledger, captures } };
    const auto sendTo = [&](const json& request) {
        std::vector<std::string> replies;
        throwingEntry.handle(request.dump(), leases.ready, scope, [] { return true; },
            [&replies](std::string reply) { replies.push_back(std::move(reply)); });
        return replies;
    };

    // Untracked: the failure of what was thrown.
    const auto info = sendTo({ { "cmd", "project.info" } });
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(json::parse(info.front()), (json { { "ok", false }, { "code", "command_failed" }, { "error", "the editor lookup broke" } }));
    EXPECT_FALSE(throwingEntry.isHandlingCommand());
    EXPECT_EQ(ledger.entryCount(), 0u);

    // Tracked: the stop may have happened, so the stored answer says the outcome is unknown.
    const auto operationID = Uuid::random();
    const auto stop = mutating("record.stop", operationID);
    const auto stopped = sendTo(stop);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(json::parse(stopped.front()),
        (json { { "ok", false }, { "code", "outcome_unknown" }, { "error", "Kestrovane could not retain the operation response" },
            { "details", "Do not retry. Query status with this operationId, then inspect domain state if unknown." },
            { "operationId", operationID.string() } }));
    EXPECT_FALSE(throwingEntry.isHandlingCommand());
    EXPECT_EQ(sendTo(stop), stopped);
    EXPECT_EQ(json::parse(sendTo({ { "cmd", "operation.status" }, { "operationId", operationID.string() } }).at(0)).value("state", ""), "done");

    // A command that answered before it threw answers only that.
    throwing.answersBeforeThrowing = true;
    const auto answered = sendTo({ { "cmd", "project.info" } });
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(json::parse(answered.front()).value("reasonCode", ""), "no_editor");

    // The next command runs rather than being refused as busy.
    const auto pong = json::parse(sendTo({ { "cmd", "ping" } }).at(0));
    EXPECT_EQ(pong.value("ok", false), true);
    // Each failure is logged, the refusal answered before the throw and the throw itself too.
    const std::string lookupFailed = "error: [auto] project.info FAILED error=<private>";
    EXPECT_EQ(log.lines, (std::vector<std::string> { "info: [auto] request cmd=project.info", lookupFailed, "info: [auto] request cmd=record.stop",
                             "error: [auto] record.stop FAILED error=<private>", "info: [auto] request cmd=project.info", lookupFailed,
                             lookupFailed, "info: [auto] request cmd=ping" }));
}

}
}
