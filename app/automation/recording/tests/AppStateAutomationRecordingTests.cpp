#include "app/automation/AppStateAutomation.h"

#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace kestrovane::appStateAutomationRecordingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const Uuid sessionA = *Uuid::fromString("5E55A000-0000-4000-8000-00000000000A");
const Uuid sessionB = *Uuid::fromString("5E55A000-0000-4000-8000-00000000000B");

struct RecordingFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    RecordingScreenRecorder& screen = *surroundings.screenRecorder;
    RecordingDeviceRecorder& device = *surroundings.deviceRecorder;

    explicit RecordingFixture(bool leaseReady = true)
    {
        if (leaseReady)
            makeLeaseReady();
    }

    void makeLeaseReady() { surroundings.lease.start([] {}).wait(); }

    void runPolls()
    {
        surroundings.executor.runUntilIdle();
        for (int step = 0; step < 2000 && surroundings.executor.nextDeadline(); ++step) {
            surroundings.clock.advance(0.01);
            surroundings.executor.runUntilIdle();
        }
    }
};

template<typename Value>
struct Answer {
    int calls = 0;
    std::optional<Value> value;
    std::optional<std::string> error;
    AutomationHandlerCompletion<Value> completion()
    {
        return [this](AutomationHandlerResult<Value> result) {
            ++calls;
            try {
                value = result.take();
            } catch (const std::exception& failure) {
                error = errorDescription(failure);
            }
        };
    }
};

// The recorder answers the start it was asked for as begun: the status answers, automation owns the
// completion with its notices shown, and the start gate is free again.
void expectStartedAndOwned(RecordingFixture& fixture, Answer<AutomationRecordingStatus>& started)
{
    fixture.screen.recording = true;
    fixture.screen.pendingStarts.back()(nullptr);
    ASSERT_TRUE(started.value);
    EXPECT_TRUE(started.value->isRecording);
    const auto& state = *fixture.state;
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(state.recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(state.recordingGates().pendingRecordingStartSource.get());
}

std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return errorDescription(error);
    }
    return "none";
}

}

