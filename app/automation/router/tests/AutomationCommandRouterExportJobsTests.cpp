#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include "platform/paths/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrovane::automationCommandRouterExportJobsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::RecordingCommandHandlers;
using test::replyOf;
using test::RouterLog;
using State = AutomationExportStatus::State;

const std::string projectText = "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B";
const Uuid projectID = *Uuid::fromString(projectText);
const std::string jobText = "1F0E3C6A-8F52-4D7B-9C1E-2A3B4C5D6E7F";
const Uuid jobID = *Uuid::fromString(jobText);
const std::string consumedMessage = "jobId was already consumed by an earlier export.start; inspect its status and generate a new UUID for a new export";

struct ExportJobsTest : ::testing::Test {
    test::TestLeases leases;
    RecordingCommandHandlers handlers;
    RouterLog log;

    json sent(std::string_view command, json request)
    {
        return json::parse(
            replyOf([&](Completion completion) { exportCommandResponse(command, request, handlers, leases.ready, std::move(completion)); }));
    }
    json start(json request) { return sent("export.start", std::move(request)); }
    json status() { return sent("export.status", { { "projectId", projectText }, { "jobId", jobText } }); }
    json cancel() { return sent("export.cancel", { { "projectId", projectText }, { "jobId", jobText } }); }
};

json startRequest(json path)
{
    return { { "projectId", projectText }, { "jobId", jobText }, { "path", std::move(path) } };
}

json identityFailure(const std::string& message, const std::string& code = "edit_failed")
{
    return { { "ok", false }, { "code", code }, { "error", message }, { "projectId", projectText }, { "jobId", jobText } };
}

TEST_F(ExportJobsTest, AStartEchoesTheBoundIdentityInUpperCaseWithTheCanonicalPath)
{
    const auto reply = start({ { "projectId", "  " + projectText + "\n" }, { "jobId", " 1f0e3c6a-8f52-4d7b-9c1e-2a3b4c5d6e7f " }, { "path", " /tmp//out/./a.mp4 " } });
    EXPECT_EQ(reply, (json { { "ok", true }, { "started", true }, { "projectId", projectText }, { "jobId", jobText }, { "path", "/tmp/out/a.mp4" } }));
    EXPECT_EQ(handlers.startedExportPaths, (std::vector<std::string> { "/tmp/out/a.mp4" }));
    EXPECT_EQ(log.lines, (std::vector<std::string> { "info: [auto] export.start OK — path=<private>" }));
    EXPECT_FALSE(reply.contains("reasonCode"));
}

TEST_F(ExportJobsTest, RelativeAndHomePathsBecomeCanonicalAndAbsolute)
{
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const std::string home = Paths::homeDirectory().string();
    struct Case {
        const char* name;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        { "relative", "exports/../a.mp4", std::string(folder) + "/a.mp4" },
        { "home", "~/Movies/a.mp4", home + "/Movies/a.mp4" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(canonicalExportOutputPath(testCase.path), testCase.expected);
        const auto job = Uuid::random();
        const auto reply = start({ { "projectId", projectText }, { "jobId", job.string() }, { "path", testCase.path } });
        EXPECT_EQ(reply["path"], testCase.expected);
    }
}

TEST_F(ExportJobsTest, AMissingIdentityEndsTheCommandBeforeAnythingIsClaimed)
{
    struct Case {
        const char* name;
        json request;
    };
    const Case cases[] = {
        { "no ids", json::object() },
        { "no job", { { "projectId", projectText } } },
        { "numeric job", { { "projectId", projectText }, { "jobId", 7 } } },
        { "job not a UUID", { { "projectId", projectText }, { "jobId", "job-1" } } },
        { "blank project", { { "projectId", "  " }, { "jobId", jobText } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const std::string command : { "export.start", "export.status", "export.cancel" }) {
            auto request = testCase.request;
            request["path"] = "/tmp/a.mp4";
            EXPECT_EQ(sent(command, request), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", command + " requires projectId and a caller-generated jobId UUID" } }));
        }
    }
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(sent("export.pause", json::object()), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "unknown export command: export.pause" } }));
}

