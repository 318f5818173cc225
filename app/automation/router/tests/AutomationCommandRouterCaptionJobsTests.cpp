#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/tests/AutomationCaptionJobFixture.h"

#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterCaptionJobsTests {
namespace {

using namespace kestrovane::test;
using nlohmann::json;
using State = AutomationCaptionJobRecord::State;
using Outcome = TranscriptGenerationOutcome;
using enum AutomationWireCommand;

// The caption job commands routed to the automation state over its real ledger, with the production
// dependencies reaching the fixture's editor.
struct RoutedJobs {
    CaptionJobFixture fixture;
    Uuid jobID = Uuid::random();

    explicit RoutedJobs(MediaKind mediaKind = MediaKind::video) : fixture(mediaKind) { }

    json request(std::optional<Uuid> projectID = std::nullopt, std::optional<Uuid> job = std::nullopt) const
    {
        return { { "projectId", projectID.value_or(fixture.projectID).string() }, { "jobId", job.value_or(jobID).string() } };
    }

    // The reply once the command has answered; the main thread runs only until then.
    json route(AutomationWireCommand command, const json& arguments)
    {
        std::optional<std::string> reply;
        int replies = 0;
        AutomationCommandRouter::route(command, arguments, *fixture.state, fixture.surroundings.lease, [&](std::string text) {
            ++replies;
            reply = std::move(text);
        });
        for (int step = 0; step < 100 && !reply; ++step) {
            fixture.surroundings.executor.runUntilIdle();
            if (!reply)
                fixture.editors.runBackgroundWork();
        }
        EXPECT_EQ(replies, 1);
        return reply ? json::parse(*reply) : json();
    }

    // A reply of the job in the shape every caption job reply has, with the members given.
    json reply(json members, std::optional<Uuid> projectID = std::nullopt) const
    {
        json made { { "ok", true }, { "projectId", projectID.value_or(fixture.projectID).string() }, { "jobId", jobID.string() }, { "runId", nullptr },
            { "progress", nullptr }, { "disposition", nullptr }, { "captionsEnabled", nullptr } };
        made.update(members);
        return made;
    }

    json refused(const std::string& code, std::optional<Uuid> projectID = std::nullopt) const
    {
        return { { "ok", false }, { "code", code }, { "error", "Caption job request refused." },
            { "projectId", projectID.value_or(fixture.projectID).string() }, { "jobId", jobID.string() } };
    }
};

}

TEST(AutomationCommandRouterCaptionJobs, AJobIsStartedPolledAndCancelledUntilItsRunHasWoundDown)
{
    RoutedJobs jobs;
    const auto started = jobs.route(captionsGenerate, jobs.request());
    auto& session = jobs.fixture.session();
    ASSERT_TRUE(session.operationID);
    const auto runID = session.operationID->string();
    EXPECT_EQ(started, jobs.reply({ { "state", "generating" }, { "runId", runID }, { "progress", 0.0 } }));

    session.progress.set(0.5);
    EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), jobs.reply({ { "state", "generating" }, { "runId", runID }, { "progress", 0.5 } }));
    EXPECT_EQ(jobs.route(captionsCancel, jobs.request()), jobs.reply({ { "state", "cancelling" }, { "runId", runID }, { "progress", 0.5 } }));

    // The run winds down, and its end is the job's for good.
    jobs.fixture.settle();
    const auto cancelled = jobs.reply({ { "state", "cancelled" }, { "runId", runID }, { "code", "caption_cancelled" } });
    EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), cancelled);
    EXPECT_EQ(jobs.route(captionsCancel, jobs.request()), cancelled);
    EXPECT_EQ(jobs.route(captionsGenerate, jobs.request()), jobs.refused("caption_job_consumed"));
}