TEST(AppStateAutomationRecording, TheStatusReportsWhatRecordsAndItsTarget)
{
    struct Case {
        const char* name;
        std::function<void(RecordingFixture&)> arrange;
        std::function<void(const AutomationRecordingStatus&)> check;
    };
    const Case cases[] = {
        { "idle with no editors", [](auto&) {},
            [](const auto& status) {
                EXPECT_EQ(status, AutomationRecordingStatus {});
            } },
        { "a device recording",
            [](auto& fixture) {
                fixture.device.recording = true;
                fixture.device.recordedSeconds = 3.5;
            },
            [](const auto& status) {
                EXPECT_EQ(status.source, AutomationRecordingStatus::Source::device);
                EXPECT_EQ(status.target, RecordingTargetInfo { .kind = RecordingTargetInfo::Kind::device });
                EXPECT_FALSE(status.keystrokes);
                EXPECT_FALSE(status.startedAt);
                EXPECT_EQ(status.markers, std::vector<ProjectMarker> {});
                EXPECT_EQ(status.recordedSeconds, 3.5);
            } },
        { "a cropped window recording",
            [](auto& fixture) {
                fixture.screen.recording = true;
                fixture.screen.paused = true;
                fixture.device.recording = true;
                fixture.screen.activeTargetDisplayID = 7;
                fixture.screen.active = { true, Iso8601::Instant {}, CaptureContentFilter::Style::window, Rect { 0, 0, 50, 50 },
                    Rect { 10, 20, -30, 40 }, 4242u, "org.example.Editor", "Notes" };
            },
            [](const auto& status) {
                EXPECT_TRUE(status.isPaused);
                EXPECT_EQ(status.source, AutomationRecordingStatus::Source::screen);
                EXPECT_EQ(status.keystrokes, true);
                EXPECT_EQ(status.target, (RecordingTargetInfo { RecordingTargetInfo::Kind::windowArea, 4242u, "org.example.Editor", "Notes", 7u,
                                             AutomationRectInfo { -20, 20, 30, 40 }, std::nullopt }));
            } },
        { "an area above the primary display",
            [](auto& fixture) {
                fixture.screen.recording = true;
                fixture.screen.active.areaCocoaRect = Rect { 100, 1200, 300, 200 };
            },
            [](const auto& status) {
                ASSERT_TRUE(status.target);
                EXPECT_EQ(status.target->kind, RecordingTargetInfo::Kind::area);
                // No screens: the primary display's top is 0.
                EXPECT_EQ(status.target->area, (AutomationRectInfo { 100, -1400, 300, 200 }));
            } },
        { "only minimised editors",
            [](auto& fixture) {
                fixture.surroundings.editorWindows.registeredEditors[sessionB] = nullptr;
                fixture.surroundings.editorWindows.registeredEditors[sessionA] = nullptr;
            },
            [](const auto& status) {
                EXPECT_FALSE(status.isEditorOpen);
                EXPECT_EQ(status.openProjectIDs, (std::vector<std::string> { sessionA.string(), sessionB.string() }));
            } },
        { "the session's project closed, nothing pending",
            [](auto& fixture) { fixture.state->automationBinding().pinProject(sessionA); },
            [](const auto& status) {
                EXPECT_FALSE(status.projectID);
                EXPECT_FALSE(status.isProjectPending);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordingFixture fixture;
        testCase.arrange(fixture);
        testCase.check(fixture.state->automationRecordingStatus());
    }
}

TEST(AppStateAutomationRecording, AnUnreadableRescueJournalReadsAsPendingAndLogsOncePerStatus)
{
    RecordingFixture fixture;
    const auto journal = fixture.surroundings.rescueStore().noticeJournal().storageURL();
    test::writeFile(journal, "{not json");
    std::vector<LogRecord> records;
    ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.message.starts_with("[auto] pending rescue status is uncertain: "))
            records.push_back(record);
    });
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(fixture.state->automationRecordingStatus().rescuePending);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(call));
        EXPECT_EQ(records.back().category, "AutomationServer");
        EXPECT_EQ(records.back().level, LogLevel::error);
        // The error names the user's folders, so it stays out of the log's readable text.
        EXPECT_EQ(records.back().renderedText().find(journal.string()), std::string::npos);
    }
    EXPECT_EQ(test::readFile(journal), "{not json");
}

TEST(AppStateAutomationRecording, TheStatusRoundTripsThroughJsonAndRequiresItsFlags)
{
    AutomationRecordingStatus status;
    status.isRecording = true;
    status.source = AutomationRecordingStatus::Source::screen;
    status.startedAt = Iso8601::Instant {} + std::chrono::milliseconds(1700000000250);
    status.markers = std::vector<ProjectMarker> { { 1.5, "intro", std::nullopt } };
    status.target = RecordingTargetInfo { .kind = RecordingTargetInfo::Kind::area, .area = AutomationRectInfo { 1, 2, 3, 4 } };
    status.openProjectIDs = { sessionA.string() };
    const auto encoded = AutomationRecordingStatus::encode(status);
    EXPECT_FALSE(encoded.contains("keystrokes"));
    EXPECT_EQ(encoded["source"], "screen");
    EXPECT_EQ(AutomationRecordingStatus::decode(encoded), status);
    auto missing = encoded;
    missing.erase("rescuePending");
    EXPECT_THROW(AutomationRecordingStatus::decode(missing), CodingError);
    EXPECT_THROW(RecordingTargetInfo::decode(nlohmann::json { { "windowId", 3 } }), CodingError);
}

TEST(AppStateAutomationRecording, APendingStopIsPinnedByTheFirstStatusOnceItsEditorExists)
{
    RecordingFixture fixture;
    auto editor = fixture.editors.open(makeProject(*fixture.editors.preferences.defaults), true, false, sessionA);
    const auto movie = Url::fileUrl("/tmp/Recordings/Take 1.mov");
    fixture.state->automationBinding().awaitProject(movie);
    EXPECT_TRUE(fixture.state->automationRecordingStatus().isProjectPending);
    fixture.surroundings.editorWindows.editorsBySourceVideo[movie.standardizedPath()] = editor;
    fixture.surroundings.editorWindows.registeredEditors[editor->editorSessionID] = editor;
    const auto status = fixture.state->automationRecordingStatus();
    EXPECT_FALSE(status.isProjectPending);
    EXPECT_EQ(status.projectID, editor->editorSessionID.string());
}

