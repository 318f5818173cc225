#include "app/automation/tests/AutomationCaptionJobFixture.h"

#include "app/automation/AutomationCaptionJobError.h"
#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "platform/error/CancellationError.h"

#include <map>
#include <stdexcept>

namespace kestrovane::appStateAutomationCaptionJobsTests {

using namespace kestrovane::test;
using State = AutomationCaptionJobRecord::State;
using Phase = TranscriptEditorSession::Phase;
using StartKind = TranscriptionStartError::Kind;
using JobKind = AutomationCaptionJobError::Kind;
using Outcome = TranscriptGenerationOutcome;
using Cause = TranscriptGenerationCancellation;
using Found = AutomationHandlerResult<std::shared_ptr<EditorViewModel>>;
using Recognition = EditorCaptions::TranscriptRecognitionResult;

namespace {

// Dependencies the test scripts. Each step is logged when it is called; a step fails with the error
// the test gives it, and the step named in holdAt keeps its answer until the test resumes it. The
// registration is the window store's; sources load and generation starts in the real editor, whose
// recognizer answers when the test says.
struct ScriptedSteps {
    CaptionJobFixture& fixture;
    std::vector<std::string> ran;
    std::map<std::string, std::exception_ptr> failures;
    std::string holdAt;
    std::function<void()> held;
    std::shared_ptr<EditorViewModel> resolved;
    std::optional<EditorCaptions::TranscriptRecognitionRequest> request;
    std::function<void(Recognition)> recognized;

    explicit ScriptedSteps(CaptionJobFixture& fixture) : fixture(fixture), resolved(fixture.editor) { }

    AutomationCaptionJobDependencies dependencies()
    {
        AutomationCaptionJobDependencies steps;
        steps.resolve = [this](AutomationHandlerCompletion<std::shared_ptr<EditorViewModel>> done) {
            answer("resolve", [this, done] { done(failures.count("resolve") ? Found::failure(failures["resolve"]) : Found::success(resolved)); });
        };
        steps.isRegistered = [this](const EditorViewModel& editor) { return fixture.windows.editorViewModel(fixture.projectID).get() == &editor; };
        steps.awaitModels = [this](EditorViewModel&, std::stop_token, AutomationCaptionJobDependencies::Done done) {
            answer("awaitModels", [this, done] { done(failures["awaitModels"]); });
        };
        steps.prepare = [this](EditorViewModel& editor, std::stop_token stop, AutomationCaptionJobDependencies::Done done) {
            if (failures.count("prepare"))
                return answer("prepare", [this, done] { done(failures["prepare"]); });
            editor.captions().prepareTranscriptionOrThrow(10, false, nullptr, stop,
                [this, done](std::exception_ptr error) { answer("prepare", [done, error] { done(error); }); });
        };
        steps.start = [this](EditorViewModel& editor, TranscriptGenerationCompletion::Callback completion, std::stop_token stop) {
            ran.push_back("start");
            auto admission = [this] {
                if (failures.count("admission"))
                    std::rethrow_exception(failures["admission"]);
            };
            auto recognizer = [this](EditorCaptions::TranscriptRecognitionRequest made, std::function<void(Recognition)> done) {
                request = std::move(made);
                recognized = std::move(done);
            };
            return editor.captions().startTranscriptionOrThrow(nullptr, std::nullopt, std::nullopt, admission, recognizer, std::move(completion), stop);
        };
        return steps;
    }

    void answer(const std::string& step, std::function<void()> reply)
    {
        ran.push_back(step);
        if (holdAt == step)
            held = std::move(reply);
        else
            reply();
    }

    void resume()
    {
        ASSERT_TRUE(held) << "nothing held at " << holdAt;
        std::exchange(held, nullptr)();
        fixture.settle();
    }

    // The recognizer's answer to the running generation.
    void recognize(Recognition result)
    {
        ASSERT_TRUE(recognized) << "no recognition runs";
        std::exchange(recognized, nullptr)(std::move(result));
        fixture.settle();
    }

    TranscriptRecognition recognition() const
    {
        return testRecognition({ testSegment("Hello", 0, 1) }, request->ticket.source, straightAudioMap(2));
    }
};

// A job of the fixture's project through scripted steps, settled as far as it goes by itself.
struct Job {
    CaptionJobFixture fixture;
    ScriptedSteps steps { fixture };
    Uuid jobID = Uuid::random();
    std::shared_ptr<CaptionJobFixture::Started> started;

