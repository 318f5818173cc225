#include "app/automation/tests/AutomationCaptionJobFixture.h"

#include "app/editor/captions/generation/TranscriptionStartError.h"
#include "platform/error/CancellationError.h"

namespace kestrovane::appStateAutomationCaptionJobDependenciesTests {

using namespace kestrovane::test;
using State = AutomationCaptionJobRecord::State;
using Status = TranscriptionModelStatus;

namespace {

// What an asynchronous dependency ended with, once it ended.
struct Ending {
    int calls = 0;
    std::exception_ptr error;

    AutomationCaptionJobDependencies::Done done()
    {
        return [this](std::exception_ptr ended) {
            ++calls;
            error = std::move(ended);
        };
    }
    // "ok" for an ending without an error, else its code; "waiting" before the end.
    std::string outcome() const { return calls == 0 ? "waiting" : error ? jobCode(error) : "ok"; }
};

// The production dependencies of the fixture's project.
AutomationCaptionJobDependencies production(CaptionJobFixture& fixture, std::optional<Uuid> projectID = std::nullopt)
{
    return fixture.state->automationCaptionJobDependencies(projectID.value_or(fixture.projectID));
}

struct Resolution {
    std::shared_ptr<EditorViewModel> editor;
    std::exception_ptr error;
};

Resolution resolve(CaptionJobFixture& fixture, const AutomationCaptionJobDependencies& dependencies)
{
    std::optional<Resolution> resolution;
    dependencies.resolve([&](AutomationHandlerResult<std::shared_ptr<EditorViewModel>> result) {
        resolution.emplace();
        try {
            resolution->editor = result.take();
        } catch (...) {
            resolution->error = std::current_exception();
        }
    });
    fixture.runWaits([&] { return resolution.has_value(); });
    return resolution.value_or(Resolution { nullptr, std::make_exception_ptr(std::logic_error("no answer")) });
}

std::string automationMessage(const std::exception_ptr& error, AutomationCommandError::Kind kind)
{
    try {
        std::rethrow_exception(error);
    } catch (const AutomationCommandError& refused) {
        EXPECT_EQ(refused.kind(), kind);
        return refused.description();
    } catch (...) {
    }
    ADD_FAILURE() << "not an automation error";
    return {};
}

}

TEST(AppStateAutomationCaptionJobDependencies, ResolveFindsTheEditorOfTheNamedOpenProjectOnly)
{
    CaptionJobFixture fixture;
    auto other = fixture.openEditor();
    fixture.state->automationBinding().pinProject(other->editorSessionID);

    // The named project, not the one the session was on, which the request moves it to.
    const auto found = resolve(fixture, production(fixture));
    EXPECT_FALSE(found.error);
    EXPECT_EQ(found.editor, fixture.editor);
    EXPECT_EQ(fixture.state->automationBinding().projectID(), fixture.projectID);

    const Uuid closed = Uuid::random();
    const auto notOpen = resolve(fixture, production(fixture, closed));
    EXPECT_FALSE(notOpen.editor);
    auto open = fixture.windows.registeredSessionIDs();
    EXPECT_EQ(automationMessage(notOpen.error, AutomationCommandError::Kind::projectNotOpen),
        "projectId is not open: " + closed.string() + "; open projects: " + open.front().string() + ", " + open.back().string() + "; selected: "
            + fixture.projectID.string());
    EXPECT_EQ(jobCode(notOpen.error), "project_not_open");

    auto dependencies = production(fixture);
    fixture.state.reset();
    const auto stateGone = resolve(fixture, dependencies);
    EXPECT_FALSE(stateGone.editor);
    EXPECT_EQ(automationMessage(stateGone.error, AutomationCommandError::Kind::noEditor), "no editor is open");
}

TEST(AppStateAutomationCaptionJobDependencies, AnEditorIsRegisteredWhileTheWindowStoreGivesThatVeryEditor)
{
    CaptionJobFixture fixture;
    auto dependencies = production(fixture);
    auto other = fixture.openEditor();
    EXPECT_TRUE(dependencies.isRegistered(*fixture.editor));
    EXPECT_FALSE(dependencies.isRegistered(*other));

    auto replacement = fixture.openEditor(MediaKind::video, fixture.projectID);
    EXPECT_FALSE(dependencies.isRegistered(*fixture.editor));
    EXPECT_TRUE(dependencies.isRegistered(*replacement));

    fixture.windows.handleWindowClose(fixture.projectID);
    EXPECT_FALSE(dependencies.isRegistered(*replacement));

    CaptionJobFixture gone;
    auto orphaned = production(gone);
    gone.state.reset();
    EXPECT_FALSE(orphaned.isRegistered(*gone.editor));
}

TEST(AppStateAutomationCaptionJobDependencies, TheModelWaitEndsAsSoonAsTheStoreKnows)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedModelStore&)> arrange;
        // What the store does during the first pause, if anything.
        std::function<void(ScriptedModelStore&)> duringWait;
        std::string outcome;
        int refreshes;
        double seconds;
    };
    const std::vector<Case> cases {
        { "a usable model", [](ScriptedModelStore&) { }, {}, "ok", 0, 0 },
        { "none usable", [](ScriptedModelStore& store) { store.offer(Status::notDownloaded); }, {}, "caption_model_not_installed", 0, 0 },
        { "none at all", [](ScriptedModelStore& store) { store.modelEntries.clear(); }, {}, "caption_model_not_installed", 0, 0 },
        { "a check that ended without loading",
            [](ScriptedModelStore& store) { store.loaded = false; }, {}, "caption_model_not_ready", 0, 0 },
        { "never checked: a check starts and loads",
            [](ScriptedModelStore& store) {
                store.loaded = false;
                store.checked = false;
            },
            [](ScriptedModelStore& store) { store.loaded = store.checked = true; }, "ok", 1, AppStateAutomation::captionModelPollSeconds },
        { "never checked while an operation runs: no check starts",
            [](ScriptedModelStore& store) {
                store.loaded = store.checked = false;
                store.operationRunning = true;
            },
            [](ScriptedModelStore& store) {
                store.operationRunning = false;
                store.loaded = store.checked = true;
                store.offer(Status::failed);
            },
            "caption_model_not_installed", 0, AppStateAutomation::captionModelPollSeconds },
        { "checked while an operation runs: waits for it",
            [](ScriptedModelStore& store) {
                store.loaded = false;
                store.operationRunning = true;
            },
            [](ScriptedModelStore& store) { store.operationRunning = false; }, "caption_model_not_ready", 0, AppStateAutomation::captionModelPollSeconds },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionJobFixture fixture;
        auto& store = *fixture.models;
        testCase.arrange(store);
        Ending ending;
        const double started = fixture.surroundings.clock.continuousNow();
        AppStateAutomation::automationAwaitCaptionModels(fixture.setup, fixture.surroundings.executor, {}, ending.done());
        if (testCase.duringWait) {
            EXPECT_EQ(ending.outcome(), "waiting");
            testCase.duringWait(store);
        }
        fixture.runWaits([&] { return ending.calls > 0; });
        EXPECT_EQ(ending.calls, 1);
        EXPECT_EQ(ending.outcome(), testCase.outcome);
        EXPECT_EQ(store.refreshes, testCase.refreshes);
        EXPECT_NEAR(fixture.surroundings.clock.continuousNow() - started, testCase.seconds, 1e-9);
    }
}