TEST(AppStateAutomationRecording, AStopWhoseEditorIsLateReturnsPendingAndTheNextStatusPinsIt)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    auto& executor = fixture.surroundings.executor;
    state.automationBinding().pinProject(sessionB);
    fixture.screen.recording = true;
    fixture.screen.wallClock = 4;
    Answer<AutomationRecordingStopResult> stopped;
    state.automationStopRecording(stopped.completion());
    fixture.screen.recording = false;
    // A file that exists, so that the completion goes on to build its project rather than failing.
    const auto movie = fixture.surroundings.folder.write("Recordings/Take 3.mov", "movie");
    fixture.screen.pendingStops.back()(movie, nullptr);
    executor.runUntilIdle();
    // 199 polls of 50 ms find no editor, and the status meanwhile shows the project on its way.
    for (int poll = 1; poll < 200; ++poll) {
        fixture.surroundings.clock.advance(0.05);
        executor.runUntilIdle();
    }
    EXPECT_FALSE(stopped.calls);
    EXPECT_TRUE(state.automationRecordingStatus().isProjectPending);
    fixture.surroundings.clock.advance(0.05);
    executor.runUntilIdle();
    ASSERT_TRUE(stopped.value);
    EXPECT_EQ(stopped.value->duration, 4);
    EXPECT_FALSE(executor.nextDeadline());
    // The recording flow has handed the new project to the window store, which has not registered it yet.
    const auto pending = state.automationBinding().projectID();
    ASSERT_TRUE(pending);
    EXPECT_NE(pending, sessionB);
    EXPECT_TRUE(stopped.value->status.isProjectPending);
    EXPECT_EQ(stopped.value->status.projectID, pending->string());
    EXPECT_TRUE(state.automationRecordingStatus().isProjectPending);

    auto editor = fixture.editors.open(makeProject(*fixture.editors.preferences.defaults), true, false, *pending);
    fixture.surroundings.editorWindows.registeredEditors[*pending] = editor;
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const auto status = state.automationRecordingStatus();
        EXPECT_FALSE(status.isProjectPending);
        EXPECT_EQ(status.projectID, pending->string());
    }
    EXPECT_FALSE(state.automationBinding().isProjectRegistrationPending());
}

TEST(AppStateAutomationRecording, MarkersCheckRecordingCountAndLabelInOrder)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    const auto now = fixture.surroundings.clock.wallNow();
    EXPECT_EQ(refusal([&] { state.automationMarkRecording(std::string(200, 'x'), now); }), "not recording");
    fixture.device.recording = true;
    fixture.device.recordedSeconds = std::numeric_limits<double>::quiet_NaN();
    auto first = state.automationMarkRecording(std::string("  a\n"), now);
    EXPECT_EQ(first.marker, (ProjectMarker { 0, "a", now }));
    fixture.device.recordedSeconds = 2;
    EXPECT_EQ(state.automationMarkRecording(std::string("   "), now).marker.label, std::nullopt);
    // 120 scalars of two bytes each, with white space around them, pass; one more fails.
    std::string atLimit;
    for (int index = 0; index < 120; ++index)
        atLimit += "é";
    EXPECT_EQ(state.automationMarkRecording(" " + atLimit + " ", now).marker.label, atLimit);
    EXPECT_EQ(refusal([&] { state.automationMarkRecording(atLimit + "é", now); }), "record.mark \"label\" exceeds the 120-character limit");
    EXPECT_EQ(state.automationSessionContext.recordingMarkers.markers.size(), 3u);
    for (int index = 3; index < 199; ++index)
        state.automationMarkRecording(std::nullopt, now);
    auto last = state.automationMarkRecording(std::nullopt, now);
    EXPECT_EQ(last.markers.size(), 200u);
    EXPECT_EQ(refusal([&] { state.automationMarkRecording(atLimit + "é", now); }), "this recording already has the maximum of 200 markers");
    // A new recording's gate empties the log.
    fixture.device.recording = false;
    ASSERT_TRUE(state.recordingGates().acquireRecordingStartGate(AppState::RecordingStartSource::screen, std::nullopt,
        AppState::RecordingStartScreenshotPolicy::refuseWhileScreenshotSurfaceBusy, false));
    EXPECT_TRUE(state.automationSessionContext.recordingMarkers.markers.empty());
}