    explicit Job(MediaKind mediaKind = MediaKind::video, std::string holdAt = {}, const std::function<void(Job&)>& arrange = {}) : fixture(mediaKind)
    {
        steps.holdAt = std::move(holdAt);
        if (arrange)
            arrange(*this);
        started = fixture.start(jobID, steps.dependencies());
        fixture.settle();
    }

    AutomationCaptionJobRecord& record() const { return *fixture.state->automationSessionContext.captionJobsByID.at(jobID); }
    JobView view() const { return viewOf(record(), fixture.session()); }
};

std::shared_ptr<AutomationCaptionJobRecord> claim(AppStateAutomation& state, const Uuid& projectID, const Uuid& jobID)
{
    return state.automationClaimCaptionJob(projectID, jobID);
}

// The code the ledger refuses the call with; fails the test when it does not refuse.
std::string refusalCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AutomationCaptionJobError&) {
        return jobCode(std::current_exception());
    }
    ADD_FAILURE() << "the ledger did not refuse";
    return {};
}

}

TEST(AppStateAutomationCaptionJobs, AJobIdIsClaimedOnceWhateverBecameOfItsJob)
{
    const std::vector<State> states { State::preparing, State::generating, State::cancelling, State::completed, State::failed, State::cancelled };
    for (const auto state : states) {
        SCOPED_TRACE(std::string(rawValue(state)));
        CaptionJobFixture fixture;
        const Uuid jobID = Uuid::random();
        auto record = claim(*fixture.state, fixture.projectID, jobID);
        record->storedState = state;

        EXPECT_EQ(refusalCode([&] { claim(*fixture.state, fixture.projectID, jobID); }), "caption_job_consumed");
        EXPECT_EQ(refusalCode([&] { claim(*fixture.state, Uuid::random(), jobID); }), "caption_job_identity_mismatch");
        // A start with a used id runs nothing and answers the refusal at once.
        ScriptedSteps steps(fixture);
        auto started = fixture.start(jobID, steps.dependencies());
        EXPECT_EQ(started->answers, 1);
        EXPECT_EQ(jobCode(started->refusal), "caption_job_consumed");
        fixture.settle();
        EXPECT_TRUE(steps.ran.empty());
        EXPECT_EQ(fixture.state->automationSessionContext.captionJobsByID.at(jobID), record);
        EXPECT_EQ(record->storedState, state);
    }
}

TEST(AppStateAutomationCaptionJobs, TheJobAfterTheLastAllowedOneIsRefusedEvenWhenEveryJobHasEnded)
{
    CaptionJobFixture fixture;
    std::vector<Uuid> claimed;
    for (std::size_t index = 0; index < AppStateAutomation::captionJobCapacity; ++index) {
        claimed.push_back(Uuid::random());
        claim(*fixture.state, fixture.projectID, claimed.back())->finish({ Outcome::Failed { "caption_busy" } });
    }
    EXPECT_EQ(refusalCode([&] { claim(*fixture.state, fixture.projectID, Uuid::random()); }), "caption_job_capacity");
    EXPECT_EQ(refusalCode([&] { claim(*fixture.state, Uuid::random(), Uuid::random()); }), "caption_job_capacity");
    // A used id is still told apart as used, and every ended job stays readable.
    EXPECT_EQ(refusalCode([&] { claim(*fixture.state, fixture.projectID, claimed.front()); }), "caption_job_consumed");
    EXPECT_EQ(fixture.state->automationSessionContext.captionJobsByID.size(), AppStateAutomation::captionJobCapacity);
    EXPECT_EQ(fixture.state->automationCaptionJob(fixture.projectID, claimed.back())->code, "caption_busy");
}

TEST(AppStateAutomationCaptionJobs, AJobIsFoundOnlyUnderItsOwnProject)
{
    CaptionJobFixture fixture;
    const Uuid jobID = Uuid::random();
    auto record = claim(*fixture.state, fixture.projectID, jobID);
    EXPECT_EQ(fixture.state->automationCaptionJob(fixture.projectID, jobID), record);
    EXPECT_EQ(refusalCode([&] { fixture.state->automationCaptionJob(Uuid::random(), jobID); }), "caption_job_unknown");
    EXPECT_EQ(refusalCode([&] { fixture.state->automationCaptionJob(fixture.projectID, Uuid::random()); }), "caption_job_unknown");
}

