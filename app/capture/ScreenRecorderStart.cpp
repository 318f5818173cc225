#include "app/capture/ScreenRecorder.h"

#include "app/capture/RecordingStartSpace.h"

#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/geometry/WindowCornerRadiusProbe.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/model/project/AppPreferences.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace kestrovane {

namespace {

using Event = ScreenRecordingLifecycle::Event;

constexpr const char* microphoneDeviceKey = "recording.microphone.deviceUniqueID";

const char* captureStyleText(const CaptureContentFilter& filter)
{
    return filter.style == CaptureContentFilter::Style::window ? "window" : "display";
}

}

// What a start keeps while its first segment starts: the filter as it was when the start began.
struct ScreenRecorder::StartRun {
    CaptureContentFilter filter;
    StartCompletion completion;
};

void ScreenRecorder::startRecording(bool refreshDisplayFilterBeforeStart, std::optional<bool> recordsKeystrokesOverride, StartCompletion completion)
{
    assertOnMainThread();
    const auto refuse = [&](std::exception_ptr error) {
        transitionLifecycle(Event::endPreparing());
        completion(std::nullopt, error);
    };
    // A lease that is not ready refuses before anything else, preparing included.
    try {
        if (auto* lease = m_temporaryRecordingStore.sharedRecoveryProcessLease())
            lease->requireReadyForNewOperation();
    } catch (...) {
        completion(std::nullopt, std::current_exception());
        return;
    }
    // A second start while one is on its way leaves the first one's preparing alone.
    if (m_startInFlight) {
        completion(std::nullopt, std::make_exception_ptr(RecordingError::alreadyRecording()));
        return;
    }
    if (!m_captureTarget.contentFilter())
        return refuse(std::make_exception_ptr(RecordingError::noDisplaySelected()));
    if (isRecording.get())
        return refuse(std::make_exception_ptr(RecordingError::alreadyRecording()));
    if (m_systemSleep->refusesStart())
        return refuse(std::make_exception_ptr(systemSleepInterruptionError()));
    m_systemSleep->clearBoundary();
    try {
        m_sessionJournal.preservePendingSourcesBeforeNewSession(m_rescueStore);
    } catch (...) {
        return refuse(std::current_exception());
    }
    if (!transitionLifecycle(Event::beginPreparing()))
        return refuse(std::make_exception_ptr(RecordingError::alreadyRecording()));
    m_pendingStreamFailureDuringStart.reset();

    if (const auto available = RecordingStartSpace::availableBytes(m_temporaryRecordingStore, m_freeSpaceProbe);
        available && *available < RecordingStartSpace::minimumFreeBytes) {
        log().error("Refusing to start recording: low disk space (available=%lld bytes)", { publicField("available", *available) });
        addBreadcrumb("recording", "start refused", { { "reason", "low-disk" }, { "availableBytes", *available } });
        captureMessage("Recording start refused: low disk space", CrashReportLevel::warning);
        return refuse(std::make_exception_ptr(RecordingError::lowDiskSpace(*available)));
    }

    RecordingStateStore& store = *m_recordingStateStore;
    store.activeRecordingCapturesSystemAudio = capturesSystemAudio.get();
    // Every system this runs on records the microphone through the capture stream.
    store.activeRecordingCapturesMicrophone = capturesMicrophone.get();
    store.activeRecordingHasAudio = store.activeRecordingCapturesSystemAudio || store.activeRecordingCapturesMicrophone;
    std::string microphoneDeviceID;
    if (m_userDefaults)
        microphoneDeviceID = m_userDefaults->stringValue(microphoneDeviceKey).value_or("");
    m_microphoneMonitor->beginSession(store.activeRecordingCapturesMicrophone, std::move(microphoneDeviceID));
    applyKeystrokeRule(recordsKeystrokesOverride);

    // From here on every way out goes through the exit rule.
    m_startInFlight = true;
    beginRecordingCaptureSuppression();
    resetPerRecordingState();
    addBreadcrumb("recording", "start requested",
        { { "captureStyle", captureStyleText(*m_captureTarget.contentFilter()) }, { "hasArea", m_captureTarget.areaRect().has_value() },
            { "systemAudio", store.activeRecordingCapturesSystemAudio }, { "microphone", store.activeRecordingCapturesMicrophone } });

    auto run = std::make_shared<StartRun>(StartRun { *m_captureTarget.contentFilter(), std::move(completion) });
    startNewSegmentCapture(run->filter, refreshDisplayFilterBeforeStart,
        [weakRecorder = weak_from_this(), run](std::optional<SegmentCaptureStart> started, std::exception_ptr error) {
            if (auto recorder = weakRecorder.lock())
                recorder->firstSegmentDidStart(run, std::move(started), error);
        });
}