TEST(AppStateAutomationRecording, AStartTakesTheGateAndSetsTheFlagsOnlyOnSuccess)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    state.recordingCompletion().setAutomationClaim({ .quiet = true });
    Answer<AutomationRecordingStatus> failed;
    state.automationStartDisplayRecording(3, true, failed.completion());
    EXPECT_EQ(fixture.screen.calls.back(), "start display 3 name=none keystrokes=true");
    EXPECT_TRUE(state.recordingGates().pendingRecordingStartSource.get());
    Answer<AutomationRecordingStatus> refused;
    state.automationStartAreaRecording(Rect { 0, 0, 10, 10 }, std::nullopt, refused.completion());
    EXPECT_EQ(refused.error, "recording lifecycle is busy");
    fixture.screen.pendingStarts.back()(std::make_exception_ptr(Error("RecordingError.1", "capture could not start")));
    EXPECT_EQ(failed.error, "capture could not start");
    EXPECT_FALSE(state.recordingGates().pendingRecordingStartSource.get());
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().quiet);

    Answer<AutomationRecordingStatus> started;
    state.automationStartAreaRecording(Rect { 5, 6, 70, 80 }, std::nullopt, started.completion());
    EXPECT_EQ(fixture.screen.calls.back(), "start area 5,6 70x80 display=none refresh=false keystrokes=none");
    expectStartedAndOwned(fixture, started);
}

TEST(AppStateAutomationRecording, AWindowStartHoldsTheGateUntilTheRecorderAnswers)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    // Another start holds the gate: busy, and the recorder is never asked.
    ASSERT_TRUE(state.recordingGates().acquireRecordingStartGate(AppState::RecordingStartSource::screen, std::nullopt,
        AppState::RecordingStartScreenshotPolicy::refuseWhileScreenshotSurfaceBusy, false));
    Answer<AutomationRecordingStatus> busy;
    state.automationStartWindowRecording(7, std::nullopt, std::nullopt, busy.completion());
    EXPECT_EQ(busy.error, "recording lifecycle is busy");
    EXPECT_TRUE(fixture.screen.calls.empty());
    state.recordingGates().releaseRecordingStartGate(AppState::RecordingStartSource::screen);

    Answer<AutomationRecordingStatus> failed;
    state.automationStartWindowRecording(7, WindowCaptureCrop::excludeTitleBar(), false, failed.completion());
    EXPECT_EQ(fixture.screen.calls.back(), "start window 7 crop=excludeTitleBar keystrokes=false");
    EXPECT_TRUE(state.recordingGates().pendingRecordingStartSource.get());
    fixture.screen.pendingStarts.back()(std::make_exception_ptr(Error("RecordingError.2", "Window not found")));
    EXPECT_EQ(failed.error, "Window not found");
    EXPECT_FALSE(state.recordingGates().pendingRecordingStartSource.get());
    EXPECT_FALSE(state.recordingCompletion().automationClaim().owned);

    state.recordingCompletion().setAutomationClaim({ .quiet = true });
    Answer<AutomationRecordingStatus> started;
    state.automationStartWindowRecording(8, WindowCaptureCrop::windowArea(Rect { 0, 0, 50, 40 }), std::nullopt, started.completion());
    EXPECT_EQ(fixture.screen.calls.back(), "start window 8 crop=windowArea keystrokes=none");
    expectStartedAndOwned(fixture, started);
    // What the recorder says it captures of the window is what the reply reports.
    EXPECT_EQ(state.automationWindowSourceRect(), std::nullopt);
    fixture.screen.active.windowSourceRect = Rect { 0, 0, 50, 40 };
    EXPECT_EQ(state.automationWindowSourceRect(), (Rect { 0, 0, 50, 40 }));
}