TEST(AppStateAutomationCaptionJobs, FailureCodesAreTheLedgersElseTheEditorsForGeneration)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string code;
    };
    const std::vector<Case> cases {
        { "unknown job", std::make_exception_ptr(AutomationCaptionJobError(JobKind::unknown)), "caption_job_unknown" },
        { "job of another project", std::make_exception_ptr(AutomationCaptionJobError(JobKind::identityMismatch)), "caption_job_identity_mismatch" },
        { "no room", std::make_exception_ptr(AutomationCaptionJobError(JobKind::capacity)), "caption_job_capacity" },
        { "used id", std::make_exception_ptr(AutomationCaptionJobError(JobKind::consumed)), "caption_job_consumed" },
        { "busy", std::make_exception_ptr(TranscriptionStartError(StartKind::busy)), "caption_busy" },
        { "sources not ready", std::make_exception_ptr(TranscriptionStartError(StartKind::notReady)), "caption_source_not_ready" },
        { "no audio", std::make_exception_ptr(TranscriptionStartError(StartKind::noAudio)), "caption_no_audio" },
        { "model not ready", std::make_exception_ptr(TranscriptionStartError(StartKind::modelNotReady)), "caption_model_not_ready" },
        { "no model", std::make_exception_ptr(TranscriptionStartError(StartKind::modelMissing)), "caption_model_not_installed" },
        { "unfinished input", std::make_exception_ptr(TranscriptionStartError(StartKind::unfinishedInput)), "caption_unfinished_input" },
        { "over an hour", std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::durationLimitExceeded)),
            "caption_duration_limit" },
        { "cancelled", std::make_exception_ptr(CancellationError()), "caption_cancelled" },
        { "no editor", std::make_exception_ptr(AutomationCommandError::noEditor()), "caption_generation_failed" },
        { "project not open", std::make_exception_ptr(AutomationCommandError::projectRefused("projectId is not open: " + Uuid::random().string())),
            "project_not_open" },
        { "project still opening", std::make_exception_ptr(AutomationCommandError::projectRefused("the automation project is still opening")),
            "project_opening" },
        { "an argument refused", std::make_exception_ptr(AutomationCommandError::editFailed("projectId is not open")), "caption_generation_failed" },
        { "anything else", std::make_exception_ptr(std::runtime_error("disk on fire")), "caption_generation_failed" },
    };
    CaptionJobFixture fixture;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AppStateAutomation::captionJobFailureCode(testCase.error), testCase.code);
        // As the router names a refusal it is handling.
        try {
            std::rethrow_exception(testCase.error);
        } catch (const std::exception& handled) {
            EXPECT_EQ(fixture.state->captionJobFailureCode(handled), testCase.code);
        }
    }
    // Outside of its handling an error of the editor's is an unknown failure; the ledger's keep their codes.
    EXPECT_EQ(fixture.state->captionJobFailureCode(TranscriptionStartError(StartKind::busy)), "caption_generation_failed");
    EXPECT_EQ(fixture.state->captionJobFailureCode(AutomationCaptionJobError(JobKind::consumed)), "caption_job_consumed");
}

TEST(AppStateAutomationCaptionJobs, APreparedJobHandsOverToTheEditorsGenerationAndLetsGoOfTheSession)
{
    CaptionJobFixture fixture;
    ScriptedSteps steps(fixture);
    const Uuid jobID = Uuid::random();
    auto started = fixture.start(jobID, steps.dependencies());
    // The preparation is a task of its own: nothing ran yet, and the record is already claimed.
    EXPECT_EQ(started->answers, 0);
    EXPECT_TRUE(steps.ran.empty());
    EXPECT_EQ(fixture.state->automationCaptionJob(fixture.projectID, jobID)->state(), State::preparing);

    fixture.settle();
    ASSERT_EQ(started->answers, 1);
    ASSERT_TRUE(started->record);
    const auto& record = *started->record;
    EXPECT_EQ(steps.ran, (std::vector<std::string> { "resolve", "awaitModels", "prepare", "start" }));
    EXPECT_EQ(viewOf(record, fixture.session()), (JobView { State::generating, std::nullopt, false }));
    ASSERT_TRUE(record.runID);
    EXPECT_EQ(fixture.session().operationID, record.runID);
    EXPECT_EQ(record.editor.lock(), fixture.editor);
    EXPECT_FALSE(record.preparation);
    EXPECT_EQ(record.progress(), 0.0);
    // The sources the preparation loaded are the movie's one sound track.
    EXPECT_EQ(fixture.session().availableAudioTrackIDs->size(), 1u);
}