TEST(AppStateAutomationCaptionJobDependencies, AStoreThatStaysBusyIsGivenUpAfterTenSecondsAndNotBefore)
{
    CaptionJobFixture fixture;
    fixture.models->loaded = fixture.models->checked = false;
    fixture.models->operationRunning = true;
    Ending ending;
    auto& clock = fixture.surroundings.clock;
    const double started = clock.continuousNow();
    AppStateAutomation::automationAwaitCaptionModels(fixture.setup, fixture.surroundings.executor, {}, ending.done());
    int pauses = 0;
    while (ending.calls == 0 && pauses < 1000) {
        EXPECT_LT(clock.continuousNow() - started, AppStateAutomation::captionModelWaitSeconds);
        clock.advance(AppStateAutomation::captionModelPollSeconds);
        fixture.settle();
        ++pauses;
    }
    EXPECT_EQ(ending.outcome(), "caption_model_not_ready");
    EXPECT_GE(clock.continuousNow() - started, AppStateAutomation::captionModelWaitSeconds);
    EXPECT_LT(clock.continuousNow() - started, AppStateAutomation::captionModelWaitSeconds + 2 * AppStateAutomation::captionModelPollSeconds);
    EXPECT_EQ(fixture.models->refreshes, 0);
    EXPECT_FALSE(fixture.surroundings.executor.nextDeadline());
}

