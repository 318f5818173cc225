#include "app/capture/device/tests/DeviceRecorderFixture.h"
#include "app/capture/device/session/DeviceCapturePreviewLayer.h"
#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/device/DeviceCaptureStallEvaluator.h"
#include "app/capture/device/backend/DeviceDiscovery.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaAsset.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/text/Localizer.h"
#include "tests/support/ClipDeviceBackend.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <tuple>
#include <variant>

namespace kestrovane::deviceCaptureRecorderTests {
namespace {

using test::ClipDeviceBackend;
using test::DeviceStyleClip;
using test::TemporaryDirectory;
using Event = ScreenRecordingLifecycle::Event;
using Phase = ScreenRecordingLifecycle::Phase;
namespace Holds = TemporaryRecordingOwnershipRegistry;
using deviceRecorderFixture::DeviceRecorder;

constexpr const char* unavailableText = "The connected device is no longer available.";
constexpr const char* noVideoText = "No video is arriving from the device. Unlock it, then unplug the cable and plug it back in.";
constexpr const char* partialFailureText = "Some video or audio data may be missing or degraded. Review the recording before exporting.";


TEST_F(DeviceRecorder, StartsWithEveryFieldAtItsInitialValue)
{
    makeRecorder();
    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_FALSE(recorder->isPaused.get());
    EXPECT_FALSE(recorder->isPreparingRecording.get());
    EXPECT_FALSE(recorder->isFinalizingStop.get());
    EXPECT_EQ(recorder->recordingDuration.get(), 0);
    EXPECT_EQ(recorder->recordingHealth.get(), RecordingHealthStatus::nominal);
    EXPECT_TRUE(recorder->availableDevices.get().empty());
    EXPECT_FALSE(recorder->recordingDeviceName.get());
    EXPECT_FALSE(recorder->onDevicePreviewReady);
    EXPECT_FALSE(recorder->onDevicePreviewEnded);
    recorder->onRecordingCompletion(RecordingCompletionOutcome::failed(std::nullopt));
    recorder->onCriticalDiskSpaceAutoStop();
    recorder->onWriterFailureAutoStop();
    recorder->onRecordedTimelineCut(RecordingTimelineCut());
    EXPECT_EQ(recorder->lifecycle().current, Phase::idle());
    EXPECT_EQ(recorder->lastFrameProgressAt(), clock.wallNow());
    EXPECT_FALSE(recorder->hasCompletedRecordingAwaitingOwnership());
    EXPECT_FALSE(recorder->terminable().hasCompletedRecordingAwaitingOwnership());
    // The merge room is the free-space probe's answer, none when it has none.
    EXPECT_EQ(recorder->mergeCapacityProbe(folder.path()), freeBytes);
    freeBytes.reset();
    EXPECT_EQ(recorder->mergeCapacityProbe(folder.path()), std::nullopt);
    EXPECT_EQ(recorder->temporaryRecordingStore().maxTotalBytes(), TemporaryRecordingStore::defaultMaxTotalBytes);
    EXPECT_EQ(recorder->sessionJournal().storageURL(), journalURL());

    DeviceCaptureStallEvaluator::Result stalled { clock.wallNow(), true };
    EXPECT_EQ(stalled, (DeviceCaptureStallEvaluator::Result { clock.wallNow(), true }));
    EXPECT_NE(stalled, (DeviceCaptureStallEvaluator::Result { clock.wallNow(), false }));
    EXPECT_NE(stalled, (DeviceCaptureStallEvaluator::Result { clock.wallNow() + std::chrono::seconds(1), true }));
}

TEST_F(DeviceRecorder, TheProductionStoresAreTheApplicationsOwn)
{
    auto live = DeviceCaptureRecorder::Services::live();
    EXPECT_EQ(live.sessionJournal.storageURL(), RecordingSessionJournal::defaultStorageURL());
    EXPECT_EQ(live.sessionJournal.storageURL().filename(), "ActiveRecordingSession.json");
    EXPECT_EQ(live.temporaryRecordingStore.retentionInterval(), 30.0 * 24 * 60 * 60);
    EXPECT_EQ(live.temporaryRecordingStore.maxTotalBytes(), std::int64_t { 20 } * 1024 * 1024 * 1024);
    EXPECT_EQ(live.temporaryRecordingStore.sharedRecoveryProcessLease(), &SharedRecoveryProcessLease::shared());
    EXPECT_EQ(live.sharedRecoveryProcessLease, &SharedRecoveryProcessLease::shared());
    EXPECT_EQ(live.rescueStore.ownershipLedger().storageURL().filename(), "RecordingRecoveryOwnership.json");
}

TEST_F(DeviceRecorder, TheSegmentStepsValidateAndMergeThroughTheMergeService)
{
    makeRecorder();
    const auto empty = folder.write("empty.mov", "");
    const auto clip = folder / "clip.mov";
    test::writeDeviceStyleClip(clip, { .rate = 10, .seconds = 0.5 });
    const auto validate = [&](const std::filesystem::path& url) {
        std::optional<std::string> answer;
        recorder->segmentOperations().validate(url, [&](ExportOutcome outcome) { answer = outcome ? outcome->message() : "playable"; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer.value_or("");
    };
    EXPECT_EQ(validate(empty), "Recording file is empty");
    EXPECT_EQ(validate(clip), "playable");
    // A merge that cannot read its segments fails with the service's error and writes nothing.
    std::optional<std::string> merged;
    recorder->segmentOperations().merge({ empty, empty }, folder / "merged.mov", [&](std::optional<MergeResult> result, ExportOutcome error) {
        merged = result ? "merged" : (error ? error->message() : "no answer");
    });
    ASSERT_TRUE(waitFor([&] { return merged.has_value(); }));
    EXPECT_NE(merged, "merged");
    EXPECT_FALSE(std::filesystem::exists(folder / "merged.mov"));
}

// Accepted events give exactly the flags of their phase; refused ones change nothing and name both.
TEST_F(DeviceRecorder, LifecycleFlagsFollowThePhase)
{
    const auto stop = RecordingTerminationReason::userRequested();
    const std::vector<Event> toLive { Event::beginPreparing(), Event::publishLive() };
    const std::vector<Event> toStopping { Event::beginPreparing(), Event::publishLive(), Event::beginStop(stop) };
    const std::vector<Event> toFinalizing { Event::beginPreparing(), Event::publishLive(), Event::beginStop(stop), Event::releaseCapture() };
    struct Case {
        const char* name;
        std::vector<Event> before;
        Event event;
        bool accepted;
        // Preparing, recording, finalizing after the event.
        std::array<bool, 3> flags;
    };
    const std::vector<Case> cases {
        { "idle, beginPreparing", {}, Event::beginPreparing(), true, { true, false, false } },
        { "idle, publishLive", {}, Event::publishLive(), false, { false, false, false } },
        { "idle, endPreparing", {}, Event::endPreparing(), true, { false, false, false } },
        { "idle, beginStop", {}, Event::beginStop(stop), false, { false, false, false } },
        { "preparing, publishLive", { Event::beginPreparing() }, Event::publishLive(), true, { false, true, false } },
        { "preparing, endPreparing", { Event::beginPreparing() }, Event::endPreparing(), true, { false, false, false } },
        { "preparing, finishStop", { Event::beginPreparing() }, Event::finishStop(), false, { true, false, false } },
        { "live, endPreparing", toLive, Event::endPreparing(), true, { false, true, false } },
        { "live, beginPreparing", toLive, Event::beginPreparing(), false, { false, true, false } },
        { "live, beginStop", toLive, Event::beginStop(stop), true, { false, true, true } },
        { "live, acquireLease", toLive, Event::acquireLease(SegmentLease::pausing), true, { false, true, false } },
        { "stopping, releaseCapture", toStopping, Event::releaseCapture(), true, { false, false, true } },
        { "stopping, publishLive", toStopping, Event::publishLive(), false, { false, true, true } },
        { "stopping, finishStop", toStopping, Event::finishStop(), true, { false, false, false } },
        { "finalizing, finishStop", toFinalizing, Event::finishStop(), true, { false, false, false } },
        { "finalizing, releaseCapture", toFinalizing, Event::releaseCapture(), false, { false, false, true } },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        makeRecorder();
        for (const auto& event : each.before)
            ASSERT_TRUE(recorder->transitionLifecycle(event));
        const auto phaseBefore = recorder->lifecycle().current;
        int announcements = 0;
        auto connection = recorder->objectWillChange().connect([&] { ++announcements; });
        const bool flagsBefore[3] = { recorder->isPreparingRecording.get(), recorder->isRecording.get(), recorder->isFinalizingStop.get() };
        {
            std::scoped_lock lock(logLock);
            logRecords.clear();
        }
        EXPECT_EQ(recorder->transitionLifecycle(each.event), each.accepted);
        EXPECT_EQ(recorder->isPreparingRecording.get(), each.flags[0]);
        EXPECT_EQ(recorder->isRecording.get(), each.flags[1]);
        EXPECT_EQ(recorder->isFinalizingStop.get(), each.flags[2]);
        int changed = 0;
        for (int index = 0; index < 3; ++index)
            changed += flagsBefore[index] != each.flags[index];
        // Each flag is written only when it changes.
        EXPECT_EQ(announcements, changed);
        if (each.accepted) {
            EXPECT_TRUE(lines(LogLevel::error).empty());
        } else {
            EXPECT_EQ(recorder->lifecycle().current, phaseBefore);
            EXPECT_EQ(lines(LogLevel::error),
                std::vector<std::string> { "Refused device lifecycle event " + description(each.event) + " in " + description(phaseBefore) });
        }
    }
}

TEST_F(DeviceRecorder, DiscoveryAnswersTheFirstListThatHasADevice)
{
    makeRecorder();
    auto future = recorder->discoverDevicesWithRetry();
    main.runUntilIdle();
    // Attempts at 0, 0.45 and 0.9 s find nothing; the device appears at 1 s.
    for (int step = 0; step < 2; ++step) {
        clock.advance(DeviceCaptureRecorder::discoveryRetrySeconds);
        main.runUntilIdle();
    }
    EXPECT_FALSE(future.isSettled());
    clock.advance(0.1);
    addClip("late");
    main.runUntilIdle();
    EXPECT_FALSE(future.isSettled());
    // A hair past the attempt at 1.35 s: the clock keeps the host's large times, at which the two
    // steps above need not add up to the attempt's own time to the last bit.
    clock.advance(DeviceCaptureRecorder::discoveryRetrySeconds - 0.1 + 1e-6);
    main.runUntilIdle();
    ASSERT_TRUE(future.isSettled());
    EXPECT_EQ(future.get(), (std::vector<DeviceInfo> { { "late", "Clip late" } }));
    EXPECT_EQ(recorder->availableDevices.get(), future.get());
}

TEST_F(DeviceRecorder, DiscoveryWithoutADeviceAnswersEmptyAtTheDeadline)
{
    makeRecorder();
    recorder->availableDevices.set({ { "old", "Old" } });
    auto future = recorder->discoverDevicesWithRetry();
    main.runUntilIdle();
    // Attempts every 0.45 s: the one at 4.95 s still retries, the one at 5.4 s answers.
    for (int attempt = 1; attempt <= 11; ++attempt) {
        clock.advance(DeviceCaptureRecorder::discoveryRetrySeconds);
        main.runUntilIdle();
        EXPECT_FALSE(future.isSettled()) << attempt;
    }
    clock.advance(DeviceCaptureRecorder::discoveryRetrySeconds);
    main.runUntilIdle();
    ASSERT_TRUE(future.isSettled());
    EXPECT_TRUE(future.get().empty());
    EXPECT_TRUE(recorder->availableDevices.get().empty());
}

TEST_F(DeviceRecorder, DiscoveryStoppedDuringItsSleepAnswersAtOnce)
{
    makeRecorder();
    std::stop_source stop;
    auto future = recorder->discoverDevicesWithRetry(stop.get_token());
    main.runUntilIdle();
    EXPECT_FALSE(future.isSettled());
    std::thread([&] { stop.request_stop(); }).join();
    main.runUntilIdle();
    ASSERT_TRUE(future.isSettled());
    EXPECT_TRUE(future.get().empty());
    // The cancelled sleep attempts nothing more.
    addClip("after");
    clock.advance(1);
    main.runUntilIdle();
    EXPECT_TRUE(recorder->availableDevices.get().empty());
}

TEST_F(DeviceRecorder, StartGoesLiveWithItsFirstSegmentHeldAndJournaled)
{
    addClip("card");
    makeRecorder();
    std::vector<std::tuple<bool, int, int, std::optional<std::string>>> previews;
    recorder->onDevicePreviewReady = [&](const std::shared_ptr<DeviceCapturePreviewLayer>& layer, int width, int height, const std::optional<std::string>& name) {
        previews.emplace_back(layer != nullptr, width, height, name);
    };
    auto started = recorder->startRecording("card");
    EXPECT_TRUE(recorder->isPreparingRecording.get());
    // A second start while the first prepares is refused and leaves it alone.
    auto second = recorder->startRecording("card");
    ASSERT_TRUE(second.isSettled());
    // Read before the failure's text: that runs the main queue, which may take the first start live.
    EXPECT_TRUE(recorder->isPreparingRecording.get());
    EXPECT_EQ(failureText(second), "Already recording");

    await(started);
    const auto url = started.get();
    EXPECT_EQ(url.parent_path(), recordingsFolder());
    EXPECT_EQ(url.filename().string().rfind("DeviceRecording_", 0), 0u);
    EXPECT_EQ(url.extension(), ".mov");
    EXPECT_EQ(recorder->segmentURLs(), std::vector { url });
    EXPECT_EQ(recorder->recordedSegmentOrder(), std::vector { url });
    EXPECT_EQ(journaled(), std::vector { url.string() });
    EXPECT_EQ(Holds::ownerCount(url), 1);
    EXPECT_EQ(recorder->lifecycle().current, Phase::live(std::nullopt));
    EXPECT_TRUE(recorder->isRecording.get());
    EXPECT_FALSE(recorder->isPreparingRecording.get());
    EXPECT_FALSE(recorder->isPaused.get());
    EXPECT_EQ(recorder->recordingDeviceName.get(), "Clip card");
    EXPECT_EQ(previews, (std::vector<std::tuple<bool, int, int, std::optional<std::string>>> { { true, 64, 36, "Clip card" } }));
    EXPECT_EQ(recorder->recordingWidth(), 64);
    EXPECT_FALSE(recorder->capturesDeviceAudio());
    EXPECT_EQ(recorder->segmentStartWallClock(), clock.wallNow());
    EXPECT_EQ(lines(LogLevel::info), std::vector<std::string> { "Device recording started: 64x36 audio=false" });

    // The duration follows once a second.
    clock.advance(1);
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 1);
    recorder->isPaused.set(true);
    clock.advance(1);
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 1);
    recorder->isPaused.set(false);
    clock.advance(1);
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 3);
    clock.advance(0.5);
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 3);
    // A cancellation during the sleep lets one last tick run at once, and no other.
    clock.advance(0.25);
    recorder->cancelDurationTimer();
    EXPECT_FALSE(recorder->hasDurationTimer());
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 3.75);
    clock.advance(3);
    main.runUntilIdle();
    EXPECT_EQ(recorder->recordingDuration.get(), 3.75);
}

