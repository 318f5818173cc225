#include "app/state/AppState.h"
#include "app/state/automation/AutomationExportJobLedgerError.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/text/GraphemeCount.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace kestrovane::appStateAutomationExportJobsTests {
namespace {

using test::AppStateFixture;
using State = AutomationExportStatus::State;

const Uuid project = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000A");
const Uuid otherProject = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000000B");
const Uuid job = *Uuid::fromString("0A1B2C3D-0000-4000-8000-0000000000F1");

const std::string reused = "jobId was already used by a different project; generate a new UUID";
const std::string consumed = "jobId was already consumed by an earlier export.start; inspect its status and generate a new UUID for a new export";
const std::string capacity = "the automation export history reached its 1024-job safety limit; restart Kestrovane before starting another export";

// The ledger error's text, or "claimed" / "existing" for what the claim answered.
std::string claimOutcome(AppState& state, const Uuid& projectID, const Uuid& jobID, std::optional<std::string> path = "/tmp/out.mp4")
{
    try {
        return state.automationClaimExportJob(projectID, jobID, path).existing ? "existing" : "claimed";
    } catch (const AutomationExportJobLedgerError& error) {
        return error.message();
    }
}

TEST(AppStateAutomationExportJobs, ClaimsAreCheckedInOrder)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> arrange;
        Uuid claimingProject;
        std::string outcome;
    };
    const std::vector<Case> cases {
        { "a new job", [](AppState&) {}, project, "claimed" },
        { "a job bound to a run, whatever the path", [](AppState& state) {
             state.automationClaimExportJob(project, job, "/tmp/first.mp4");
             state.automationPinExport(project, job, 7);
         },
            project, "existing" },
        { "the same job before the pin", [](AppState& state) { state.automationClaimExportJob(project, job, std::nullopt); }, project, consumed },
        { "the same job after a failed start", [](AppState& state) {
             state.automationClaimExportJob(project, job, std::nullopt);
             state.automationRecordExportStartFailure(project, job, "no");
         },
            project, consumed },
        { "the same job after a cancel", [](AppState& state) {
             state.automationClaimExportJob(project, job, std::nullopt);
             state.automationCancelPreparingExport(project, job);
         },
            project, consumed },
        { "another project's preparing job", [](AppState& state) { state.automationClaimExportJob(project, job, std::nullopt); }, otherProject,
            reused },
        { "another project's started job", [](AppState& state) {
             state.automationClaimExportJob(project, job, std::nullopt);
             state.automationPinExport(project, job, 1);
         },
            otherProject, reused },
        { "another project's finished job", [](AppState& state) {
             state.automationClaimExportJob(project, job, std::nullopt);
             auto identity = state.automationPinExport(project, job, 1);
             state.automationCacheTerminalExportStatus({ .state = State::done }, identity);
         },
            otherProject, reused },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateFixture fixture;
        testCase.arrange(*fixture.state);
        const auto before = fixture.state->automationSessionContext.exportJobsByID;
        EXPECT_EQ(claimOutcome(*fixture.state, testCase.claimingProject, job, "/tmp/second.mp4"), testCase.outcome);
        if (testCase.outcome != "claimed")
            EXPECT_EQ(fixture.state->automationSessionContext.exportJobsByID, before);
    }
}

TEST(AppStateAutomationExportJobs, AnotherProjectsJobIsUnknownToEveryQuestion)
{
    AppStateFixture fixture;
    auto& state = *fixture.state;
    state.automationClaimExportJob(project, job, "/tmp/out.mp4");

    EXPECT_FALSE(state.automationExportJobResolution(otherProject, job));
    EXPECT_FALSE(state.automationRequestedExportOutputPath(otherProject, job));
    EXPECT_FALSE(state.automationCancelPreparingExport(otherProject, job));
    state.automationRecordExportStartFailure(otherProject, job, "not yours");
    EXPECT_EQ(state.automationExportJobResolution(project, job), AutomationExportJobResolution { AutomationExportJobPreparing {} });
    EXPECT_EQ(state.automationRequestedExportOutputPath(project, job), "/tmp/out.mp4");
}

TEST(AppStateAutomationExportJobs, AFullLedgerRefusesNewJobsWhileStoredOnesStillAnswer)
{
    AppStateFixture fixture;
    auto& state = *fixture.state;
    const Uuid started = Uuid::random();
    const Uuid preparing = Uuid::random();
    state.automationClaimExportJob(project, started, std::nullopt);
    state.automationPinExport(project, started, 3);
    state.automationClaimExportJob(project, preparing, std::nullopt);
    while (state.automationSessionContext.exportJobsByID.size() < AppState::automationExportJobCapacity)
        state.automationClaimExportJob(otherProject, Uuid::random(), std::nullopt);

    EXPECT_EQ(claimOutcome(state, project, Uuid::random()), capacity);
    EXPECT_EQ(state.automationSessionContext.exportJobsByID.size(), 1024u);
    EXPECT_EQ(claimOutcome(state, project, started), "existing");
    EXPECT_EQ(claimOutcome(state, project, preparing), consumed);
    EXPECT_EQ(state.automationCancelPreparingExport(project, preparing), true);
}