TEST_F(ExportJobsTest, AWhiteSpacePathClaimsTheJobAndFailsIt)
{
    const std::string message = "export.start requires a non-empty \"path\"";
    EXPECT_EQ(start(startRequest("   ")), identityFailure(message));
    EXPECT_EQ(log.lines, (std::vector<std::string> { "error: [auto] export.start FAILED error=<private>" }));
    EXPECT_EQ(status(), (json { { "ok", true }, { "state", "failed" }, { "message", message }, { "projectId", projectText }, { "jobId", jobText } }));
    // The id stays consumed.
    EXPECT_EQ(start(startRequest("/tmp/a.mp4")), identityFailure(consumedMessage, "command_failed"));
    EXPECT_TRUE(handlers.startedExportPaths.empty());
}

TEST_F(ExportJobsTest, ASecondStartOfABoundJobNamesTheBoundIdentityAndRecordsNothing)
{
    ASSERT_EQ(start(startRequest("/tmp/a.mp4"))["ok"], true);
    handlers.calls.clear();
    log.lines.clear();
    const auto reply = start(startRequest("/tmp/b.mp4"));
    EXPECT_EQ(reply,
        (json { { "ok", false }, { "code", "export_job_consumed" },
            { "error",
                "jobId was already consumed by an earlier export.start; inspect export.status for that exact job. A new export requires a fresh "
                "jobId, while an exact replay must preserve the original operationId and all arguments." },
            { "projectId", projectText }, { "jobId", jobText } }));
    EXPECT_EQ(handlers.calls, (std::vector<std::string> { "automationClaimExportJob" }));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ExportJobsTest, SettingsAreReadAfterTheClaim)
{
    ASSERT_EQ(start({ { "projectId", projectText }, { "jobId", jobText }, { "path", "/tmp/a.mp4" }, { "quality", "0.8" } })["ok"], true);
    ASSERT_EQ(handlers.startedExportSettings.size(), 1u);
    EXPECT_EQ(handlers.startedExportSettings[0].quality, 0.8);

    const auto job = Uuid::random();
    const json badFormat { { "projectId", projectText }, { "jobId", job.string() }, { "path", "/tmp/b.mp4" }, { "format", 7 } };
    EXPECT_EQ(start(badFormat), (json { { "ok", false }, { "code", "edit_failed" }, { "error", "\"format\" must be a string" }, { "projectId", projectText }, { "jobId", job.string() } }));
    EXPECT_EQ(handlers.exportJobs.at(job).finalStatus->message, "\"format\" must be a string");
    EXPECT_EQ(handlers.startedExportSettings.size(), 1u);
}

TEST_F(ExportJobsTest, AStartThatFailsIsRecordedAndRepliesWithTheRequestedIdentity)
{
    handlers.exportStartError = std::make_exception_ptr(AutomationCommandError::editFailed("the destination is an input of a running export"));
    const auto reply = start(startRequest("/tmp/a.mp4"));
    EXPECT_EQ(reply, identityFailure("the destination is an input of a running export"));
    EXPECT_EQ(status()["state"], "failed");
    EXPECT_EQ(start(startRequest("/tmp/a.mp4")), identityFailure(consumedMessage, "command_failed"));

    // A job of another project: the claim's own text, nothing recorded for it.
    handlers.exportStartError = nullptr;
    const std::string otherProject = Uuid::random().string();
    EXPECT_EQ(start({ { "projectId", otherProject }, { "jobId", jobText }, { "path", "/tmp/a.mp4" } }),
        (json { { "ok", false }, { "code", "command_failed" }, { "error", "jobId was already used by a different project; generate a new UUID" }, { "projectId", otherProject },
            { "jobId", jobText } }));
}