TEST_F(DeviceRecorder, TheGatesRefuseBeforeAnythingIsMade)
{
    addClip("card");
    SharedRecoveryProcessLease lease { folder / "lease", SharedRecoveryProcessLease::sharedLockFilename };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string text;
    };
    const std::vector<Case> cases {
        { "a lease that is not ready", [&] { makeRecorder(&lease); }, "" },
        { "a journal that cannot keep the earlier session",
            [&] {
                makeRecorder();
                corruptJournal();
            },
            "" },
        { "one byte short of the free space",
            [&] {
                freeBytes = 999'999'999;
                makeRecorder();
            },
            RecordingError::lowDiskSpace(999'999'999).errorDescription() },
        { "an identifier of no device", [&] { makeRecorder(); }, unavailableText },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        freeBytes = std::int64_t { 50'000'000'000 };
        std::filesystem::remove(journalURL());
        each.arrange();
        auto future = recorder->startRecording(each.text == unavailableText ? "nothing-like-it" : "card");
        const auto text = failureText(future);
        if (!each.text.empty())
            EXPECT_EQ(text, each.text);
        else
            EXPECT_NE(text, "succeeded");
        expectIdleWithNothingCreated();
    }
    EXPECT_EQ(RecordingError::lowDiskSpace(999'999'999).errorDescription().rfind("Recording location has less than 1 GB free (", 0), 0u);
}