TEST(AppStateAutomationRecording, AStartBeforeTheLeaseIsReadyLeavesTheGateAlone)
{
    RecordingFixture fixture(false);
    auto& state = *fixture.state;
    std::string leaseText;
    try {
        fixture.surroundings.lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        leaseText = errorDescription(error);
    }
    ASSERT_FALSE(leaseText.empty());
    state.automationSessionContext.recordingMarkers.append("earlier", 1, fixture.surroundings.clock.wallNow());
    Answer<AutomationRecordingStatus> refused;
    state.automationStartDisplayRecording(1, std::nullopt, refused.completion());
    EXPECT_EQ(refused.error, leaseText);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_TRUE(fixture.screen.calls.empty());
    // The gate was never taken: nothing pending, and its admission did not empty the marker log.
    EXPECT_FALSE(state.recordingGates().pendingRecordingStartSource.get());
    EXPECT_EQ(state.automationSessionContext.recordingMarkers.markers.size(), 1u);

    fixture.makeLeaseReady();
    Answer<AutomationRecordingStatus> admitted;
    state.automationStartDisplayRecording(1, std::nullopt, admitted.completion());
    EXPECT_EQ(fixture.screen.calls, std::vector<std::string> { "start display 1 name=none keystrokes=none" });
    EXPECT_TRUE(state.recordingGates().pendingRecordingStartSource.get());
    EXPECT_FALSE(admitted.calls);
}

TEST(AppStateAutomationRecording, PauseGoesToTheRecorderThatRecords)
{
    RecordingFixture fixture;
    Answer<AutomationDone> idle;
    fixture.state->automationSetPaused(false, idle.completion());
    EXPECT_EQ(idle.error, "not recording");
    fixture.device.recording = true;
    Answer<AutomationDone> paused;
    fixture.state->automationSetPaused(true, paused.completion());
    EXPECT_EQ(fixture.device.calls, std::vector<std::string> { "pause" });
    fixture.device.pendingOperations.back()(std::make_exception_ptr(Error("RecordingError.1", "segment failed")));
    EXPECT_EQ(paused.error, "segment failed");
}

TEST(AppStateAutomationRecording, AStopHandsTheRecordingToItsEditor)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    state.automationBinding().pinProject(sessionB);
    fixture.screen.recording = true;
    fixture.screen.wallClock = 12.5;
    state.automationSessionContext.recordingMarkers.append("intro", 1, fixture.surroundings.clock.wallNow());
    Answer<AutomationRecordingStopResult> stopped;
    state.automationStopRecording(stopped.completion());
    EXPECT_TRUE(state.automationSessionContext.isStoppingRecording);
    EXPECT_TRUE(state.recordingCompletion().automationClaim().owned && state.recordingCompletion().automationClaim().quiet);
    Answer<AutomationRecordingStopResult> second;
    state.automationStopRecording(second.completion());
    EXPECT_EQ(second.error, "recording lifecycle is busy");
    fixture.screen.recording = false;
    fixture.screen.pendingStops.back()(std::filesystem::path("/tmp/Recordings/Take 2.mov"), nullptr);
    // The session waits for the editor of that file.
    EXPECT_EQ(state.automationBinding().sourceURLAwaitingReplacement(), Url::fileUrl("/tmp/Recordings/Take 2.mov"));
    ASSERT_EQ(fixture.screen.claimed.size(), 1u);
    EXPECT_EQ(fixture.screen.claimed[0], RecordingCompletionOutcome::saved("/tmp/Recordings/Take 2.mov", std::nullopt));
    fixture.runPolls();
    ASSERT_TRUE(stopped.value);
    EXPECT_EQ(stopped.value->duration, 12.5);
    EXPECT_EQ(stopped.value->markers.size(), 1u);
    EXPECT_FALSE(state.automationSessionContext.isStoppingRecording);
}