TEST(AppStateAutomationExportJobs, AStartFailureKeepsTheFirstMessageCutToWholeGraphemes)
{
    AppStateFixture fixture;
    auto& state = *fixture.state;
    // A flag (two regional indicators) and an "e" with two combining marks, a thousand times each.
    std::string message;
    for (int index = 0; index < 1000; ++index)
        message += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "e\xCC\x81\xCC\xA3";
    // A truncated sequence right at the cut must not be split either.
    std::string shortWithInvalidTail = "ab\xE2\x82";

    state.automationClaimExportJob(project, job, std::nullopt);
    state.automationRecordExportStartFailure(project, job, message);
    state.automationRecordExportStartFailure(project, job, "second");

    const auto resolution = state.automationExportJobResolution(project, job);
    ASSERT_TRUE(resolution);
    const auto* failed = std::get_if<AutomationExportStatus>(&*resolution);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, State::failed);
    ASSERT_TRUE(failed->message);
    EXPECT_EQ(graphemeCount(*failed->message), 1024u);
    EXPECT_EQ(*failed->message, message.substr(0, failed->message->size()));
    EXPECT_EQ(failed->message->size(), 512u * (8 + 5));
    EXPECT_EQ(AutomationExportStatus::encode(*failed).size(), 2u);

    const Uuid other = Uuid::random();
    state.automationClaimExportJob(project, other, std::nullopt);
    state.automationRecordExportStartFailure(project, other, shortWithInvalidTail);
    EXPECT_EQ(std::get<AutomationExportStatus>(*state.automationExportJobResolution(project, other)).message, shortWithInvalidTail);
}

TEST(AppStateAutomationExportJobs, APinBindsTheJobKeepsItsPathAndIsNeverMarkedFailedByAStartFailure)
{
    AppStateFixture fixture;
    auto& state = *fixture.state;
    state.automationClaimExportJob(project, job, "/tmp/asked.gif");

    const auto identity = state.automationPinExport(project, job, 42);

    EXPECT_EQ(identity, (AutomationExportJobIdentity { project, job, 42 }));
    EXPECT_EQ(state.automationSessionContext.exportJob, identity);
    EXPECT_EQ(state.automationRequestedExportOutputPath(project, job), "/tmp/asked.gif");
    state.automationRecordExportStartFailure(project, job, "late");
    EXPECT_EQ(state.automationExportJobResolution(project, job), AutomationExportJobResolution { identity });
    EXPECT_EQ(state.automationCancelPreparingExport(project, job), false);
}

TEST(AppStateAutomationExportJobs, OnlyTheFirstFinalStatusOfTheBoundRunIsCached)
{
    struct Case {
        const char* name;
        std::vector<std::pair<AutomationExportStatus, std::uint64_t>> offered;
        std::optional<AutomationExportStatus> cached;
    };
    const AutomationExportStatus exporting { .state = State::exporting, .progress = 0.5 };
    const AutomationExportStatus idle { .state = State::idle };
    const AutomationExportStatus done { .state = State::done, .outputPath = "/tmp/out.mp4" };
    const AutomationExportStatus failed { .state = State::failed, .message = "no" };
    const std::vector<Case> cases {
        { "an exporting status", { { exporting, 5 } }, std::nullopt },
        { "another run's status", { { done, 4 } }, std::nullopt },
        { "an idle status", { { idle, 5 } }, idle },
        { "a second final status", { { done, 5 }, { failed, 5 } }, done },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AppStateFixture fixture;
        auto& state = *fixture.state;
        state.automationClaimExportJob(project, job, std::nullopt);
        state.automationPinExport(project, job, 5);
        for (const auto& [status, run] : testCase.offered)
            state.automationCacheTerminalExportStatus(status, { project, job, run });
        EXPECT_EQ(state.automationSessionContext.exportJobsByID.at(job).terminalStatus, testCase.cached);
    }
}

TEST(AppStateAutomationExportJobs, CancellingAPreparingJobMakesItCancelledOnce)
{
    AppStateFixture fixture;
    auto& state = *fixture.state;
    EXPECT_FALSE(state.automationCancelPreparingExport(project, job));
    state.automationClaimExportJob(project, job, std::nullopt);

    EXPECT_EQ(state.automationCancelPreparingExport(project, job), true);
    EXPECT_EQ(state.automationExportJobResolution(project, job), AutomationExportJobResolution { AutomationExportStatus { .state = State::cancelled } });
    EXPECT_EQ(state.automationCancelPreparingExport(project, job), false);
}

TEST(AutomationExportStatus, WritesStateAlwaysAndTheRestWhenPresentAndReadsItBack)
{
    const AutomationExportStatus full { .state = State::failed, .progress = 0.25, .outputPath = "/tmp/a.mp4", .message = "m", .code = "outcome_unknown",
        .recoveryPaths = std::vector<std::string> { "/tmp/r" }, .details = "d", .warning = ExportRecoveryWarning::make({ "/tmp/k" }, "/tmp/j") };
    const auto encoded = AutomationExportStatus::encode(full);
    EXPECT_EQ(encoded.size(), 8u);
    EXPECT_EQ(encoded.at("state"), "failed");
    EXPECT_EQ(AutomationExportStatus::decode(nlohmann::json::parse(encoded.dump())), full);

    for (const auto& [state, name] : { std::pair { State::idle, "idle" }, { State::exporting, "exporting" }, { State::done, "done" },
             { State::failed, "failed" }, { State::cancelled, "cancelled" } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(AutomationExportStatus::encode({ .state = state }), (nlohmann::json { { "state", name } }));
        EXPECT_EQ(AutomationExportStatus::decode({ { "state", name } }), AutomationExportStatus { .state = state });
    }
    EXPECT_THROW(AutomationExportStatus::decode({ { "progress", 1 } }), Error);
    EXPECT_THROW(AutomationExportStatus::decode({ { "state", "paused" } }), Error);
    EXPECT_THROW(AutomationExportStatus::decode({ { "state", "done" }, { "outputPath", 3 } }), Error);
}

}
}