void ScreenRecorder::applyKeystrokeRule(std::optional<bool> recordsKeystrokesOverride)
{
    // The preference switched off wins over any caller.
    const bool preference = m_userDefaults ? AppPreferences::recordsKeystrokes(*m_userDefaults) : true;
    const bool records = preference && recordsKeystrokesOverride.value_or(true);
    m_recordingStateStore->activeRecordingRecordsKeystrokes = records;
    if (!records && m_keystrokeTracker)
        m_keystrokeTracker->cancelTracking();
}

void ScreenRecorder::resetPerRecordingState()
{
    RecordingOutputSession& session = *m_recordingOutputSession;
    session.segmentURLs.clear();
    session.segmentTimings.clear();
    m_recordingStateStore->activeRecordingCursorEmbedded = false;
    m_inputSidecars->reset();
    session.latestRescueNotice.reset();
    m_reconnectBudget.reset();
    m_duration->resetRecordingHealth();
    session.didRecordPartialFailure = false;
    session.segmentLossNotice.reset();
    session.salvagedSegmentRescueNotice.reset();
}

void ScreenRecorder::firstSegmentDidStart(const std::shared_ptr<StartRun>& run, std::optional<SegmentCaptureStart> started, std::exception_ptr error)
{
    assertOnMainThread();
    if (error) {
        applyStartExitRule();
        run->completion(std::nullopt, error);
        return;
    }
    const auto url = started->url;
    if (m_pendingStreamFailureDuringStart) {
        auto failure = std::make_exception_ptr(*std::exchange(m_pendingStreamFailureDuringStart, std::nullopt));
        tearDownUnpublishedStart(url, [weakRecorder = weak_from_this(), run, failure] {
            if (auto recorder = weakRecorder.lock()) {
                recorder->applyStartExitRule();
                run->completion(std::nullopt, failure);
            }
        });
        return;
    }
    if (!transitionLifecycle(Event::publishLive())) {
        tearDownUnpublishedStart(url, [weakRecorder = weak_from_this(), run] {
            if (auto recorder = weakRecorder.lock()) {
                recorder->applyStartExitRule();
                run->completion(std::nullopt, std::make_exception_ptr(RecordingError::alreadyRecording()));
            }
        });
        return;
    }
    publishStartedRecording(run, url);
}

void ScreenRecorder::publishStartedRecording(const std::shared_ptr<StartRun>& run, const std::filesystem::path& url)
{
    const CaptureContentFilter& filter = run->filter;
    const bool isWindow = filter.style == CaptureContentFilter::Style::window;
    const auto now = this->now();
    RecordingSessionSnapshot snapshot;
    snapshot.isPaused = false;
    snapshot.activeAreaRect = m_captureTarget.areaCocoaRect();
    // A cropped window is recorded like an area.
    snapshot.activeRecordingIsWindowCapture = isWindow && !m_captureTarget.windowSourceRect();
    snapshot.activeRecordingPreservesAlpha = m_recordingStateStore->activeRecordingPreservesAlpha;
    snapshot.activeRecordingPixelScale = filter.pointPixelScale;
    snapshot.activeRecordingWindowCornerRadius = WindowCornerRadiusProbe::measuredValue();
    snapshot.recordingStartTime = now;
    snapshot.segmentStartWallClock = now;
    snapshot.lastTickTime = now;
    snapshot.accumulatedWallClock = 0;
    snapshot.recordingDuration = 0;
    snapshot.streamReconnectCount = 0;
    applySessionSnapshot(snapshot);

    m_duration->startDurationTimer();
    errorMessage.set(std::nullopt);
    m_hasDeliveredTerminalCompletion = false;
    m_displays->publishRecordingStartEventIfPossible(CaptureFilterGeometry::of(filter));

    addBreadcrumb("recording", "started",
        { { "captureStyle", captureStyleText(filter) }, { "hasArea", m_captureTarget.areaRect().has_value() },
            { "segmentCount", m_recordingOutputSession->segmentURLs.size() } });
    log().info("Recording started: %s", { publicField("path", url.string()) });
    applyStartExitRule();
    run->completion(url, nullptr);
}

