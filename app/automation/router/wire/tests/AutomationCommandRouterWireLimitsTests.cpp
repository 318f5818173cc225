#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include "platform/paths/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrovane::automationCommandRouterWireLimitsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using enum AutomationWireCommand;
using Ledger = AutomationOperationLedger;

std::string repeated(std::string_view unit, std::size_t count)
{
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += unit;
    return text;
}

TEST(AutomationCommandRouterWireLimits, ChecksRunInOrderOnStringsOnly)
{
    const std::string longPath = "/" + repeated("\xc3\xa9", 1023);
    struct Case {
        const char* name;
        AutomationWireCommand command;
        json request;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        { "path of 1,024 scalars", exportStart, { { "path", longPath } }, std::nullopt },
        { "path of 1,025 scalars", projectSave, { { "path", longPath + "a" } }, "path exceeds the 1024-character limit" },
        { "trimmed path fits", exportStart, { { "path", "  " + longPath + "  " } }, std::nullopt },
        { "raw caption path does not trim", captionsExport, { { "path", " " + longPath } }, "path exceeds the 1024-character limit" },
        { "relative path grows past the limit", captionsExport, { { "path", repeated("a", 1024) } }, "normalized path exceeds the 1024-character limit" },
        { "line feed in a path", projectOpen, { { "path", "/tmp/a\nb" } }, "path must not contain control characters; found U+000A" },
        { "delete in a path", captionsExport, { { "path", "/tmp/a\x7f" } }, "path must not contain control characters; found U+007F" },
        { "numeric path", projectOpen, { { "path", 42 } }, std::nullopt },
        { "path of another command", editLook, { { "path", "/tmp/a\nb" } }, std::nullopt },
        { "C1 control in caption text", editCaptions, { { "text", "a\xc2\x85" "b" } }, "caption text must not contain control characters" },
        { "C1 control in annotation text", editAnnotate, { { "text", "a\xc2\x85" "b" } }, std::nullopt },
        { "tab in annotation text", editVideoAnnotate, { { "text", "a\tb" } }, "annotation text must not contain control characters; found U+0009" },
        { "annotation text of 513 scalars", editAnnotate, { { "text", repeated("a", 513) } }, "annotation text exceeds the 512-character limit" },
        { "caption text of 513 scalars", editCaptions, { { "text", repeated("a", 513) } }, "annotation text exceeds the 512-character limit" },
        { "label of 120 with spaces", recordMark, { { "label", "  " + repeated("m", 120) + "  " } }, std::nullopt },
        { "label of 121", recordMark, { { "label", repeated("m", 121) } }, "marker label exceeds the 120-character limit" },
        { "label with escape", recordMark, { { "label", "a\x1b" } }, "marker label must not contain control characters; found U+001B" },
        { "preset of 129", editStyle, { { "preset", repeated("p", 129) } }, "preset exceeds the 128-character limit" },
        { "preset with NUL", editBorder, { { "preset", std::string("a\0b", 3) } }, "preset must not contain control characters; found U+0000" },
        { "color of 65", editBackground, { { "color", repeated("c", 65) } }, "color exceeds the 64-character limit" },
        { "color of 64", editAnnotate, { { "color", repeated("c", 64) } }, std::nullopt },
        { "text is checked before color", editAnnotate, { { "text", "a\nb" }, { "color", repeated("c", 65) } },
            "annotation text must not contain control characters; found U+000A" },
        { "color on a command without it", editLook, { { "color", repeated("c", 65) } }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(wireLimitFailure(testCase.command, testCase.request), testCase.expected);
    }
}

TEST(AutomationCommandRouterWireLimits, RecoveryIdentityIsCanonical)
{
    const std::string projectID = "7c3c8f9a-1b2d-4e5f-8a9b-0c1d2e3f4a5b";
    const auto identity = recoveryIdentity(exportStart, { { "projectId", " " + projectID + " " }, { "jobId", "not-a-uuid" }, { "path", " /tmp/out.mp4 " } });
    EXPECT_EQ(identity.projectID, "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(identity.jobID, std::nullopt);
    EXPECT_EQ(identity.path, "/tmp/out.mp4");

    EXPECT_EQ(recoveryIdentity(editLook, { { "path", "/tmp/out.mp4" } }).path, std::nullopt);
    EXPECT_EQ(recoveryIdentity(captionsExport, { { "path", "  " } }).path, std::nullopt);

    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    EXPECT_EQ(normalizedRecoveryPath("subtitles.srt", captionsExport), std::string(folder) + "/subtitles.srt");
    EXPECT_EQ(normalizedRecoveryPath("~/a.srt", captionsExport), Paths::homeDirectory().string() + "/a.srt");
}

struct OperationStatusTest : ::testing::Test {
    Ledger ledger { Ledger::defaultResultByteLimit, Ledger::defaultSingleResultByteLimit, 16 };
    Ledger::Scope scope = Ledger::DirectClient {};
    Uuid operationID = *Uuid::fromString("0A1B2C3D-4E5F-4a6b-8c7d-9e0f1a2b3c4d");

    json status(const std::string& id, const Ledger::Scope& asked)
    {
        return json::parse(operationStatusResponse({ { "cmd", "operation.status" }, { "operationId", id } }, asked, ledger));
    }

    Sha256Digest claim(const json& request, AutomationWireCommand command, const Ledger::RecoveryIdentity& identity)
    {
        const auto digest = *Ledger::digest(request);
        EXPECT_TRUE(std::holds_alternative<Ledger::Claimed>(ledger.claim(scope, operationID, digest, command, identity)));
        return digest;
    }
};

TEST_F(OperationStatusTest, UnseenIdsAreNoErrorAndEchoInUpperCase)
{
    const auto reply = status("  0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d \n", scope);
    EXPECT_EQ(reply,
        (json { { "ok", true }, { "operationId", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D" }, { "state", "unknown" }, { "reason", "unseen" },
            { "details", "Kestrovane has no process-lifetime record for this operation and cannot prove whether it ran. Do not retry automatically; inspect domain state first." } }));
    EXPECT_EQ(json::parse(operationStatusResponse({ { "operationId", "nope" } }, scope, ledger)),
        (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "operation.status requires an operationId UUID" } }));
    EXPECT_EQ(json::parse(operationStatusResponse(json::object(), scope, ledger)),
        (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "operation.status requires an operationId UUID" } }));
}

