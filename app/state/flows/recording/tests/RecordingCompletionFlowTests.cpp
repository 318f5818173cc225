#include "app/state/flows/recording/RecordingCompletionFlow.h"

#include "app/model/recording/RecordingCompletionOutcome.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"

#include <gtest/gtest.h>

namespace kestrovane::recordingCompletionFlowTests {

using namespace kestrovane;

namespace {

class RecordingCompletionFlowTest : public ::testing::Test, public test::AppStateFixture {
protected:
    std::vector<RecordingResultHandler::Input> builds;
    // The error the next project builds fail with; none builds a project of the movie.
    std::optional<std::string> buildFailure;
    RecordingRescueNotice rescued { folder / "Rescued" / "20250101-120000",
        { {}, "screenRecording-completionFailed", { "Recording.mov" }, "1.0", "1" } };
    RecordingRescueNotice salvaged { folder / "Rescued" / "salvaged", { {}, "segment-salvage", { "Recording 2.mov" }, "1.0", "1" } };
    std::vector<LogRecord> autoLines;
    ScopedLogCapture capture { [this](const LogRecord& line) {
        if (line.category == "AutomationServer")
            autoLines.push_back(line);
    } };

    void SetUp() override { scriptProjectBuilds(); }

    void scriptProjectBuilds()
    {
        state->services().makeRecordingProject = [this](RecordingResultHandler::Input input, RecordingResultHandler::Completion done) {
            builds.push_back(input);
            if (buildFailure)
                return done({ std::nullopt, std::make_exception_ptr(std::runtime_error(*buildFailure)) });
            done({ Project(input.movie, 3, *preferences.defaults), nullptr });
        };
    }

