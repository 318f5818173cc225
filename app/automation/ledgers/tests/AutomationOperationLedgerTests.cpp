#include "app/automation/ledgers/AutomationOperationLedger.h"
#include "app/automation/ledgers/AutomationOperationReplies.h"
#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace automationOperationLedgerTests {

using namespace kestrovane;
using json = nlohmann::json;

namespace {

using Ledger = AutomationOperationLedger;
using Identity = Ledger::RecoveryIdentity;

const Ledger::Scope direct = Ledger::DirectClient {};

Ledger::Scope agent(std::int32_t clientPID)
{
    AutomationAgentConsentIdentity identity;
    identity.auditSessionID = 7;
    identity.clientPID = clientPID;
    identity.clientExecutablePath = "/opt/kestrovane/bin/kestrovane-mcp";
    return Ledger::AuthenticatedAgent { identity };
}

Sha256Digest digestOf(const json& request)
{
    auto digest = Ledger::digest(request);
    EXPECT_TRUE(digest);
    return digest.value_or(Sha256Digest {});
}

// A reply of exactly byteCount UTF-8 bytes whose "ok" is the flag.
std::string replyOfSize(std::size_t byteCount, bool ok)
{
    std::string reply = ok ? R"({"ok":true,"pad":")" : R"({"ok":false,"pad":")";
    const std::size_t frame = reply.size() + 2;
    reply.append(byteCount - frame, 'x');
    reply += "\"}";
    return reply;
}

// Text of exactly byteCount bytes that stops being JSON at its second byte, so that the size limits
// are tried without parsing megabytes: its success is unknown.
std::string opaqueReplyOfSize(std::size_t byteCount)
{
    return "{" + std::string(byteCount - 1, 'x');
}

struct Completed {
    Uuid id;
    Sha256Digest digest;
};

Completed claimAndComplete(Ledger& ledger, const std::string& response, AutomationWireCommand command = AutomationWireCommand::editTrim)
{
    const Uuid id = Uuid::random();
    const auto digest = digestOf({ { "cmd", rawValue(command) }, { "n", id.string() } });
    EXPECT_EQ(ledger.claim(direct, id, digest, command, {}), Ledger::ClaimOutcome { Ledger::Claimed {} });
    ledger.complete(direct, id, digest, response);
    return { id, digest };
}

}

TEST(AutomationOperationLedger, TheDigestIsOfTheCanonicalRequestWithoutItsOperationId)
{
    const json request = json::parse(R"({"path":"/a/b c.kestrovane","cmd":"project.open","operationId":"6F9619FF-8B86-D011-B42D-00C04FC964FF"})");
    // Keys in byte order, no white space, "/" as it is.
    EXPECT_EQ(Ledger::digest(request), Sha256::hash(std::string_view(R"({"cmd":"project.open","path":"/a/b c.kestrovane"})")));
    const json reordered = json::parse(R"({"operationId":"11111111-2222-3333-4444-555555555555","cmd":"project.open","path":"/a/b c.kestrovane"})");
    EXPECT_EQ(Ledger::digest(reordered), Ledger::digest(request));
    // A nested "operationId" is an argument like any other.
    EXPECT_NE(Ledger::digest(json::parse(R"({"cmd":"edit.trim","o":{"operationId":"a"}})")),
        Ledger::digest(json::parse(R"({"cmd":"edit.trim","o":{"operationId":"b"}})")));
}

TEST(AutomationOperationLedger, RequestsThatCannotBeCanonicalizedHaveNoDigest)
{
    struct Case {
        const char* name;
        json request;
    };
    const Case cases[] = {
        { "an array", json::array({ "cmd" }) },
        { "a string", "edit.trim" },
        { "text that is not UTF-8", { { "cmd", "edit.trim" }, { "label", std::string("\xFF\xFE") } } },
        { "longer than a request line", { { "cmd", "edit.trim" }, { "label", std::string(5000, 'x') } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(Ledger::digest(testCase.request));
    }
    EXPECT_TRUE(Ledger::digest(json::object()));
    const Uuid id = Uuid::random();
    EXPECT_EQ(json::parse(AutomationOperationReplies::uncanonicalizedRequestResponse(id)),
        json({ { "ok", false }, { "code", "invalid_arguments" }, { "error", "the operation request could not be canonicalized" }, { "operationId", id.string() } }));
}

TEST(AutomationOperationLedger, TheSameRequestReplaysItsFirstReplyByteForByte)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const Uuid id = Uuid::random();
    const auto first = digestOf(json::parse(R"({"cmd":"edit.trim","projectId":"A","start":1})"));
    EXPECT_EQ(ledger.claim(direct, id, first, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Claimed {} });
    const std::string reply = R"({"ok":true,"operationId":")" + id.string() + R"(",  "kept":"as sent"})";
    ledger.complete(direct, id, first, reply);

    const auto again = digestOf(json::parse(R"({"start":1,"projectId":"A","cmd":"edit.trim"})"));
    const auto outcome = ledger.claim(direct, id, again, AutomationWireCommand::editTrim, {});
    EXPECT_EQ(outcome, Ledger::ClaimOutcome { Ledger::Replay { reply } });
    EXPECT_EQ(AutomationOperationReplies::claimResponse(outcome, id, AutomationWireCommand::editTrim, {}), reply);
    EXPECT_EQ(ledger.entryCount(), 1u);
    EXPECT_EQ(ledger.status(direct, id), (Ledger::Status { Ledger::StatusTerminal { "edit.trim", reply } }));
}

TEST(AutomationOperationLedger, AnotherPayloadUnderTheSameIdConflictsWithTheFirstCommand)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const Uuid id = Uuid::random();
    ledger.claim(direct, id, digestOf(json::parse(R"({"cmd":"edit.trim","start":1})")), AutomationWireCommand::editTrim, {});
    struct Case {
        const char* name;
        json request;
        AutomationWireCommand command;
    };
    const Case cases[] = {
        { "another argument", json::parse(R"({"cmd":"edit.trim","start":2})"), AutomationWireCommand::editTrim },
        { "another command", json::parse(R"({"cmd":"edit.split","start":1})"), AutomationWireCommand::editSplit },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ledger.claim(direct, id, digestOf(testCase.request), testCase.command, {}), Ledger::ClaimOutcome { Ledger::Conflict { "edit.trim" } });
    }
    EXPECT_EQ(ledger.entryCount(), 1u);
    EXPECT_EQ(ledger.status(direct, id), Ledger::Status { Ledger::StatusInFlight { "edit.trim" } });
}