TEST(AppStateAutomationCaptionJobs, AFailedPreparationEndsTheJobWithItsCodeAndLeavesTheSessionUnmarked)
{
    struct Case {
        const char* name;
        std::function<void(Job&)> arrange;
        MediaKind mediaKind;
        std::string code;
        std::vector<std::string> ran;
    };
    const std::vector<std::string> upToStart { "resolve", "awaitModels", "prepare", "start" };
    const std::vector<Case> cases {
        { "a screenshot project", {}, MediaKind::screenshot, "caption_no_audio", { "resolve" } },
        { "no editor found", [](Job& job) { job.steps.failures["resolve"] = std::make_exception_ptr(AutomationCommandError::noEditor()); },
            MediaKind::video, "caption_generation_failed", { "resolve" } },
        { "the editor of another session", [](Job& job) { job.steps.resolved = job.fixture.openEditor(); }, MediaKind::video,
            "caption_generation_failed", { "resolve" } },
        { "an editor the window store does not hold", [](Job& job) { job.fixture.windows.removeController(job.fixture.projectID); },
            MediaKind::video, "caption_generation_failed", { "resolve" } },
        { "a session loading audio", [](Job& job) { job.fixture.session().phase.set(Phase::loadingAudio); }, MediaKind::video, "caption_busy",
            { "resolve" } },
        { "a session recognizing", [](Job& job) { job.fixture.session().phase.set(Phase::recognizing); }, MediaKind::video, "caption_busy",
            { "resolve" } },
        { "no usable model",
            [](Job& job) { job.steps.failures["awaitModels"] = std::make_exception_ptr(TranscriptionStartError(StartKind::modelMissing)); },
            MediaKind::video, "caption_model_not_installed", { "resolve", "awaitModels" } },
        { "sources that did not load", [](Job& job) { job.steps.failures["prepare"] = std::make_exception_ptr(TranscriptionStartError(StartKind::notReady)); },
            MediaKind::video, "caption_source_not_ready", { "resolve", "awaitModels", "prepare" } },
        { "an admission check that refuses", [](Job& job) { job.steps.failures["admission"] = std::make_exception_ptr(AutomationCommandError::noEditor()); },
            MediaKind::video, "caption_generation_failed", upToStart },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Job job(testCase.mediaKind, {}, testCase.arrange);
        EXPECT_EQ(job.started->answers, 1);
        EXPECT_EQ(job.started->record.get(), &job.record());
        EXPECT_EQ(job.view(), (JobView { State::failed, testCase.code, false }));
        EXPECT_EQ(job.steps.ran, testCase.ran);
        EXPECT_FALSE(job.record().runID);
        EXPECT_FALSE(job.record().preparation);
        EXPECT_TRUE(job.record().editor.expired());
        // No generation started.
        EXPECT_FALSE(job.fixture.session().operationID);
        // The id stays used.
        EXPECT_EQ(refusalCode([&] { claim(*job.fixture.state, job.fixture.projectID, job.jobID); }), "caption_job_consumed");
    }
}

TEST(AppStateAutomationCaptionJobs, ASessionMarkedByAnotherJobIsBusyAndKeepsThatMarking)
{
    const Uuid otherClaim = Uuid::random();
    std::vector<Cause> otherHookCalls;
    Job refused(MediaKind::video, {}, [&](Job& job) {
        job.fixture.session().externalPreparationID = otherClaim;
        job.fixture.session().cancelExternalPreparation = [&](Cause cause) { otherHookCalls.push_back(cause); };
    });
    EXPECT_EQ(refused.record().state(), State::failed);
    EXPECT_EQ(refused.record().code, "caption_busy");
    EXPECT_EQ(refused.fixture.session().externalPreparationID, otherClaim);
    ASSERT_TRUE(refused.fixture.session().cancelExternalPreparation);

    // Another job took the marking over while this one waited: this one's end leaves it alone.
    Job overtaken(MediaKind::video, "awaitModels");
    ASSERT_EQ(overtaken.fixture.session().externalPreparationID, overtaken.record().claimID);
    overtaken.fixture.session().externalPreparationID = otherClaim;
    overtaken.fixture.session().cancelExternalPreparation = [&](Cause cause) { otherHookCalls.push_back(cause); };
    overtaken.steps.failures["awaitModels"] = std::make_exception_ptr(TranscriptionStartError(StartKind::modelNotReady));
    overtaken.steps.resume();
    EXPECT_EQ(overtaken.record().code, "caption_model_not_ready");
    EXPECT_EQ(overtaken.fixture.session().externalPreparationID, otherClaim);
    ASSERT_TRUE(overtaken.fixture.session().cancelExternalPreparation);
    overtaken.fixture.session().cancelExternalPreparation(Cause::user);
    EXPECT_EQ(otherHookCalls, std::vector<Cause> { Cause::user });
}