TEST_F(ExportJobsTest, StatusRepliesCarryWhatIsKnown)
{
    AutomationExportStatus unverified { State::failed };
    unverified.message = "the export could not be confirmed";
    unverified.code = "outcome_unknown";
    unverified.recoveryPaths = std::vector<std::string> { "/tmp/a.mp4.partial" };
    unverified.details = "Do not retry export.start.";
    AutomationExportStatus silent = unverified;
    silent.message.reset();
    AutomationExportStatus done { State::done };
    done.outputPath = "/tmp/a.mp4";
    done.warning = ExportRecoveryWarning { "recovery_kept", "kept", { "/tmp/r" }, "/tmp/j" };
    const RequestedExportJobIdentity identity { projectID, jobID };
    struct Case {
        const char* name;
        AutomationExportStatus status;
        json expected;
    };
    const Case cases[] = {
        { "exporting", { State::exporting, 0.25 }, { { "ok", true }, { "state", "exporting" }, { "progress", 0.25 } } },
        { "idle", { State::idle }, { { "ok", true }, { "state", "idle" } } },
        { "cancelled", { State::cancelled }, { { "ok", true }, { "state", "cancelled" } } },
        { "done with a warning", done,
            { { "ok", true }, { "state", "done" }, { "outputPath", "/tmp/a.mp4" },
                { "warning", { { "code", "recovery_kept" }, { "message", "kept" }, { "recoveryPaths", { "/tmp/r" } }, { "journalPath", "/tmp/j" } } } } },
        { "unverified", unverified,
            { { "ok", false }, { "state", "failed" }, { "message", "the export could not be confirmed" }, { "code", "outcome_unknown" },
                { "error", "the export could not be confirmed" }, { "recoveryPaths", { "/tmp/a.mp4.partial" } }, { "details", "Do not retry export.start." } } },
        { "unverified without a message", silent,
            { { "ok", false }, { "state", "failed" }, { "code", "outcome_unknown" }, { "error", "The export outcome could not be verified safely." },
                { "recoveryPaths", { "/tmp/a.mp4.partial" } }, { "details", "Do not retry export.start." } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto expected = testCase.expected;
        expected["projectId"] = projectText;
        expected["jobId"] = jobText;
        EXPECT_EQ(json::parse(exportStatusResponse(testCase.status, identity)), expected);
    }
}

TEST_F(ExportJobsTest, StatusAndCancelFollowTheJob)
{
    const json unknown { { "ok", false }, { "code", "export_job_unknown" },
        { "error", "Kestrovane has no running export job with this projectId and jobId; export jobs are not retained across Kestrovane restarts" },
        { "details",
            "This is terminal: stop polling this job. Do not start another export automatically — inspect the destination path first, then use a "
            "fresh jobId if a new export is justified." },
        { "projectId", projectText }, { "jobId", jobText } };
    EXPECT_EQ(status(), unknown);
    EXPECT_EQ(cancel(), unknown);

    ASSERT_EQ(start(startRequest("/tmp/a.mp4"))["ok"], true);
    EXPECT_EQ(status(), (json { { "ok", true }, { "state", "exporting" }, { "progress", 0.5 }, { "projectId", projectText }, { "jobId", jobText } }));
    log.lines.clear();
    EXPECT_EQ(cancel(), (json { { "ok", true }, { "cancelled", true }, { "projectId", projectText }, { "jobId", jobText } }));
    EXPECT_EQ(log.lines, (std::vector<std::string> { "info: [auto] export.cancel OK" }));

    handlers.exportJobs.at(jobID).finalStatus = AutomationExportStatus { State::done };
    EXPECT_EQ(cancel()["cancelled"], false);
    // Another project never sees this job.
    EXPECT_EQ(sent("export.status", { { "projectId", Uuid::random().string() }, { "jobId", jobText } })["code"], "export_job_unknown");
}

TEST_F(ExportJobsTest, ABuildWithoutExportJobsSaysSo)
{
    AutomationCommandHandlers base;
    const auto reply = json::parse(
        replyOf([&](Completion completion) { exportCommandResponse("export.status", startRequest("/tmp/a.mp4"), base, leases.ready, std::move(completion)); }));
    EXPECT_EQ(reply, (json { { "ok", false }, { "code", "edit_failed" }, { "error", "automationExportStatus is not available in this build" }, { "reasonCode", "edit_failed" } }));
}

}
}