    std::vector<std::string> autoMessages()
    {
        std::vector<std::string> messages;
        for (const auto& line : std::exchange(autoLines, {}))
            messages.push_back(line.message);
        return messages;
    }
};

TEST_F(RecordingCompletionFlowTest, AScreenCompletionEndsInAnEditorOrInRescuedFilesWithOneMessage)
{
    const std::filesystem::path movie = "/recordings/Recording_Merged.mov";
    struct Case {
        const char* name;
        RecordingCompletionOutcome outcome;
        bool owned = false;
        bool suppressed = false;
        std::optional<std::string> buildFailure;
        bool editorRefuses = false;
        std::optional<std::string> acknowledgementFailure;
        std::optional<std::string> rescueFailure;
        bool rescueLeavesNotice = true;
        // What the recorder was asked, the rescue alerts' titles, the queued errors, the sheets.
        std::vector<std::string> calls;
        std::vector<std::string> alertTitles;
        std::vector<std::string> errors;
        std::vector<std::string> sheets;
        std::vector<std::string> autoLines;
        bool salvagedAcknowledged = false;
        bool editorShown = false;
    };
    const std::string ack = "acknowledge " + movie.string();
    const std::string pendingLine = "[auto] rescue notice left pending for the user (automation-owned screen completion, no modal shown): "
                                    "context=screenRecording-completionFailed files=1 directory=<private>";
    const Case cases[] = {
        { .name = "saved with a blank warning", .outcome = RecordingCompletionOutcome::saved(movie, " \n\t"), .calls = { ack }, .editorShown = true },
        { .name = "saved with a warning", .outcome = RecordingCompletionOutcome::saved(movie, "  Audio was lost.\n"), .calls = { ack },
            .sheets = { "Audio was lost." }, .salvagedAcknowledged = true, .editorShown = true },
        { .name = "saved with a warning, quiet", .outcome = RecordingCompletionOutcome::saved(movie, "Audio was lost."), .owned = true,
            .suppressed = true, .calls = { ack }, .autoLines = { "[auto] recording completion warning not shown as a modal: <private>" },
            .editorShown = true },
        { .name = "failed", .outcome = RecordingCompletionOutcome::failed("The disk is full."),
            .calls = { "rescue screenRecording-completionFailed" }, .alertTitles = { "The disk is full." } },
        { .name = "failed, the rescue throws", .outcome = RecordingCompletionOutcome::failed("The disk is full."),
            .rescueFailure = "The rescue folder is not writable.", .calls = { "rescue screenRecording-completionFailed" },
            .errors = { "The rescue folder is not writable." } },
        { .name = "failed, nothing pending", .outcome = RecordingCompletionOutcome::failed("The disk is full."), .rescueLeavesNotice = false,
            .calls = { "rescue screenRecording-completionFailed" }, .errors = { "The disk is full." } },
        { .name = "failed, quiet", .outcome = RecordingCompletionOutcome::failed("The disk is full."), .owned = true, .suppressed = true,
            .calls = { "rescue screenRecording-completionFailed" },
            .autoLines = { pendingLine,
                "[auto] recording stop failure not shown as a modal (automation-owned screen completion; already returned to the caller): The "
                "disk is full." } },
        { .name = "the project cannot be built", .outcome = RecordingCompletionOutcome::saved(movie, std::nullopt), .buildFailure = "No video track.",
            .calls = { "rescue screenRecording-projectHandoffFailed" }, .alertTitles = { "No video track." } },
        { .name = "the editor does not open", .outcome = RecordingCompletionOutcome::saved(movie, "Audio was lost."), .editorRefuses = true,
            .calls = { "rescue screenRecording-projectHandoffFailed" }, .alertTitles = { "Editor couldn’t be opened" },
            .errors = { "Editor couldn’t be opened" } },
        { .name = "the hand-off is not acknowledged", .outcome = RecordingCompletionOutcome::saved(movie, "Audio was lost."),
            .acknowledgementFailure = "The journal is not writable.", .rescueLeavesNotice = false, .calls = { ack },
            .errors = { "The journal is not writable." }, .editorShown = true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        builds.clear();
        alerts.shown.clear();
        alerts.notices.clear();
        editorWindows.shownProjects.clear();
        editorWindows.sourceVideosInUse.clear();
        screenRecorder->calls.clear();
        screenRecorder->acknowledged.clear();
        screenRecorder->latest.reset();
        screenRecorder->pendingNotice = salvaged;
        screenRecorder->rescueNotice = testCase.rescueLeavesNotice ? std::optional(rescued) : std::nullopt;
        screenRecorder->rescueFailure = testCase.rescueFailure;
        screenRecorder->acknowledgementFailures.clear();
        if (testCase.acknowledgementFailure)
            screenRecorder->acknowledgementFailures.push_back(*testCase.acknowledgementFailure);
        screenRecorder->acknowledgedRescueNotices.clear();
        editorWindows.refusesToOpen = testCase.editorRefuses;
        buildFailure = testCase.buildFailure;
        state->recordingCompletion().setAutomationClaim({ .owned = testCase.owned, .quiet = testCase.suppressed });
        for (std::size_t i = 0; i < testCase.alertTitles.size(); ++i)
            alerts.answer(1);
        autoLines.clear();

        state->recordingCompletion().handleRecordingCompletion(testCase.outcome);
        executor.runUntilIdle();

        EXPECT_FALSE(state->recordingCompletion().automationClaim().owned);
        EXPECT_FALSE(state->recordingCompletion().automationClaim().quiet);
        EXPECT_EQ(screenRecorder->calls, testCase.calls);
        std::vector<std::string> titles;
        for (const auto& shown : alerts.shown)
            titles.push_back(shown.title);
        EXPECT_EQ(titles, testCase.alertTitles);
        // A shown rescue notice is acknowledged; a quiet one stays pending.
        EXPECT_EQ(screenRecorder->acknowledgedRescueNotices.size(), testCase.alertTitles.size());
        auto errors = takeQueuedErrors();
        EXPECT_EQ(errors, testCase.errors);
        std::vector<std::string> sheets;
        for (const auto& notice : alerts.notices) {
            EXPECT_EQ(notice.title, "Recording saved with a warning");
            sheets.push_back(notice.message);
        }
        EXPECT_EQ(sheets, testCase.sheets);
        EXPECT_EQ(autoMessages(), testCase.autoLines);
        EXPECT_EQ(screenRecorder->acknowledged, testCase.salvagedAcknowledged ? std::vector { salvaged } : std::vector<RecordingRescueNotice> {});
        EXPECT_EQ(editorWindows.shownProjects.size() == 1, testCase.editorShown);
    }
}

TEST_F(RecordingCompletionFlowTest, AFailedRecordingsBarIsGoneBeforeTheAlertThatWaitsForThePerson)
{
    struct Case {
        const char* name;
        RecordingCompletionOutcome outcome;
        std::optional<std::string> buildFailure;
    };
    const std::vector<Case> cases {
        { "the writer failed", RecordingCompletionOutcome::failed("A recording problem was detected, so Kestrovane stopped and saved everything it could."),
            std::nullopt },
        { "the project cannot be built", RecordingCompletionOutcome::saved("/recordings/Recording.mov", std::nullopt), "No video track." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        alerts.shown.clear();
        screenRecorder->rescueNotice = rescued;
        buildFailure = testCase.buildFailure;
        state->setCurrentScreen(AppState::Screen::recording);
        std::vector<AppState::Screen> screensUnderAlerts;
        alerts.whileShowing = [&](const test::ScriptedAlertPresenter::Shown&) { screensUnderAlerts.push_back(state->currentScreen()); };
        alerts.answer(1);

        state->recordingCompletion().handleRecordingCompletion(testCase.outcome);
        executor.runUntilIdle();

        EXPECT_EQ(screensUnderAlerts, std::vector { AppState::Screen::home });
        alerts.whileShowing = {};
    }
}

TEST_F(RecordingCompletionFlowTest, TheProjectIsBuiltFromWhatTheRecorderKnewAndCarriesAutomationsMarkers)
{
    screenRecorder->wallClock = 12.5;
    screenRecorder->state = { true, true, 1.5, 14 };
    screenRecorder->cursor = CursorRecording {};
    state->automationSessionContext.recordingMarkers.markers = { { 2, "intro", std::nullopt } };
    state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/screen.mov", std::nullopt));
    deviceRecorder->wallClock = 7;
    state->recordingCompletion().handleDeviceRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/device.mov", std::nullopt));
    executor.runUntilIdle();

    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[0].movie.path(), "/recordings/screen.mov");
    EXPECT_EQ(builds[0].estimatedDuration, 12.5);
    EXPECT_TRUE(builds[0].cursorRecording);
    EXPECT_TRUE(builds[0].isWindowCapture);
    EXPECT_TRUE(builds[0].preservesAlpha);
    EXPECT_EQ(builds[0].recordingPixelScale, 1.5);
    EXPECT_EQ(builds[0].windowCornerRadius, 14);
    // A device recording has no cursor, keystrokes or window of its own.
    EXPECT_EQ(builds[1].estimatedDuration, 7);
    EXPECT_FALSE(builds[1].cursorRecording);
    EXPECT_FALSE(builds[1].keystrokeRecording);
    EXPECT_FALSE(builds[1].isWindowCapture);
    EXPECT_FALSE(builds[1].preservesAlpha);
    EXPECT_EQ(builds[1].recordingPixelScale, 1.0);
    EXPECT_EQ(builds[1].windowCornerRadius, 10.0);
    ASSERT_EQ(editorWindows.shownProjects.size(), 2u);
    EXPECT_EQ(editorWindows.shownProjects[0].markers, (std::vector<ProjectMarker> { { 2, "intro", std::nullopt } }));
    EXPECT_EQ(deviceRecorder->calls, std::vector<std::string> { "acknowledge /recordings/device.mov" });
    // No automation capture for a recording automation did not own, and none for a device's.
    EXPECT_TRUE(captureLedger.entries().empty());
}

TEST_F(RecordingCompletionFlowTest, ADeviceFailureIsRescuedUnderTheDeviceContexts)
{
    deviceRecorder->rescueNotice = RecordingRescueNotice { folder / "Rescued" / "device", { {}, "deviceRecording-completionFailed", { "Device.mov" }, "1", "1" } };
    alerts.answer(1);
    state->recordingCompletion().handleDeviceRecordingCompletion(RecordingCompletionOutcome::failed("The device went away."));
    buildFailure = "No video track.";
    deviceRecorder->rescueNotice.reset();
    state->recordingCompletion().handleDeviceRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/device.mov", std::nullopt));
    executor.runUntilIdle();
    EXPECT_EQ(deviceRecorder->calls, (std::vector<std::string> { "rescue deviceRecording-completionFailed", "rescue deviceRecording-projectHandoffFailed" }));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "The device went away.");
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "No video track." });
}

