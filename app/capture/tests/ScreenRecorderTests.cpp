#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/picker/RecordingContentPicker.h"
#include "app/capture/stopping/ScreenRecorderSalvage.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/storage/drafts/EditDraftStore.h"
#include "app/storage/tests/RecoveryStorageFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <unordered_set>

namespace kestrovane::screenRecorderTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Event = ScreenRecordingLifecycle::Event;

// Brings the recorder into a live recording that records keystrokes, as a start does.
void goLive(ScreenRecorder& recorder)
{
    ASSERT_TRUE(recorder.transitionLifecycle(Event::beginPreparing()));
    ASSERT_TRUE(recorder.transitionLifecycle(Event::publishLive()));
    recorder.recordingStateStore().activeRecordingRecordsKeystrokes = true;
}

}

TEST(ScreenRecorderTests, ANewRecorderIsIdleWithItsInitialState)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();

    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_FALSE(recorder->isPreparingRecording.get());
    EXPECT_FALSE(recorder->isFinalizingStop.get());
    EXPECT_FALSE(recorder->isReconnecting.get());
    EXPECT_FALSE(recorder->isPaused.get());
    EXPECT_FALSE(recorder->picker().isPickerActive().get());
    EXPECT_FALSE(recorder->hasContentFilter.get());
    EXPECT_FALSE(recorder->needsAreaSelection.get());
    EXPECT_TRUE(recorder->recordsKeystrokes.get());
    EXPECT_FALSE(recorder->capturesMicrophone.get());
    EXPECT_FALSE(recorder->capturesSystemAudio.get());
    EXPECT_EQ(recorder->recordingDuration.get(), 0);
    EXPECT_EQ(recorder->duration().recordingHealth().get(), RecordingHealthStatus::nominal);
    EXPECT_EQ(recorder->permissionStatus.get(), ScreenRecorder::PermissionStatus::notDetermined);
    EXPECT_EQ(recorder->errorMessage.get(), std::nullopt);
    EXPECT_EQ(recorder->displays().recordingStartEvent().get(), std::nullopt);
    EXPECT_EQ(recorder->activeAreaRect.get(), std::nullopt);
    EXPECT_EQ(recorder->lastCursorRecording.get(), std::nullopt);
    EXPECT_EQ(recorder->lastKeystrokeRecording.get(), std::nullopt);
    EXPECT_EQ(recorder->lifecycle().current, ScreenRecordingLifecycle::Phase::idle());
    EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
    EXPECT_FALSE(recorder->hasDeliveredTerminalCompletion());
    EXPECT_EQ(recorder->recordingStateStore(), RecordingStateStore {});
    EXPECT_EQ(recorder->recordingStateStore().activeRecordingPixelScale, 2.0);
    EXPECT_EQ(recorder->recordingStateStore().activeRecordingWindowCornerRadius, 10.0);
    EXPECT_TRUE(recorder->recordingOutputSession().segmentURLs.empty());
    EXPECT_FALSE(recorder->duration().isDurationTimerRunning());
    EXPECT_FALSE(recorder->microphoneMonitor()->state().active);

    TerminableRecorder& terminable = recorder->terminableRecorder();
    EXPECT_FALSE(terminable.isRecording());
    EXPECT_FALSE(terminable.isFinalizingStop());
    EXPECT_FALSE(terminable.hasCompletedRecordingAwaitingOwnership());
    EXPECT_EQ(fixture.lines(LogLevel::info), std::vector<std::string> { "ScreenRecorder initialized with the recording content picker, capturing through X11" });
}

TEST(ScreenRecorderTests, TheStoredCaptureDefaultsApplyAtConstruction)
{
    ScreenRecorderFixture fixture;
    fixture.userDefaults->set("capturesSystemAudio", true);
    fixture.userDefaults->set("capturesMicrophone", true);
    fixture.userDefaults->set("recording.keystrokes.enabled", false);
    auto recorder = fixture.makeRecorder();
    EXPECT_TRUE(recorder->capturesSystemAudio.get());
    EXPECT_TRUE(recorder->capturesMicrophone.get());
    EXPECT_FALSE(recorder->recordsKeystrokes.get());
    // Nothing was recording, so the tracker was left alone.
    EXPECT_EQ(fixture.keystrokeTracker->stopCount, 0);
}