TEST_F(DeviceRecorder, TheFreeSpaceGatePassesAtTheThresholdAndWhenUnreadable)
{
    for (const auto available : { std::optional<std::int64_t>(1'000'000'000), std::optional<std::int64_t>() }) {
        SCOPED_TRACE(available.value_or(-1));
        addClip("card" + std::to_string(available.value_or(-1)));
        freeBytes = available;
        makeRecorder();
        auto future = recorder->startRecording("card" + std::to_string(available.value_or(-1)));
        EXPECT_EQ(failureText(future), "succeeded");
        EXPECT_TRUE(recorder->isRecording.get());
        await(recorder->controller()->stopRunning());
        recorder->writer()->cancelWriting();
    }
}

TEST_F(DeviceRecorder, ADeviceWithoutASizeResolvesItBeforeAnySegment)
{
    addClip("sizeless", { .rate = 10, .seconds = 3 }, true);
    addClip("silent", { .rate = 10, .seconds = 3 }, true);
    clips->setSilent("silent", true);
    // Held silent until checked: a first frame would give the size at once.
    clips->setSilent("sizeless", true);
    makeRecorder();
    auto resolved = recorder->startRecording("sizeless");
    ASSERT_TRUE(waitFor([&] { return clips->openInputCount() == 1; }));
    // The session runs while the size is awaited; no segment exists yet.
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(recorder->segmentURLs().empty());
    clips->setSilent("sizeless", false);
    stepUntilSettled(resolved, DeviceCaptureSessionController::dimensionPollSeconds);
    EXPECT_EQ(failureText(resolved), "succeeded");
    EXPECT_EQ(recorder->recordingWidth(), 64);
    EXPECT_EQ(recorder->recordingHeight(), 36);
    await(recorder->controller()->stopRunning());
    recorder->writer()->cancelWriting();
    main.runUntilIdle();

    const auto recordingsBefore = recordings();
    const auto journaledBefore = journaled();
    makeRecorder();
    auto failed = recorder->startRecording("silent");
    stepUntilSettled(failed, 0.5);
    EXPECT_EQ(failureText(failed), noVideoText);
    expectIdleWithNothingCreated(recordingsBefore, journaledBefore);
}

TEST_F(DeviceRecorder, AFailedWriterSetupLeavesNothingOfItsSegment)
{
    addClip("card");
    std::vector<std::filesystem::path> attempted;
    // The file system refuses the movie after its file was made.
    mediaWriterFactory = [&](const std::filesystem::path& url) -> std::unique_ptr<MediaWriter> {
        attempted.push_back(url);
        test::writeFile(url, "partial");
        throw PosixError(ENOSPC, "open", url.string());
    };
    makeRecorder();
    auto future = recorder->startRecording("card");
    // The failure first: the writer is attempted while it is awaited.
    const std::string failure = failureText(future);
    ASSERT_EQ(attempted.size(), 1u);
    EXPECT_EQ(failure, errorDescription(PosixError(ENOSPC, "open", attempted[0].string())));
    EXPECT_EQ(Holds::ownerCount(attempted[0]), 0);
    expectIdleWithNothingCreated();

    // A journal that fails while the segment is let go tells its own error.
    mediaWriterFactory = [&](const std::filesystem::path& url) -> std::unique_ptr<MediaWriter> {
        attempted.push_back(url);
        corruptJournal();
        throw PosixError(ENOSPC, "open", url.string());
    };
    auto journalFailure = recorder->startRecording("card");
    await(journalFailure);
    EXPECT_THROW(journalFailure.get(), RecordingSessionJournal::JournalError);
    EXPECT_EQ(Holds::ownerCount(attempted.at(1)), 0);
    EXPECT_TRUE(recorder->segmentURLs().empty());
    EXPECT_TRUE(recordings().empty());
    EXPECT_EQ(clips->openInputCount(), 0);
    EXPECT_EQ(recorder->lifecycle().current, Phase::idle());
}

TEST_F(DeviceRecorder, AJournalRefusingTheListLeavesTheSegmentUnregistered)
{
    addClip("card");
    makeRecorder();
    auto other = folder.write("cache/TemporaryRecordings/Other.mov", "someone else's recording");
    auto future = recorder->startRecording("card");
    await(future);
    const auto first = future.get();
    // The same file spelled another way: two equal standardized paths.
    const auto respelled = first.parent_path() / "." / first.filename();
    EXPECT_THROW(recorder->prepareSegmentOwnershipForStart(respelled), RecordingSessionJournal::JournalError);
    EXPECT_EQ(recorder->segmentURLs(), std::vector { first });
    EXPECT_EQ(recorder->recordedSegmentOrder(), std::vector { first });
    EXPECT_EQ(journaled(), std::vector { first.string() });
    EXPECT_EQ(Holds::ownerCount(first), 1);
    // The start deleted nothing else.
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(DeviceRecorder, ALossDuringTheStartIsHeldAndHandledOnceLive)
{
    addClip("sizeless", { .rate = 10, .seconds = 3 }, true);
    makeRecorder();
    int previews = 0;
    recorder->onDevicePreviewReady = [&](const auto&, int, int, const auto&) { ++previews; };
    // Silent until the losses are in, so that the start is still awaiting the size.
    clips->setSilent("sizeless", true);
    auto future = recorder->startRecording("sizeless");
    ASSERT_TRUE(waitFor([&] { return clips->openInputCount() == 1; }));
    recorder->receiveDeviceLost(DeviceLostReason::runtimeError("Input/output error"));
    recorder->receiveDeviceLost(DeviceLostReason::disconnected());
    clips->setSilent("sizeless", false);
    EXPECT_EQ(recorder->pendingDeviceLossDuringStart(), DeviceLostReason::runtimeError("Input/output error"));
    EXPECT_TRUE(lines(LogLevel::error).empty());
    stepUntilSettled(future, DeviceCaptureSessionController::dimensionPollSeconds);
    EXPECT_EQ(failureText(future), "succeeded");
    EXPECT_EQ(recorder->segmentURLs(), std::vector { future.get() });
    EXPECT_FALSE(recorder->recordingDeviceName.get());
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(recorder->pendingDeviceLossDuringStart());
    EXPECT_EQ(count(LogLevel::error, "Device lost mid-recording: runtimeError(\"Input/output error\")"), 1);
    EXPECT_EQ(count(LogLevel::error, "Device lost mid-recording: disconnected"), 0);
    EXPECT_EQ(count(LogLevel::error, "Device recording start completed after a pending device loss; stopping immediately"), 1);
    EXPECT_TRUE(waitFor([&] { return clips->openInputCount() == 0; }));
}

TEST_F(DeviceRecorder, LossReportsOutsideARecordingChangeNothing)
{
    makeRecorder();
    for (const auto& before : std::vector<std::vector<Event>> { {},
             { Event::beginPreparing(), Event::publishLive(), Event::beginStop(RecordingTerminationReason::userRequested()) },
             { Event::beginPreparing(), Event::publishLive(), Event::beginStop(RecordingTerminationReason::userRequested()), Event::releaseCapture() } }) {
        makeRecorder();
        for (const auto& event : before)
            ASSERT_TRUE(recorder->transitionLifecycle(event));
        const auto phase = recorder->lifecycle().current;
        recorder->receiveDeviceLost(DeviceLostReason::disconnected());
        recorder->handleDeviceLost(DeviceLostReason::stalled());
        main.runUntilIdle();
        EXPECT_EQ(recorder->lifecycle().current, phase);
        EXPECT_FALSE(recorder->pendingDeviceLossDuringStart());
        EXPECT_TRUE(lines(LogLevel::error).empty());
    }
}

TEST_F(DeviceRecorder, EachLossReasonHasItsMessage)
{
    makeRecorder();
    const std::vector<std::pair<DeviceLostReason, std::string>> cases {
        { DeviceLostReason::runtimeError("x"), "The device connection was lost. Kestrovane saved the recording up to that point." },
        { DeviceLostReason::interrupted("interrupted"), "The device connection was lost. Kestrovane saved the recording up to that point." },
        { DeviceLostReason::disconnected(), "The device was disconnected. Kestrovane saved the recording up to that point." },
        { DeviceLostReason::stalled(), "The video from the device stopped, so Kestrovane saved the recording up to that point." },
    };
    for (const auto& [reason, message] : cases)
        EXPECT_EQ(recorder->deviceLossMessage(reason), message) << reason.description();
}

TEST_F(DeviceRecorder, OneCompletionPerRecordingAndTheNextStartRearms)
{
    addClip("card");
    makeRecorder();
    std::vector<RecordingCompletionOutcome> delivered;
    recorder->onRecordingCompletion = [&](const RecordingCompletionOutcome& outcome) { delivered.push_back(outcome); };
    auto first = RecordingCompletionOutcome::saved(folder / "a.mov", std::string("kept"));
    recorder->terminable().notifyRecordingCompletion(first);
    recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(std::nullopt));
    EXPECT_EQ(delivered, std::vector { first });
    EXPECT_EQ(lines(LogLevel::info), std::vector<std::string> { "Ignoring duplicate device terminal recording completion" });

    auto started = recorder->startRecording("card");
    await(started);
    EXPECT_FALSE(recorder->hasDeliveredTerminalCompletion());
    recorder->notifyRecordingCompletion(RecordingCompletionOutcome::failed(std::string("again")));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(DeviceRecorder, TheCompletionNoticeJoinsAndConsumesItsWarnings)
{
    makeRecorder();
    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage(std::nullopt), std::nullopt);
    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage(std::string(" \n\t")), std::nullopt);
    recorder->setDidRecordPartialFailure(true);
    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage(std::string("  Saved.\n")), std::string("Saved.\n\n") + partialFailureText);
    EXPECT_EQ(recorder->terminable().consumeRecordingCompletionNoticeMessage(std::string("  Saved.\n")), std::string("Saved."));
    recorder->setSegmentLossNotice(std::string("Part of the recording may be missing."));
    recorder->setDidRecordPartialFailure(true);
    EXPECT_EQ(recorder->consumeRecordingCompletionNoticeMessage(std::nullopt),
        std::string("Part of the recording may be missing.\n\n") + partialFailureText);
    EXPECT_FALSE(recorder->segmentLossNotice());
    EXPECT_FALSE(recorder->didRecordPartialFailure());
}