TEST(AutomationOperationLedger, EveryRefusalReplyNamesItsCodeTextsAndIdentities)
{
    const Uuid id = Uuid::random();
    const std::string operationId = id.string();
    const Identity stored { "AAAAAAAA-0000-0000-0000-000000000001", std::nullopt, "/stored/take.kestrovane" };
    const Identity request { "BBBBBBBB-0000-0000-0000-000000000002", "CCCCCCCC-0000-0000-0000-000000000003", "/request/out.mp4" };
    struct Case {
        const char* name;
        Ledger::ClaimOutcome outcome;
        AutomationWireCommand command;
        json reply;
    };
    const Case cases[] = {
        { "result unknown, success known", Ledger::ResultUnknown { "project.save", true, stored }, AutomationWireCommand::projectSave,
            { { "ok", false }, { "code", "operation_result_unknown" }, { "error", "this operation ran but its terminal result is no longer retained" },
                { "details", "Do not retry. Inspect the recording, exact project, save path, or export job before deciding the next action." },
                { "operationId", operationId }, { "command", "project.save" }, { "resultSucceeded", true },
                { "projectId", *stored.projectID }, { "destinationPath", *stored.path } } },
        { "result unknown, success not known", Ledger::ResultUnknown { "project.open", std::nullopt, stored }, AutomationWireCommand::projectOpen,
            { { "ok", false }, { "code", "operation_result_unknown" }, { "error", "this operation ran but its terminal result is no longer retained" },
                { "details", "Do not retry. Inspect the recording, exact project, save path, or export job before deciding the next action." },
                { "operationId", operationId }, { "command", "project.open" }, { "projectId", *stored.projectID }, { "path", *stored.path } } },
        { "in flight", Ledger::StillInFlight { "export.start" }, AutomationWireCommand::exportStart,
            { { "ok", false }, { "code", "operation_in_flight" }, { "error", "this exact operation is still in flight" },
                { "details", "Query status with the same operationId; do not submit a replacement operation." }, { "operationId", operationId },
                { "command", "export.start" }, { "projectId", *request.projectID }, { "jobId", *request.jobID }, { "path", *request.path } } },
        { "conflict names the earlier command", Ledger::Conflict { "edit.trim" }, AutomationWireCommand::editSplit,
            { { "ok", false }, { "code", "operation_conflict" }, { "error", "operationId was already claimed by different arguments" },
                { "details", "Never reuse an operationId for a different payload." }, { "operationId", operationId }, { "command", "edit.trim" },
                { "projectId", *request.projectID }, { "jobId", *request.jobID } } },
        { "capacity reached has no command", Ledger::CapacityReached {}, AutomationWireCommand::captionsExport,
            { { "ok", false }, { "code", "operation_capacity_reached" }, { "error", "the process-lifetime operation ledger is full" },
                { "details", "No mutation was dispatched. Restart Kestrovane before creating new operations; retain existing ids for domain recovery." },
                { "operationId", operationId }, { "projectId", *request.projectID }, { "jobId", *request.jobID }, { "path", *request.path } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto text = AutomationOperationReplies::claimResponse(testCase.outcome, id, testCase.command, request);
        ASSERT_TRUE(text);
        EXPECT_EQ(json::parse(*text), testCase.reply);
        // One compact object, as every reply line is.
        EXPECT_EQ(*text, testCase.reply.dump());
    }
    EXPECT_FALSE(AutomationOperationReplies::claimResponse(Ledger::Claimed {}, id, AutomationWireCommand::editTrim, request));
}

TEST(AutomationOperationLedger, RepliesUpToTheSingleLimitAreRetainedAndLargerOnesAreNot)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const auto retained = claimAndComplete(ledger, opaqueReplyOfSize(16'777'216));
    EXPECT_TRUE(std::holds_alternative<Ledger::StatusTerminal>(ledger.status(direct, retained.id)));
    EXPECT_EQ(ledger.retainedResultBytes(), 16'777'216u);

    const auto tooLarge = claimAndComplete(ledger, replyOfSize(16'777'217, false));
    EXPECT_EQ(ledger.status(direct, tooLarge.id), (Ledger::Status { Ledger::StatusResultUnavailable { "edit.trim", false } }));
    EXPECT_EQ(ledger.retainedResultBytes(), 16'777'216u);
    const auto replay = ledger.claim(direct, tooLarge.id, tooLarge.digest, AutomationWireCommand::editTrim, {});
    EXPECT_EQ(replay, (Ledger::ClaimOutcome { Ledger::ResultUnknown { "edit.trim", false, {} } }));
}

TEST(AutomationOperationLedger, AFullBudgetEvictsTheOldestFinishedRepliesUntilTheNewOneFits)
{
    {
        SCOPED_TRACE("32 MiB retained, then a reply of 1 byte");
        Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
        const auto first = claimAndComplete(ledger, opaqueReplyOfSize(16'777'216));
        const auto second = claimAndComplete(ledger, opaqueReplyOfSize(16'777'216));
        EXPECT_EQ(ledger.retainedResultBytes(), 33'554'432u);
        const auto small = claimAndComplete(ledger, "1");
        EXPECT_EQ(ledger.status(direct, first.id), (Ledger::Status { Ledger::StatusResultUnavailable { "edit.trim", std::nullopt } }));
        EXPECT_TRUE(std::holds_alternative<Ledger::StatusTerminal>(ledger.status(direct, second.id)));
        EXPECT_EQ(ledger.status(direct, small.id), (Ledger::Status { Ledger::StatusTerminal { "edit.trim", "1" } }));
        EXPECT_EQ(ledger.retainedResultBytes(), 16'777'217u);
        EXPECT_EQ(ledger.claim(direct, first.id, first.digest, AutomationWireCommand::editTrim, {}),
            (Ledger::ClaimOutcome { Ledger::ResultUnknown { "edit.trim", std::nullopt, {} } }));
    }
    {
        SCOPED_TRACE("several evicted in completion order");
        Ledger ledger(100, 100, 10);
        const auto a = claimAndComplete(ledger, replyOfSize(30, true).substr(0, 10));
        const auto b = claimAndComplete(ledger, replyOfSize(25, false));
        const auto c = claimAndComplete(ledger, std::string(65, 'c'));
        const auto d = claimAndComplete(ledger, std::string(25, 'd'));
        EXPECT_TRUE(std::holds_alternative<Ledger::StatusResultUnavailable>(ledger.status(direct, a.id)));
        EXPECT_TRUE(std::holds_alternative<Ledger::StatusResultUnavailable>(ledger.status(direct, b.id)));
        EXPECT_TRUE(std::holds_alternative<Ledger::StatusTerminal>(ledger.status(direct, c.id)));
        EXPECT_TRUE(std::holds_alternative<Ledger::StatusTerminal>(ledger.status(direct, d.id)));
        EXPECT_EQ(ledger.retainedResultBytes(), 90u);
        // Eviction keeps what was known of success; a malformed reply had none.
        EXPECT_EQ(ledger.status(direct, a.id), (Ledger::Status { Ledger::StatusResultUnavailable { "edit.trim", std::nullopt } }));
        EXPECT_EQ(ledger.status(direct, b.id), (Ledger::Status { Ledger::StatusResultUnavailable { "edit.trim", false } }));
    }
}

TEST(AutomationOperationLedger, TheEntryLimitCountsClaimsButNotAbandonedOnes)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const Sha256Digest digest = digestOf({ { "cmd", "edit.trim" } });
    const Uuid abandoned = Uuid::random();
    ASSERT_EQ(ledger.claim(direct, abandoned, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Claimed {} });
    // Abandoning with another digest, or a finished entry, keeps it.
    ledger.abandon(direct, abandoned, digestOf({ { "cmd", "edit.split" } }));
    EXPECT_EQ(ledger.entryCount(), 1u);
    ledger.abandon(direct, abandoned, digest);
    EXPECT_EQ(ledger.entryCount(), 0u);
    EXPECT_EQ(ledger.status(direct, abandoned), Ledger::Status { Ledger::Unseen {} });

    Uuid finished;
    for (std::size_t index = 0; index < Ledger::defaultEntryLimit; ++index) {
        finished = Uuid::random();
        ASSERT_EQ(ledger.claim(direct, finished, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Claimed {} });
    }
    ledger.complete(direct, finished, digest, R"({"ok":true})");
    ledger.abandon(direct, finished, digest);
    EXPECT_EQ(ledger.entryCount(), 65'536u);
    EXPECT_EQ(ledger.claim(direct, Uuid::random(), digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::CapacityReached {} });
    // Existing ids keep working.
    EXPECT_EQ(ledger.claim(direct, finished, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Replay { R"({"ok":true})" } });
}

TEST(AutomationOperationLedger, CompletingAnythingButTheInFlightEntryChangesNothing)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const Uuid id = Uuid::random();
    const auto digest = digestOf({ { "cmd", "edit.trim" } });
    ledger.complete(direct, id, digest, R"({"ok":true})");
    EXPECT_EQ(ledger.status(direct, id), Ledger::Status { Ledger::Unseen {} });
    ledger.claim(direct, id, digest, AutomationWireCommand::editTrim, {});
    ledger.complete(direct, id, digestOf({ { "cmd", "edit.split" } }), R"({"ok":false})");
    EXPECT_EQ(ledger.status(direct, id), Ledger::Status { Ledger::StatusInFlight { "edit.trim" } });
    EXPECT_EQ(ledger.claim(direct, id, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::StillInFlight { "edit.trim" } });
    ledger.complete(direct, id, digest, R"({"ok":true})");
    ledger.complete(direct, id, digest, R"({"ok":false})");
    EXPECT_EQ(ledger.status(direct, id), (Ledger::Status { Ledger::StatusTerminal { "edit.trim", R"({"ok":true})" } }));
    EXPECT_EQ(ledger.retainedResultBytes(), 11u);
}