TEST(AppStateAutomationRecording, AStopAdoptsACompletionUnderWayAndLeavesOutBadDurations)
{
    struct Case {
        const char* name;
        std::function<void(RecordingFixture&)> arrange;
        bool statusHasMarkers;
    };
    const Case cases[] = {
        { "the user's screen stop being finalised", [](auto& fixture) { fixture.screen.finalizingStop = true; }, false },
        { "a device recording nobody has taken yet", [](auto& fixture) { fixture.device.completedAwaitingOwnership = true; }, false },
        { "a screen stop being finalised while the device still records",
            [](auto& fixture) {
                fixture.screen.finalizingStop = true;
                fixture.device.recording = true;
            },
            true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordingFixture fixture;
        auto& state = *fixture.state;
        auto& markers = state.automationSessionContext.recordingMarkers;
        markers.append("intro", 1, fixture.surroundings.clock.wallNow());
        markers.append(std::nullopt, 2, fixture.surroundings.clock.wallNow());
        testCase.arrange(fixture);
        Answer<AutomationRecordingStopResult> adopted;
        state.automationStopRecording(adopted.completion());
        ASSERT_TRUE(adopted.value);
        EXPECT_FALSE(adopted.value->duration);
        // The result carries the log; the status lists markers only while something still records.
        EXPECT_EQ(adopted.value->markers, markers.markers);
        EXPECT_EQ(markers.markers.size(), 2u);
        EXPECT_EQ(adopted.value->status.markers, testCase.statusHasMarkers ? std::optional(markers.markers) : std::nullopt);
        EXPECT_TRUE(adopted.value->status.isProjectPending);
        EXPECT_TRUE(state.recordingCompletion().automationAdoption().adopted);
        EXPECT_TRUE(state.recordingCompletion().automationClaim().owned && state.recordingCompletion().automationClaim().quiet);
        EXPECT_TRUE(fixture.screen.pendingStops.empty() && fixture.device.pendingStops.empty());
        EXPECT_FALSE(state.automationSessionContext.isStoppingRecording);
    }

    RecordingFixture negative;
    negative.device.recording = true;
    negative.state->automationSessionContext.recordingKeptDuration = -1;
    Answer<AutomationRecordingStopResult> stopped;
    negative.state->automationStopRecording(stopped.completion());
    negative.device.pendingStops.back()(std::filesystem::path("/tmp/d.mov"), nullptr);
    EXPECT_EQ(negative.device.notified.size(), 1u);
    negative.runPolls();
    ASSERT_TRUE(stopped.value);
    EXPECT_FALSE(stopped.value->duration);
}

TEST(AppStateAutomationRecording, AFailedStopRestoresTheBinding)
{
    RecordingFixture fixture;
    auto& state = *fixture.state;
    state.automationBinding().pinProject(sessionA);
    fixture.screen.recording = true;
    Answer<AutomationRecordingStopResult> failed;
    state.automationStopRecording(failed.completion());
    fixture.screen.pendingStops.back()(std::nullopt, std::make_exception_ptr(Error("RecordingError.1", "merge failed")));
    EXPECT_EQ(failed.error, "merge failed");
    EXPECT_EQ(fixture.screen.claimed, std::vector { RecordingCompletionOutcome::failed("merge failed") });
    EXPECT_EQ(state.automationBinding().projectID(), sessionA);
    EXPECT_FALSE(state.automationSessionContext.isStoppingRecording);

    // Ended by itself, nothing to adopt: ownership and the suppression go back to what they were.
    RecordingFixture ended;
    ended.state->automationBinding().pinProject(sessionB);
    ended.screen.recording = true;
    Answer<AutomationRecordingStopResult> notRecording;
    ended.state->automationStopRecording(notRecording.completion());
    ended.screen.pendingStops.back()(std::nullopt, std::make_exception_ptr(Error(std::string(RecorderCompletionControl::notRecordingErrorCode), "not recording")));
    EXPECT_EQ(notRecording.error, "not recording");
    EXPECT_FALSE(ended.state->recordingCompletion().automationClaim().owned);
    EXPECT_FALSE(ended.state->recordingCompletion().automationClaim().quiet);
    EXPECT_FALSE(ended.state->recordingCompletion().automationAdoption().hasFallback);
    EXPECT_EQ(ended.state->automationBinding().projectID(), sessionB);
}

}