TEST_F(DeviceRecorder, RecordedTimeAddsClosedStretchesAndNeverGoesBack)
{
    addClip("card");
    makeRecorder();
    auto started = recorder->startRecording("card");
    await(started);
    const auto live = clock.wallNow();
    const auto at = [&](double seconds) { return live + std::chrono::microseconds(static_cast<std::int64_t>(seconds * 1e6)); };
    EXPECT_EQ(recorder->currentRecordingDuration(at(4)), 4);
    // A moment before the stretch began adds nothing, and neither do the extremes.
    EXPECT_EQ(recorder->currentRecordingDuration(at(-3)), 0);
    EXPECT_EQ(recorder->currentRecordingDuration(Iso8601::earliest()), 0);
    recorder->accumulateWallClock(at(10));
    EXPECT_EQ(recorder->accumulatedWallClock(), 10);
    EXPECT_FALSE(recorder->segmentStartWallClock());
    recorder->isPaused.set(true);
    EXPECT_EQ(recorder->currentRecordingDuration(at(20)), 10);
    recorder->isPaused.set(false);
    recorder->beginWallClockStretch(at(25));
    EXPECT_EQ(recorder->currentRecordingDuration(at(31)), 16);
    recorder->isPaused.set(true);
    EXPECT_EQ(recorder->currentRecordingDuration(at(31)), 10);
    recorder->accumulateWallClock(at(30));
    EXPECT_EQ(recorder->accumulatedWallClock(), 15);
    recorder->beginWallClockStretch(at(40));
    recorder->accumulateWallClock(at(35));
    recorder->accumulateWallClock(Iso8601::latest());
    EXPECT_EQ(recorder->accumulatedWallClock(), 15);
    EXPECT_TRUE(std::isfinite(recorder->currentRecordingDuration(Iso8601::latest())));
}