TEST_F(OperationStatusTest, InFlightThenDoneWithTheFirstRepliesText)
{
    const json request { { "cmd", "captions.export" }, { "operationId", operationID.string() }, { "projectId", "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B" },
        { "path", "/tmp/a.srt" } };
    const auto identity = recoveryIdentity(captionsExport, request);
    const auto digest = claim(request, captionsExport, identity);
    EXPECT_EQ(status(operationID.string(), scope),
        (json { { "ok", true }, { "operationId", operationID.string() }, { "projectId", "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B" },
            { "path", "/tmp/a.srt" }, { "state", "in_flight" }, { "command", "captions.export" } }));

    const auto reply = responseByAddingOperationID(R"({"ok":true,"operationId":"stale","cueCount":2})", operationID, identity, captionsExport);
    EXPECT_EQ(json::parse(reply), (json { { "ok", true }, { "operationId", operationID.string() }, { "cueCount", 2 } }));
    ledger.complete(scope, operationID, digest, reply);
    const auto done = status(operationID.string(), scope);
    EXPECT_EQ(done["state"], "done");
    EXPECT_EQ(done["command"], "captions.export");
    EXPECT_EQ(done["result"], json::parse(reply));

    const Ledger::Scope otherSession = Ledger::Isolated { Uuid::random() };
    EXPECT_EQ(status(operationID.string(), otherSession)["reason"], "unseen");
}

TEST_F(OperationStatusTest, ATrackedReplyThatIsNoObjectBecomesOutcomeUnknown)
{
    const json request { { "cmd", "project.save" }, { "operationId", operationID.string() }, { "projectId", "7c3c8f9a-1b2d-4e5f-8a9b-0c1d2e3f4a5b" },
        { "path", "/tmp/Demo.kestrovane" } };
    const auto identity = recoveryIdentity(projectSave, request);
    const auto digest = claim(request, projectSave, identity);
    const auto reply = responseByAddingOperationID("[1,2]", operationID, identity, projectSave);
    const json expected { { "ok", false }, { "code", "outcome_unknown" }, { "error", "Kestrovane could not retain the operation response" },
        { "details", "Do not retry. Query status with this operationId, then inspect domain state if unknown." },
        { "operationId", operationID.string() }, { "projectId", "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B" }, { "destinationPath", *identity.path } };
    EXPECT_EQ(json::parse(reply), expected);
    ledger.complete(scope, operationID, digest, reply);
    const auto done = status(operationID.string(), scope);
    EXPECT_EQ(done["state"], "done");
    EXPECT_EQ(done["result"], expected);
    EXPECT_FALSE(done.contains("destinationPath"));
    EXPECT_EQ(done["path"], *identity.path);

    EXPECT_EQ(json::parse(responseByAddingOperationID("not json", operationID, {}, std::nullopt)),
        (json { { "ok", false }, { "code", "outcome_unknown" }, { "error", "Kestrovane could not retain the operation response" },
            { "details", "Do not retry. Query status with this operationId, then inspect domain state if unknown." },
            { "operationId", operationID.string() } }));
}

TEST_F(OperationStatusTest, ATerminalReplyThatIsNoObjectReadsAsUnavailable)
{
    const json request { { "cmd", "edit.look" }, { "operationId", operationID.string() } };
    const auto digest = claim(request, editLook, {});
    ledger.complete(scope, operationID, digest, "plain text");
    const auto reply = status(operationID.string(), scope);
    EXPECT_EQ(reply["state"], "unknown");
    EXPECT_EQ(reply["reason"], "result_unavailable");
    EXPECT_EQ(reply["command"], "edit.look");
    EXPECT_FALSE(reply.contains("result"));
}

}
}