TEST_F(RecordingCompletionFlowTest, AnAutomationOwnedRecordingIsEnteredInTheLedgerEvictingTheOldestWhenFull)
{
    using Kind = AutomationCaptureOwnershipLedger::Kind;
    const Uuid existing = Uuid::random();
    Uuid oldest;
    Iso8601::Instant base;
    auto fill = [&] {
        std::vector<Uuid> held;
        for (const auto& [key, entry] : captureLedger.entries())
            held.push_back(key);
        for (const auto& key : held)
            captureLedger.forget(key);
        oldest = Uuid::random();
        for (int i = 0; i < 64; ++i) {
            captureLedger.record(Kind::screenshot, Url::fileUrl("/captures/" + std::to_string(i) + ".png"), i == 0 ? oldest : i == 1 ? existing : Uuid::random());
            clock.advance(1);
        }
        base = clock.wallNow();
    };
    struct Case {
        const char* name;
        std::optional<Uuid> editorSession;
        bool evicts;
    };
    const Case cases[] = { { "a new key", Uuid::random(), true }, { "a key already there", existing, false } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fill();
        editorWindows.sourceVideoSessions = { { "/recordings/owned.mov", *testCase.editorSession } };
        state->recordingCompletion().setAutomationClaim({ .owned = true });
        state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/./owned.mov", std::nullopt));
        executor.runUntilIdle();
        EXPECT_EQ(captureLedger.entries().size(), 64u);
        EXPECT_EQ(captureLedger.entry(oldest).has_value(), !testCase.evicts);
        const auto held = captureLedger.entry(*testCase.editorSession);
        ASSERT_TRUE(held);
        const auto& entry = *held;
        EXPECT_EQ(entry.kind, Kind::recording);
        EXPECT_EQ(entry.url.path(), "/recordings/owned.mov");
        EXPECT_EQ(entry.createdAt, base);
        EXPECT_FALSE(entry.agentSessionKey);
        EXPECT_FALSE(entry.wasSavedToFile);
        // The automation session now waits for the editor to register the project.
        EXPECT_TRUE(state->automationBinding().isProjectRegistrationPending());
        EXPECT_FALSE(state->recordingCompletion().automationAdoption().hasFallback);
    }
}