TEST_F(DeviceRecorder, AClipDeviceRecordsAGrowingSegment)
{
    addClip("card", { .rate = 10, .seconds = 10 });
    makeRecorder();
    keepUpWithRealHostTime();
    auto started = recorder->startRecording("card");
    await(started);
    recordForAWhile(started.get());
    auto asset = finishSegment(started.get());
    EXPECT_EQ(asset.tracksOf(MediaTrackKind::video).size(), 1u);
    EXPECT_TRUE(asset.tracksOf(MediaTrackKind::audio).empty());
}

TEST_F(DeviceRecorder, ADeviceWithSoundRecordsItBesideThePicture)
{
    test::PrivateSoundServer server;
    if (!server.started()) {
        if (test::runningInCI())
            FAIL() << server.failure();
        GTEST_SKIP() << server.failure();
    }
    // A source that carries card 7's number, fed by what plays into the feed output.
    std::string command = std::string("pactl load-module module-remap-source master=") + test::PrivateSoundServer::microphoneFeedSinkName
        + ".monitor source_name=kestrovane_card_seven source_properties=alsa.card=7 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto path = folder / "card.nut";
    test::writeDeviceStyleClip(path, { .rate = 10, .seconds = 10 });
    clips->addClip({ { "card", "Clip card" }, path, false, VideoNodeSoundCard { "7", std::nullopt } });
    makeRecorder();
    keepUpWithRealHostTime();
    auto started = recorder->startRecording("card");
    await(started);
    ASSERT_EQ(failureText(started), "succeeded");
    EXPECT_TRUE(recorder->capturesDeviceAudio());
    EXPECT_EQ(lines(LogLevel::info), std::vector<std::string> { "Device recording started: 64x36 audio=true" });
    std::vector<float> tone(48000 * 2);
    for (std::size_t frame = 0; frame < tone.size() / 2; ++frame)
        tone[frame * 2] = tone[frame * 2 + 1] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265 * 440 * static_cast<double>(frame) / 48000));
    ASSERT_TRUE(server.play(test::PrivateSoundServer::microphoneFeedSinkName, tone, 48000, 2));
    recordForAWhile(started.get());
    // The device's sound is the segment's system-audio track, and both tracks are being written.
    const auto& writer = *recorder->writer();
    EXPECT_TRUE(writer.capturesSystemAudio());
    EXPECT_FALSE(writer.capturesMicrophone());
    EXPECT_NE(writer.audioInput(), nullptr);
    EXPECT_EQ(writer.microphoneInput(), nullptr);
    EXPECT_TRUE(waitFor([&] { return recorder->writer()->metricsSnapshot().appendedAudioBuffers >= 3; }));
    auto asset = finishSegment(started.get());
    EXPECT_EQ(asset.tracksOf(MediaTrackKind::video).size(), 1u);
    EXPECT_EQ(asset.tracksOf(MediaTrackKind::audio).size(), 1u);
}

}
}