void ScreenRecorder::applyStartExitRule()
{
    m_startInFlight = false;
    if (!isRecording.get()) {
        m_captureTarget.setPendingRecordingTargetDisplayID(std::nullopt);
        endRecordingCaptureSuppression();
    }
    transitionLifecycle(Event::endPreparing());
}

RecordingSessionSnapshot ScreenRecorder::makeSessionSnapshot() const
{
    const RecordingStateStore& store = *m_recordingStateStore;
    const RecordingOutputSession& session = *m_recordingOutputSession;
    return RecordingSessionSnapshot {
        .isPaused = isPaused.get(),
        .activeAreaRect = activeAreaRect.get(),
        .activeRecordingIsWindowCapture = store.activeRecordingIsWindowCapture,
        .activeRecordingPreservesAlpha = store.activeRecordingPreservesAlpha,
        .activeRecordingPixelScale = store.activeRecordingPixelScale,
        .activeRecordingWindowCornerRadius = store.activeRecordingWindowCornerRadius,
        .recordingStartTime = store.recordingStartTime,
        .segmentStartWallClock = session.segmentStartWallClock,
        .accumulatedWallClock = session.accumulatedWallClock,
        .recordingDuration = recordingDuration.get(),
        .lastTickTime = store.lastTickTime,
        .streamReconnectCount = static_cast<int>(store.streamReconnectCount),
    };
}

void ScreenRecorder::applySessionSnapshot(const RecordingSessionSnapshot& snapshot)
{
    RecordingStateStore& store = *m_recordingStateStore;
    RecordingOutputSession& session = *m_recordingOutputSession;
    // The published properties copy themselves into the state store as they are assigned.
    isPaused.set(snapshot.isPaused);
    activeAreaRect.set(snapshot.activeAreaRect);
    store.activeRecordingIsWindowCapture = snapshot.activeRecordingIsWindowCapture;
    store.activeRecordingPreservesAlpha = snapshot.activeRecordingPreservesAlpha;
    store.activeRecordingPixelScale = snapshot.activeRecordingPixelScale;
    store.activeRecordingWindowCornerRadius = snapshot.activeRecordingWindowCornerRadius;
    store.recordingStartTime = snapshot.recordingStartTime;
    session.segmentStartWallClock = snapshot.segmentStartWallClock;
    session.accumulatedWallClock = snapshot.accumulatedWallClock;
    recordingDuration.set(snapshot.recordingDuration);
    store.lastTickTime = snapshot.lastTickTime;
    store.streamReconnectCount = snapshot.streamReconnectCount;
}

void ScreenRecorder::tearDownUnpublishedStart(const std::filesystem::path& segmentURL, std::function<void()> completion)
{
    assertOnMainThread();
    auto stream = m_recordingOutputSession->stream;
    m_cursorTracker->stopSampling();
    m_cursorTracker->finishTracking({});
    if (m_keystrokeTracker)
        m_keystrokeTracker->cancelTracking();
    discardSegmentAfterStartFailureLoggingJournalError(segmentURL);
    if (!stream) {
        completion();
        return;
    }
    // The stop's outcome does not matter: the segment is gone either way.
    auto pending = std::make_shared<std::function<void()>>(std::move(completion));
    stream->stopCapture([executor = &m_mainExecutor, pending, stream](std::exception_ptr) mutable {
        executor->post([pending, stream = std::move(stream)]() mutable {
            // Released here, on the main thread, after the capture thread has finished with it.
            stream.reset();
            if (auto done = std::exchange(*pending, nullptr))
                done();
        });
    });
}

}