TEST_F(RecordingCompletionFlowTest, AFailedAutomationCompletionReturnsTheSessionToItsEarlierProject)
{
    const Uuid earlier = Uuid::random();
    state->automationBinding().pinProject(earlier);
    state->recordingCompletion().setAutomationClaim({ .owned = true, .quiet = true });
    state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::failed("The disk is full."));
    EXPECT_EQ(state->automationBinding().projectID(), earlier);
    EXPECT_FALSE(state->recordingCompletion().automationAdoption().hasFallback);
    EXPECT_FALSE(state->recordingCompletion().automationAdoption().fallbackProjectID);
    EXPECT_FALSE(state->errors().showsError().get());
}

TEST_F(RecordingCompletionFlowTest, TheScreenRoadIsTimedOnceFromTheOutcomeToTheEditor)
{
    std::vector<SignpostEvent::Phase> phases;
    ScopedSignpostCapture signposts([&](const SignpostEvent& event) {
        if (event.name == "RecordingToEditor")
            phases.push_back(event.phase);
    });
    std::vector<RecordingResultHandler::Completion> pendingBuilds;
    state->services().makeRecordingProject = [&](RecordingResultHandler::Input, RecordingResultHandler::Completion done) {
        pendingBuilds.push_back(std::move(done));
    };
    state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/timed.mov", std::nullopt));
    state->recordingCompletion().handleDeviceRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/device.mov", std::nullopt));
    EXPECT_EQ(phases, std::vector { SignpostEvent::Phase::begin }) << "the device's road is not timed";
    ASSERT_EQ(pendingBuilds.size(), 2u);
    pendingBuilds[0]({ Project(Url::fileUrl("/recordings/timed.mov"), 3, *preferences.defaults), nullptr });
    EXPECT_EQ(phases, std::vector { SignpostEvent::Phase::begin }) << "still running until the road lets go of it";
    pendingBuilds.clear();
    EXPECT_EQ(phases, (std::vector { SignpostEvent::Phase::begin, SignpostEvent::Phase::end }));
}