TEST(AppStateAutomationCaptionJobs, WhatChangesWhileThePreparationWaitsStopsTheJobBeforeAnyStart)
{
    struct Case {
        const char* name;
        const char* holdAt;
        std::function<void(Job&)> change;
        JobView ends;
    };
    auto replaceProject = [](Job& job) {
        auto project = *job.fixture.editor->project;
        project.id = Uuid::random();
        job.fixture.editor->project.set(project);
    };
    auto closeEditor = [](Job& job) { job.fixture.windows.handleWindowClose(job.fixture.projectID); };
    // Another editor of the same session: the one the job prepares is no longer registered.
    auto reRegister = [](Job& job) { job.fixture.openEditor(MediaKind::video, job.fixture.projectID); };
    auto replaceRecord = [](Job& job) {
        job.fixture.state->automationSessionContext.captionJobsByID[job.jobID] = std::make_shared<AutomationCaptionJobRecord>(job.fixture.projectID, job.jobID);
    };
    const JobView sourceChanged { State::cancelled, "caption_source_changed", false };
    const JobView editorClosed { State::cancelled, "caption_editor_closed", false };
    const JobView notReady { State::failed, "caption_source_not_ready", false };
    const std::vector<Case> cases {
        { "project replaced while models are awaited", "awaitModels", replaceProject, sourceChanged },
        { "project replaced while sources load", "prepare", replaceProject, sourceChanged },
        { "editor closed while models are awaited", "awaitModels", closeEditor, editorClosed },
        { "editor closed while sources load", "prepare", closeEditor, editorClosed },
        { "editor re-registered while models are awaited", "awaitModels", reRegister, notReady },
        { "editor re-registered while sources load", "prepare", reRegister, notReady },
        { "record replaced in the ledger", "prepare", replaceRecord, notReady },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Job job(MediaKind::video, testCase.holdAt);
        auto record = job.started->record;
        ASSERT_EQ(job.started->answers, 0);
        testCase.change(job);
        job.fixture.settle();
        job.steps.resume();
        ASSERT_EQ(job.started->answers, 1);
        ASSERT_TRUE(job.started->record);
        EXPECT_EQ(viewOf(*job.started->record, job.fixture.session()), testCase.ends);
        EXPECT_EQ(std::count(job.steps.ran.begin(), job.steps.ran.end(), "start"), 0);
        EXPECT_FALSE(job.fixture.session().operationID);
    }
}