TEST(AutomationCommandRouterCaptionJobs, StatusAndCancelReplyWithTheRecordInEveryState)
{
    struct Case {
        State state;
        bool ran;
        std::optional<std::string> code;
        std::optional<TranscriptGenerationDisposition> disposition;
        std::optional<bool> captionsEnabled;
        json status;
        // The cancel's reply when it differs from the status.
        std::optional<json> cancelled;
    };
    const Uuid runID = Uuid::random();
    const std::vector<Case> cases {
        { State::preparing, false, {}, {}, {}, { { "state", "preparing" } }, json { { "state", "cancelling" } } },
        { State::generating, true, {}, {}, {}, { { "state", "generating" }, { "runId", runID.string() } },
            json { { "state", "cancelling" }, { "runId", runID.string() } } },
        { State::cancelling, true, {}, {}, {}, { { "state", "cancelling" }, { "runId", runID.string() } }, {} },
        { State::completed, true, {}, TranscriptGenerationDisposition::staged, false,
            { { "state", "completed" }, { "runId", runID.string() }, { "disposition", "staged" }, { "captionsEnabled", false } }, {} },
        { State::failed, false, "caption_no_audio", {}, {},
            { { "state", "failed" }, { "code", "caption_no_audio" }, { "message", "This recording has no audio to caption." } }, {} },
        { State::failed, true, "caption_no_speech", {}, {},
            { { "state", "failed" }, { "runId", runID.string() }, { "code", "caption_no_speech" },
                { "message", "No speech was found in this recording's sound." } },
            {} },
        { State::failed, true, "caption_generation_failed", {}, {},
            { { "state", "failed" }, { "runId", runID.string() }, { "code", "caption_generation_failed" } }, {} },
        { State::cancelled, true, "caption_editor_closed", {}, {}, { { "state", "cancelled" }, { "runId", runID.string() }, { "code", "caption_editor_closed" } },
            {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.state)) + " " + testCase.code.value_or(""));
        RoutedJobs jobs;
        auto record = jobs.fixture.state->automationClaimCaptionJob(jobs.fixture.projectID, jobs.jobID);
        record->storedState = testCase.state;
        if (testCase.ran)
            record->runID = runID;
        record->code = testCase.code;
        record->disposition = testCase.disposition;
        record->captionsEnabled = testCase.captionsEnabled;

        EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), jobs.reply(testCase.status));
        EXPECT_EQ(jobs.route(captionsCancel, jobs.request()), jobs.reply(testCase.cancelled.value_or(testCase.status)));
        const Uuid other = Uuid::random();
        EXPECT_EQ(jobs.route(captionsStatus, jobs.request(other)), jobs.refused("caption_job_unknown", other));
        EXPECT_EQ(jobs.route(captionsCancel, jobs.request(other)), jobs.refused("caption_job_unknown", other));
    }
}

TEST(AutomationCommandRouterCaptionJobs, AGenerateThatDidNotStartSaysSoWithTheJobsCode)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::function<void(CaptionJobFixture&)> arrange;
        std::string code;
        std::string error;
        // What a status of the failed job says beside its code.
        std::optional<std::string> message;
    };
    const std::string notStarted = "Caption generation did not start or was cancelled.";
    const std::vector<Case> cases {
        { "a screenshot project", MediaKind::screenshot, [](CaptionJobFixture&) { }, "caption_no_audio", "This recording has no audio to caption.",
            "This recording has no audio to caption." },
        { "no speech model", MediaKind::video, [](CaptionJobFixture& fixture) { fixture.models->modelEntries.clear(); }, "caption_model_not_installed",
            notStarted },
        { "a busy caption session", MediaKind::video,
            [](CaptionJobFixture& fixture) { fixture.session().phase.set(TranscriptEditorSession::Phase::recognizing); }, "caption_busy", notStarted },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RoutedJobs jobs(testCase.mediaKind);
        testCase.arrange(jobs.fixture);
        EXPECT_EQ(jobs.route(captionsGenerate, jobs.request()),
            jobs.reply({ { "ok", false }, { "state", "failed" }, { "code", testCase.code }, { "error", testCase.error } }));
        // Read back, the same job is a successful reply.
        json status { { "state", "failed" }, { "code", testCase.code } };
        if (testCase.message)
            status["message"] = *testCase.message;
        EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), jobs.reply(status));
    }
}

TEST(AutomationCommandRouterCaptionJobs, GenerateRefusesAnIdUsedBeforeAndOneTooMany)
{
    RoutedJobs jobs;
    jobs.fixture.models->modelEntries.clear();
    jobs.route(captionsGenerate, jobs.request());
    EXPECT_EQ(jobs.route(captionsGenerate, jobs.request()), jobs.refused("caption_job_consumed"));
    const Uuid other = Uuid::random();
    EXPECT_EQ(jobs.route(captionsGenerate, jobs.request(other)), jobs.refused("caption_job_identity_mismatch", other));
    // The refusals changed nothing.
    EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), jobs.reply({ { "state", "failed" }, { "code", "caption_model_not_installed" } }));

    auto& ledger = jobs.fixture.state->automationSessionContext.captionJobsByID;
    while (ledger.size() < AppStateAutomation::captionJobCapacity)
        jobs.fixture.state->automationClaimCaptionJob(jobs.fixture.projectID, Uuid::random());
    jobs.jobID = Uuid::random();
    EXPECT_EQ(jobs.route(captionsGenerate, jobs.request()), jobs.refused("caption_job_capacity"));
    EXPECT_EQ(jobs.route(captionsStatus, jobs.request()), jobs.refused("caption_job_unknown"));
    EXPECT_EQ(ledger.size(), AppStateAutomation::captionJobCapacity);
}

}