// A hand-off acknowledgement that failed after the editor opened is retried by the next start, so the
// recorder does not refuse every later recording.
TEST_F(RecordingCompletionFlowTest, TheNextStartRetriesAFailedHandOffAcknowledgementWhileTheEditorHoldsTheRecording)
{
    lease.start([] {}).wait();
    const std::filesystem::path movie = "/recordings/kept.mov";
    screenRecorder->completedAwaitingOwnership = true;
    screenRecorder->acknowledgementFailures = { "The journal is not writable.", "The journal is still not writable." };
    state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::saved(movie, "Audio was lost."));
    EXPECT_EQ(editorWindows.shownProjects.size(), 1u);
    EXPECT_TRUE(alerts.notices.empty()) << "no warning once the acknowledgement failed";
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The journal is not writable." });
    ASSERT_TRUE(state->recordingCompletion().unacknowledgedHandoff());

    // The retry fails again: the start is refused as before, and the next one tries once more.
    using Policy = AppState::RecordingStartScreenshotPolicy;
    EXPECT_FALSE(state->recordingGates().acquireRecordingStartGate(AppState::RecordingStartSource::screen, std::nullopt, Policy::cancelDelayedScreenshot, true));
    EXPECT_TRUE(state->recordingGates().acquireRecordingStartGate(AppState::RecordingStartSource::screen, std::nullopt, Policy::cancelDelayedScreenshot, true));
    EXPECT_EQ(screenRecorder->calls,
        (std::vector<std::string> { "acknowledge " + movie.string(), "acknowledge " + movie.string(), "acknowledge " + movie.string() }));
    EXPECT_FALSE(state->recordingCompletion().unacknowledgedHandoff());
    EXPECT_FALSE(screenRecorder->completedAwaitingOwnership);
    state->recordingGates().releaseRecordingStartGate(AppState::RecordingStartSource::screen);

    // Once no editor shows the recording, nothing is retried.
    screenRecorder->calls.clear();
    screenRecorder->acknowledgementFailures = { "The journal is not writable." };
    state->recordingCompletion().handleRecordingCompletion(RecordingCompletionOutcome::saved("/recordings/closed.mov", std::nullopt));
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The journal is not writable." });
    ASSERT_TRUE(state->recordingCompletion().unacknowledgedHandoff());
    editorWindows.sourceVideosInUse.clear();
    screenRecorder->calls.clear();
    // Nothing records, so there is nothing to retake either.
    EXPECT_FALSE(state->recordingGates().acquireRecordingRestartGate(AppState::RecordingStartSource::screen));
    EXPECT_TRUE(screenRecorder->calls.empty());
    EXPECT_FALSE(state->recordingCompletion().unacknowledgedHandoff());
}

}

}