TEST(AppStateAutomationCaptionJobDependencies, AStoppedModelWaitEndsAtOnceAsACancellation)
{
    CaptionJobFixture fixture;
    fixture.models->loaded = false;
    fixture.models->operationRunning = true;
    std::stop_source stop;
    Ending ending;
    AppStateAutomation::automationAwaitCaptionModels(fixture.setup, fixture.surroundings.executor, stop.get_token(), ending.done());
    fixture.settle();
    EXPECT_EQ(ending.outcome(), "waiting");
    stop.request_stop();
    // Ended on the executor's next turn, with no time gone by.
    EXPECT_EQ(ending.outcome(), "waiting");
    fixture.settle();
    EXPECT_EQ(ending.outcome(), "caption_cancelled");
    EXPECT_TRUE(CancellationError::isCancellation(ending.error));

    Ending alreadyStopped;
    AppStateAutomation::automationAwaitCaptionModels(fixture.setup, fixture.surroundings.executor, stop.get_token(), alreadyStopped.done());
    EXPECT_EQ(alreadyStopped.outcome(), "caption_cancelled");
}

TEST(AppStateAutomationCaptionJobDependencies, GenerationStartsOnlyForTheEditorRegisteredForTheProject)
{
    struct Case {
        const char* name;
        bool replaced;
        bool starts;
    };
    const std::vector<Case> cases {
        { "the registered editor", false, true },
        { "an editor replaced in the window store", true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionJobFixture fixture;
        auto dependencies = production(fixture);
        Ending prepared;
        dependencies.prepare(*fixture.editor, {}, prepared.done());
        fixture.settle();
        ASSERT_EQ(prepared.outcome(), "ok");
        std::shared_ptr<EditorViewModel> replacement;
        if (testCase.replaced)
            replacement = fixture.openEditor(MediaKind::video, fixture.projectID);

        std::vector<TranscriptGenerationOutcome> outcomes;
        std::optional<Uuid> runID;
        std::exception_ptr refusal;
        try {
            runID = dependencies.start(*fixture.editor, [&](const TranscriptGenerationOutcome& outcome) { outcomes.push_back(outcome); }, {});
        } catch (...) {
            refusal = std::current_exception();
        }
        EXPECT_EQ(runID.has_value(), testCase.starts);
        EXPECT_EQ(fixture.session().operationID, runID);
        if (!testCase.starts) {
            EXPECT_EQ(automationMessage(refusal, AutomationCommandError::Kind::noEditor), "no editor is open");
        }
        fixture.settle();
        // This build's transcription client cannot prepare audio, so a started run fails once it runs.
        EXPECT_EQ(outcomes, testCase.starts ? std::vector { TranscriptGenerationOutcome { TranscriptGenerationOutcome::Failed { "caption_generation_failed" } } }
                                            : std::vector<TranscriptGenerationOutcome> {});
    }
}

TEST(AppStateAutomationCaptionJobDependencies, AJobWithTheProductionDependenciesEndsAsTheModelStoreAndTheSourcesDecide)
{
    struct Case {
        const char* name;
        std::function<void(CaptionJobFixture&)> arrange;
        // Background work runs; otherwise the sources never load.
        bool loads;
        JobView preparationEnds;
        double seconds;
    };
    const double wait = AppStateAutomation::captionModelWaitSeconds;
    const std::vector<Case> cases {
        { "a usable model", [](CaptionJobFixture&) { }, true, { State::generating, std::nullopt, false }, 0 },
        { "a store without models", [](CaptionJobFixture& f) { f.models->modelEntries.clear(); }, true,
            { State::failed, "caption_model_not_installed", false }, 0 },
        { "a checked, idle store that did not load", [](CaptionJobFixture& f) { f.models->loaded = false; }, true,
            { State::failed, "caption_model_not_ready", false }, 0 },
        { "a store that stays busy",
            [](CaptionJobFixture& f) {
                f.models->loaded = false;
                f.models->operationRunning = true;
            },
            true, { State::failed, "caption_model_not_ready", false }, wait },
        { "sources that do not load in time", [](CaptionJobFixture&) { }, false, { State::failed, "caption_source_not_ready", false },
            AppStateAutomation::captionSourcePreparationTimeout },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionJobFixture fixture;
        testCase.arrange(fixture);
        const double started = fixture.surroundings.clock.continuousNow();
        auto job = fixture.start(Uuid::random());
        auto& executor = fixture.surroundings.executor;
        // Step by step, so that the job is seen as its preparation left it, before its run goes on.
        for (int step = 0; step < 1000; ++step) {
            executor.runUntilIdle();
            if (job->answers > 0)
                break;
            if (testCase.loads && !fixture.editors.backgroundWork.empty())
                fixture.editors.runBackgroundWork();
            else if (executor.nextDeadline())
                fixture.surroundings.clock.advance(std::max(0.0, *executor.nextDeadline() - fixture.surroundings.clock.continuousNow()));
        }
        ASSERT_EQ(job->answers, 1);
        ASSERT_TRUE(job->record);
        EXPECT_EQ(viewOf(*job->record, fixture.session()), testCase.preparationEnds);
        // The waits end within one pause after their time, never before it; the others with no time gone by.
        const double elapsed = fixture.surroundings.clock.continuousNow() - started;
        if (testCase.seconds == 0) {
            EXPECT_EQ(elapsed, 0);
        } else {
            EXPECT_GE(elapsed, testCase.seconds);
            EXPECT_LE(elapsed, testCase.seconds + AppStateAutomation::captionModelPollSeconds);
        }
        EXPECT_EQ(job->record->runID, fixture.session().operationID);
        fixture.settle();
        if (testCase.preparationEnds.state == State::generating) {
            EXPECT_EQ(viewOf(*job->record, fixture.session()), (JobView { State::failed, "caption_generation_failed", false }));
        }
    }
}

TEST(AppStateAutomationCaptionJobDependencies, AJobForAProjectThatIsNotOpenFailsAndConsumesItsId)
{
    CaptionJobFixture fixture;
    const Uuid jobID = Uuid::random();
    const Uuid elsewhere = Uuid::random();
    std::vector<std::shared_ptr<AutomationCaptionJobRecord>> answered;
    fixture.state->automationStartCaptionJob(elsewhere, jobID, [&](AutomationHandlerResult<std::shared_ptr<AutomationCaptionJobRecord>> result) {
        answered.push_back(result.take());
    });
    fixture.runWaits();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered.front()->state(), State::failed);
    EXPECT_EQ(answered.front()->code, "project_not_open");
    EXPECT_EQ(fixture.state->automationCaptionJob(elsewhere, jobID), answered.front());
    EXPECT_FALSE(fixture.session().externalPreparationID);
    EXPECT_FALSE(fixture.session().operationID);
}

}