TEST(ScreenRecorderTests, TheStoresKeepTheApplicationsConfiguration)
{
    // The application's own services, on the process's recovery folders set aside for this program.
    test::isolatedRecoveryLease();
    ScreenRecorderFixture fixture;
    auto services = ScreenRecorder::Services::live();
    services.mainExecutor = &fixture.mainExecutor;
    services.mergeService = std::make_shared<const RecordingMergeService>(fixture.mainExecutor, fixture.pool);
    auto recorder = ScreenRecorder::make(std::move(services));

    const TemporaryRecordingStore& store = recorder->temporaryRecordingStore();
    EXPECT_EQ(store.customDirectoryURL(), std::nullopt);
    EXPECT_EQ(store.retentionInterval(), 2'592'000.0);
    EXPECT_EQ(store.maxTotalBytes(), 21'474'836'480);
    EXPECT_NE(store.sharedRecoveryProcessLease(), nullptr);
    ASSERT_TRUE(store.editDraftStore());
    EXPECT_EQ(store.editDraftStore()->directoryURL().filename(), "Drafts");
    EXPECT_EQ(store.editDraftStore()->limits(), (EditDraftLimits { 64 * 1024 * 1024, 10, 256 * 1024 * 1024, 30 * 24 * 60 * 60 }));

    const auto supportFolder = store.editDraftStore()->directoryURL().parent_path();
    EXPECT_EQ(recorder->sessionJournal().storageURL(), supportFolder / "ActiveRecordingSession.json");
    EXPECT_EQ(recorder->rescueStore().ownershipLedger().storageURL(), supportFolder / "RecordingRecoveryOwnership.json");
    EXPECT_EQ(recorder->rescueStore().noticeJournal().storageURL(), supportFolder / "RecordingRescueNotices.json");
    EXPECT_EQ(store.sessionJournal().storageURL(), recorder->sessionJournal().storageURL());
    EXPECT_EQ(store.rescueStore().ownershipLedger().storageURL(), recorder->rescueStore().ownershipLedger().storageURL());

    // The merge capacity is read from the volume itself.
    ASSERT_TRUE(recorder->salvage().mergeCapacityProbe());
    EXPECT_TRUE(recorder->salvage().mergeCapacityProbe()(fixture.folder.path()).has_value());
    EXPECT_EQ(recorder->salvage().mergeCapacityProbe()(fixture.folder / "missing" / "Recording.mov"), std::nullopt);
}

TEST(ScreenRecorderTests, RecordingFlagsDurationAndAreaAreCopiedIntoTheStateStore)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const RecordingStateStore& store = recorder->recordingStateStore();

    recorder->recordingDuration.set(12.5);
    EXPECT_EQ(store.recordingDuration, 12.5);
    recorder->activeAreaRect.set(Rect { 10, 20, 300, 200 });
    EXPECT_EQ(store.activeAreaRect, (Rect { 10, 20, 300, 200 }));
    recorder->activeAreaRect.set(std::nullopt);
    EXPECT_EQ(store.activeAreaRect, std::nullopt);
    recorder->isRecording.set(true);
    EXPECT_TRUE(store.isRecording);
    recorder->isPaused.set(true);
    EXPECT_TRUE(store.isPaused);
    recorder->isPaused.set(false);
    EXPECT_FALSE(store.isPaused);
}

TEST(ScreenRecorderTests, PausingALiveRecordingSilencesTheMicrophoneUntilItResumes)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto& monitor = *recorder->microphoneMonitor();
    goLive(*recorder);
    EXPECT_TRUE(monitor.state().active);

    recorder->isPaused.set(true);
    EXPECT_FALSE(monitor.state().active);
    recorder->isPaused.set(false);
    EXPECT_TRUE(monitor.state().active);

    // A reconnect under way keeps it inactive whatever the pause flag says.
    ASSERT_TRUE(recorder->transitionLifecycle(Event::acquireLease(SegmentLease::reconnecting)));
    EXPECT_FALSE(monitor.state().active);
    recorder->isPaused.set(false);
    EXPECT_FALSE(monitor.state().active);
}