TEST(AppStateAutomationCaptionJobs, CancellingAPreparingJobEndsItCancelledWithTheCausesCode)
{
    struct Case {
        const char* name;
        const char* holdAt;
        std::function<void(Job&)> cancel;
        std::string code;
    };
    const std::vector<Case> cases {
        { "the agent, while models are awaited", "awaitModels", [](Job& job) { job.record().cancel(); }, "caption_cancelled" },
        { "the agent, while the editor is found", "resolve", [](Job& job) { job.record().cancel(); }, "caption_cancelled" },
        { "the agent, while sources load", "prepare", [](Job& job) { job.record().cancel(); }, "caption_cancelled" },
        { "the session for the user", "awaitModels", [](Job& job) { job.fixture.session().cancel(Cause::user); }, "caption_cancelled" },
        { "the session for a new source", "awaitModels", [](Job& job) { job.fixture.session().cancel(Cause::sourceChanged); }, "caption_source_changed" },
        { "the session for a closing editor", "prepare", [](Job& job) { job.fixture.session().cancel(Cause::editorClosed); }, "caption_editor_closed" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Job job(MediaKind::video, testCase.holdAt);
        testCase.cancel(job);
        EXPECT_EQ(job.record().state(), State::cancelling);
        EXPECT_EQ(job.started->answers, 0);
        job.steps.resume();
        EXPECT_EQ(job.started->answers, 1);
        EXPECT_EQ(job.view(), (JobView { State::cancelled, testCase.code, false }));
        EXPECT_EQ(std::count(job.steps.ran.begin(), job.steps.ran.end(), "start"), 0);
        // Cancelling an ended job changes nothing.
        job.record().cancel();
        job.record().cancelPreparation(Cause::editorClosed);
        EXPECT_EQ(job.view(), (JobView { State::cancelled, testCase.code, false }));
    }
}

TEST(AppStateAutomationCaptionJobs, CancellingAGeneratingJobStopsTheRunAndReadsCancellingUntilTheOutcome)
{
    Job job;
    ASSERT_EQ(job.record().state(), State::generating);
    job.record().cancel();
    EXPECT_EQ(job.record().state(), State::cancelling);
    EXPECT_EQ(*job.fixture.session().phase, Phase::cancelling);
    EXPECT_FALSE(job.fixture.editor->captions().transcriptGenerationTicket());
    ASSERT_TRUE(job.fixture.session().generationCompletion);
    EXPECT_EQ(job.fixture.session().generationCompletion->cancellation, Cause::user);
    EXPECT_TRUE(job.steps.request->cancellation.stop_requested());

    // A second cancel changes nothing; the job stays cancelling until the run has wound down.
    job.record().cancel();
    job.fixture.settle();
    EXPECT_EQ(job.record().state(), State::cancelling);
    EXPECT_FALSE(job.record().code);

    job.steps.recognize(std::make_exception_ptr(CancellationError()));
    EXPECT_EQ(job.view(), (JobView { State::cancelled, "caption_cancelled", false }));
    EXPECT_EQ(*job.fixture.session().phase, Phase::idle);
    job.record().cancel();
    EXPECT_EQ(job.view(), (JobView { State::cancelled, "caption_cancelled", false }));
}

TEST(AppStateAutomationCaptionJobs, ProgressIsTheSessionsOnlyWhileItsRunIsTheJobs)
{
    Job preparing(MediaKind::video, "prepare");
    preparing.fixture.session().progress.set(0.5);
    EXPECT_FALSE(preparing.record().progress());

    Job job;
    job.fixture.session().progress.set(0.25);
    EXPECT_EQ(job.record().progress(), 0.25);
    const auto runID = job.fixture.session().operationID;
    job.fixture.session().operationID = Uuid::random();
    EXPECT_FALSE(job.record().progress());
    job.fixture.session().operationID = runID;
    job.steps.recognize(job.steps.recognition());
    EXPECT_EQ(job.record().state(), State::completed);
    EXPECT_FALSE(job.record().progress());
}

TEST(AppStateAutomationCaptionJobs, EachOutcomeOfTheRunEndsTheJobOnce)
{
    struct Case {
        const char* name;
        std::function<void(Job&)> end;
        JobView ends;
        std::optional<TranscriptGenerationDisposition> disposition;
        std::optional<bool> captionsEnabled;
    };
    const std::vector<Case> cases {
        { "captions adopted", [](Job& job) { job.steps.recognize(job.steps.recognition()); }, { State::completed, std::nullopt, false },
            TranscriptGenerationDisposition::adopted, true },
        { "over an hour of speech",
            [](Job& job) { job.steps.recognize(std::make_exception_ptr(TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::durationLimitExceeded))); },
            { State::failed, "caption_duration_limit", false }, std::nullopt, std::nullopt },
        { "source changed",
            [](Job& job) {
                job.fixture.session().cancel(Cause::sourceChanged);
                EXPECT_EQ(job.record().state(), State::cancelling);
                job.steps.recognize(std::make_exception_ptr(CancellationError()));
            },
            { State::cancelled, "caption_source_changed", false }, std::nullopt, std::nullopt },
        { "editor closed",
            [](Job& job) {
                job.fixture.windows.handleWindowClose(job.fixture.projectID);
                job.steps.recognize(std::make_exception_ptr(CancellationError()));
            },
            { State::cancelled, "caption_editor_closed", false }, std::nullopt, std::nullopt },
        { "superseded by another run",
            [](Job& job) {
                job.fixture.session().operationID = Uuid::random();
                job.steps.recognize(job.steps.recognition());
            },
            { State::failed, "caption_source_changed", false }, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Job job;
        ASSERT_EQ(job.record().state(), State::generating);
        testCase.end(job);
        EXPECT_EQ(job.view(), testCase.ends);
        EXPECT_EQ(job.record().disposition, testCase.disposition);
        EXPECT_EQ(job.record().captionsEnabled, testCase.captionsEnabled);
        EXPECT_TRUE(job.record().editor.expired());
        job.record().finish({ Outcome::Installed { TranscriptGenerationDisposition::staged, false } });
        EXPECT_EQ(job.view(), testCase.ends);
        EXPECT_EQ(job.record().disposition, testCase.disposition);
    }
}

}