TEST(AutomationOperationLedger, TheSameIdInAnotherScopeIsAnotherOperation)
{
    Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
    const Uuid id = Uuid::random();
    const auto digest = digestOf({ { "cmd", "edit.trim" } });
    const Ledger::Scope scopes[] = { direct, agent(100), agent(101), Ledger::Isolated { Uuid::random() }, Ledger::Isolated { Uuid::random() } };
    for (const auto& scope : scopes)
        EXPECT_EQ(ledger.claim(scope, id, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Claimed {} });
    EXPECT_EQ(ledger.entryCount(), 5u);
    ledger.complete(agent(100), id, digest, R"({"ok":true})");
    EXPECT_TRUE(std::holds_alternative<Ledger::StatusTerminal>(ledger.status(agent(100), id)));
    EXPECT_EQ(ledger.status(agent(101), id), Ledger::Status { Ledger::StatusInFlight { "edit.trim" } });
    EXPECT_EQ(ledger.claim(agent(100), id, digest, AutomationWireCommand::editTrim, {}), Ledger::ClaimOutcome { Ledger::Replay { R"({"ok":true})" } });
}

TEST(AutomationOperationLedger, CompletionFillsTheRecoveryIdentityFromTheReplyByCommand)
{
    test::TemporaryDirectory folder;
    const std::string saved = automationNormalizedPath((folder / "Saved.kestrovane").native(), AutomationFilePathPurpose::projectSave);
    const std::string destination = automationNormalizedPath((folder / "Destination.kestrovane").native(), AutomationFilePathPurpose::projectSave);
    const std::string project = "aaaaaaaa-1111-2222-3333-444444444444";
    const std::string job = "bbbbbbbb-1111-2222-3333-444444444444";
    const std::string canonicalProject = "AAAAAAAA-1111-2222-3333-444444444444";
    const std::string canonicalJob = "BBBBBBBB-1111-2222-3333-444444444444";
    struct Case {
        const char* name;
        AutomationWireCommand command;
        Identity claimed;
        json reply;
        Identity expected;
    };
    const Case cases[] = {
        { "project.save takes savedPath", AutomationWireCommand::projectSave, {},
            { { "ok", true }, { "projectId", project }, { "savedPath", saved }, { "destinationPath", destination } }, { canonicalProject, std::nullopt, saved } },
        { "project.save falls back to destinationPath", AutomationWireCommand::projectSave, {},
            { { "ok", false }, { "savedPath", "Saved.kestrovane" }, { "destinationPath", destination } }, { std::nullopt, std::nullopt, destination } },
        { "a path holding NUL is not taken", AutomationWireCommand::projectSave, {}, { { "destinationPath", saved + std::string(1, '\0') } }, {} },
        { "a path over 1,024 scalars is not taken", AutomationWireCommand::projectSave, {},
            { { "destinationPath", "/" + std::string(1024, 'a') + ".kestrovane" } }, {} },
        { "a path that is not normalized is not taken", AutomationWireCommand::projectSave, {},
            { { "destinationPath", folder.path().native() + "/./Saved.kestrovane" } }, {} },
        { "a save path without the package extension is not normalized", AutomationWireCommand::projectSave, {},
            { { "destinationPath", folder.path().native() + "/Saved" } }, {} },
        { "what the request carried is kept", AutomationWireCommand::projectSave, { "CCCCCCCC-1111-2222-3333-444444444444", std::nullopt, "/kept.kestrovane" },
            { { "projectId", project }, { "savedPath", saved } }, { "CCCCCCCC-1111-2222-3333-444444444444", std::nullopt, "/kept.kestrovane" } },
        { "export.start takes the job and the path", AutomationWireCommand::exportStart, {},
            { { "projectId", project }, { "jobId", job }, { "path", "/exports/out.mp4" } }, { canonicalProject, canonicalJob, "/exports/out.mp4" } },
        { "an identifier that is not a UUID string is not taken", AutomationWireCommand::exportStart, {},
            { { "projectId", " " + project }, { "jobId", 7 } }, {} },
        { "a command without path keys records none", AutomationWireCommand::editTrim, {}, { { "projectId", project }, { "path", "/a.mp4" } },
            { canonicalProject, std::nullopt, std::nullopt } },
        { "a command without project binding records no project", AutomationWireCommand::recordPause, {}, { { "projectId", project } }, {} },
        { "a reply that is not an object changes nothing", AutomationWireCommand::projectSave, {}, json::array({ saved }), {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Ledger ledger(Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, Ledger::defaultEntryLimit);
        const Uuid id = Uuid::random();
        const auto digest = digestOf({ { "cmd", rawValue(testCase.command) } });
        ledger.claim(direct, id, digest, testCase.command, testCase.claimed);
        EXPECT_EQ(ledger.recoveryIdentity(direct, id), testCase.claimed);
        ledger.complete(direct, id, digest, testCase.reply.dump(-1, ' ', false, json::error_handler_t::replace));
        EXPECT_EQ(ledger.recoveryIdentity(direct, id), testCase.expected);
    }
    Ledger empty(1, 1, 1);
    EXPECT_FALSE(empty.recoveryIdentity(direct, Uuid::random()));
}

}