TEST(ScreenRecorderTests, SwitchingKeystrokesOffStopsOnlyARecordingThatRecordsThem)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto& tracker = *fixture.keystrokeTracker;

    // Idle: the tracker is left alone.
    recorder->recordsKeystrokes.set(false);
    recorder->recordsKeystrokes.set(true);
    EXPECT_EQ(tracker.stopCount, 0);

    // During a recording that records keystrokes: stopped at once, and only once.
    goLive(*recorder);
    recorder->recordsKeystrokes.set(false);
    EXPECT_EQ(tracker.stopCount, 1);
    EXPECT_FALSE(recorder->recordingStateStore().activeRecordingRecordsKeystrokes);
    recorder->recordsKeystrokes.set(false);
    EXPECT_EQ(tracker.stopCount, 1);

    // On again: nothing restarts for this recording.
    recorder->recordsKeystrokes.set(true);
    EXPECT_FALSE(recorder->recordingStateStore().activeRecordingRecordsKeystrokes);
    EXPECT_EQ(tracker.stopCount, 1);
}

TEST(ScreenRecorderTests, TheErrorMapperIsMadeOnceWithTheSettingsText)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const RecordingErrorMapper& mapper = recorder->errorMapper();
    EXPECT_EQ(&mapper, &recorder->errorMapper());
    EXPECT_EQ(mapper.unexpectedStopNoticeMessage(RecordingErrorMapper::UnexpectedStopReason::permissionDenied, true),
        "The recording was saved. The capture session ended. Screen Recording access is off. Allow it in Settings and restart Kestrovane.");
}

TEST(ScreenRecorderTests, TheQuitPathGetsAFailureRatherThanAFileItCannotHave)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    std::optional<TerminableRecorder::StopResult> result;
    recorder->terminableRecorder().stopRecordingForTermination([&](TerminableRecorder::StopResult answer) { result = std::move(answer); });
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(*result));
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(*result));
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.kind(), RecordingError::Kind::notRecording);
    }
    // A recording that went live without a capture behind it is not reported as saved.
    ASSERT_TRUE(recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::beginPreparing()));
    ASSERT_TRUE(recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::publishLive()));
    result.reset();
    recorder->terminableRecorder().stopRecordingForTermination([&](TerminableRecorder::StopResult answer) { result = std::move(answer); });
    // The stop runs its steps on the main thread.
    fixture.mainExecutor.runUntil([&] { return result.has_value(); }, 30);
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<std::exception_ptr>(*result));

    // With no hand-off outstanding, an acknowledgement changes nothing.
    EXPECT_NO_THROW(recorder->terminableRecorder().acknowledgeCompletedRecordingHandoff(fixture.folder / "Recording.mov"));
    EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
}

TEST(ScreenRecorderTests, TheHoldersOfARecorderReleasedOnAnotherThreadGoOnTheMainThread)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    auto writer = SampleBufferWriter::create(fixture.folder / "segment.mov", nullptr, fixture.clock, SampleBufferWriter::defaultMediaWriterFactory(),
        fixture.mainExecutor);
    std::weak_ptr<SampleBufferWriter> weakWriter = writer;
    recorder->recordingOutputSession().sampleBufferWriter = std::move(writer);

    std::thread([recorder = std::move(recorder)]() mutable { recorder.reset(); }).join();
    EXPECT_FALSE(weakWriter.expired());
    fixture.mainExecutor.runUntilIdle();
    EXPECT_TRUE(weakWriter.expired());
}

TEST(ScreenRecorderTests, DisplaysAreIdentifiedByTheirNumber)
{
    const ScreenRecorder::DisplayInfo main { 1, X11Monitor { 11, Rect { 0, 0, 1920, 1080 }, true }, "Main", true };
    const ScreenRecorder::DisplayInfo renamed { 1, X11Monitor { 12, Rect { 0, 0, 800, 600 }, false }, "Other name", false };
    const ScreenRecorder::DisplayInfo second { 2, X11Monitor { 11, Rect { 0, 0, 1920, 1080 }, true }, "Main", true };
    EXPECT_EQ(main, renamed);
    EXPECT_NE(main, second);
    const std::unordered_set<ScreenRecorder::DisplayInfo> displays { main, renamed, second };
    EXPECT_EQ(displays.size(), 2u);
}

}
