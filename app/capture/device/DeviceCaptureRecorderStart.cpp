#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/device/backend/DeviceDiscovery.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <filesystem>

namespace kestrovane {

namespace {

using Event = ScreenRecordingLifecycle::Event;
using Kind = ScreenRecordingLifecycle::Phase::Kind;

}

// What a start keeps between its steps: its answer, the session it configures and the session's
// preview.
struct DeviceCaptureRecorder::StartRun {
    Promise<std::filesystem::path> promise;
    std::shared_ptr<Controller> controller;
    std::shared_ptr<DeviceCapturePreviewLayer> previewLayer;
};

Future<std::filesystem::path> DeviceCaptureRecorder::startRecording(const std::string& deviceUniqueID)
{
    assertOnMainThread();
    auto run = std::make_shared<StartRun>();
    auto future = run->promise.future();
    if (m_lifecycle.current.kind != Kind::idle || !transitionLifecycle(Event::beginPreparing())) {
        run->promise.setError(std::make_exception_ptr(RecordingError::alreadyRecording()));
        return future;
    }
    // From here on every failure ends preparing before it is answered.
    try {
        if (auto* lease = m_temporaryRecordingStore.sharedRecoveryProcessLease())
            lease->requireReadyForNewOperation();
        m_sessionJournal.preservePendingSourcesBeforeNewSession(m_rescueStore);
        m_pendingDeviceLossDuringStart.reset();
        if (const auto available = RecordingStartSpace::availableBytes(m_temporaryRecordingStore, m_freeSpaceProbe);
            available && *available < minimumFreeBytesForStart)
            throw RecordingError::lowDiskSpace(*available);
        m_discovery.prepare();
        run->controller = Controller::create({ m_discovery, m_mainExecutor, m_localizer, m_workerPool });
    } catch (...) {
        failStart(*run, std::current_exception());
        return future;
    }
    // Reported from the session's threads; the report reaches the recorder on the main thread.
    run->controller->onDeviceLost = [weakRecorder = weak_from_this(), executor = &m_mainExecutor](const DeviceLostReason& reason) {
        executor->post([weakRecorder, reason] {
            if (auto recorder = weakRecorder.lock())
                recorder->receiveDeviceLost(reason);
        });
    };
    run->controller->configure(deviceUniqueID).whenSettled([weakRecorder = weak_from_this(), run](std::optional<VideoDimensions> dimensions, std::exception_ptr error) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (error) {
            run->controller.reset();
            return recorder->failStart(*run, error);
        }
        recorder->startAfterConfiguration(run, *dimensions);
    });
    return future;
}

void DeviceCaptureRecorder::startAfterConfiguration(const std::shared_ptr<StartRun>& run, VideoDimensions dimensions)
{
    run->previewLayer = run->controller->makePreviewLayerBeforeStart();
    if (dimensions.width >= 1 && dimensions.height >= 1)
        return startWithDimensions(run, dimensions);
    // A device that announces no size shows one in its first frames; no segment exists yet.
    run->controller->resolveVideoDimensionsAfterEarlyStart(dimensionResolutionSeconds)
        .whenSettled([weakRecorder = weak_from_this(), run](std::optional<VideoDimensions> resolved, std::exception_ptr error) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (error)
                return recorder->failStartAfterStoppingSession(run, error);
            recorder->startWithDimensions(run, *resolved);
        });
}

void DeviceCaptureRecorder::startWithDimensions(const std::shared_ptr<StartRun>& run, VideoDimensions dimensions)
{
    const bool hasAudio = run->controller->hasAudioOutput();
    resetPerRecordingState();
    m_controller = run->controller;
    m_capturesDeviceAudio = hasAudio;
    m_recordingWidth = dimensions.width;
    m_recordingHeight = dimensions.height;
    try {
        startNewSegmentWriter();
    } catch (...) {
        return failStartAfterStoppingSession(run, std::current_exception());
    }
    m_controller->setSink(m_writer);
    m_controller->startRunning().whenSettled([weakRecorder = weak_from_this(), run](std::optional<Controller::Done>, std::exception_ptr error) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (!error)
            return recorder->goLive(run);
        // Nothing was recorded into the segment: it goes, and a journal that cannot let it go says so.
        recorder->m_controller->setSink(nullptr);
        try {
            recorder->discardUnopenedSegment(std::exchange(recorder->m_writer, nullptr), recorder->m_segmentURLs.back());
        } catch (...) {
            error = std::current_exception();
        }
        recorder->failStartAfterStoppingSession(run, error);
    });
}

void DeviceCaptureRecorder::goLive(const std::shared_ptr<StartRun>& run)
{
    const auto now = this->now();
    transitionLifecycle(Event::publishLive());
    isPaused.set(false);
    beginWallClockStretch(now);
    m_lastFrameProgressAt = now;
    m_lastAppendedFrameCount = 0;
    m_lastAppendedAudioBufferCount = 0;
    recordingDuration.set(0);
    startDurationTimer();
    if (!m_pendingDeviceLossDuringStart) {
        recordingDeviceName.set(m_controller->localizedDeviceName());
        if (run->previewLayer && onDevicePreviewReady)
            onDevicePreviewReady(run->previewLayer, m_recordingWidth, m_recordingHeight, recordingDeviceName.get());
        log().info("Device recording started: %dx%d audio=%{bool}d",
            { publicField("width", m_recordingWidth), publicField("height", m_recordingHeight), publicField("audio", m_capturesDeviceAudio) });
    } else {
        const auto reason = *std::exchange(m_pendingDeviceLossDuringStart, std::nullopt);
        handleDeviceLost(reason);
        log().error("Device recording start completed after a pending device loss; stopping immediately");
    }
    transitionLifecycle(Event::endPreparing());
    run->promise.setValue(m_segmentURLs.back());
}

void DeviceCaptureRecorder::failStartAfterStoppingSession(const std::shared_ptr<StartRun>& run, std::exception_ptr error)
{
    run->controller->stopRunning().whenSettled([weakRecorder = weak_from_this(), run, error](std::optional<Controller::Done>, std::exception_ptr) {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        if (recorder->m_controller == run->controller)
            recorder->m_controller.reset();
        recorder->failStart(*run, error);
    });
}

void DeviceCaptureRecorder::failStart(StartRun& run, std::exception_ptr error)
{
    transitionLifecycle(Event::endPreparing());
    run.promise.setError(error);
}

void DeviceCaptureRecorder::resetPerRecordingState()
{
    m_segmentURLs.clear();
    m_accumulatedWallClock = 0;
    m_recordedMediaSeconds = 0;
    m_didRecordPartialFailure = false;
    m_segmentLossNotice.reset();
    m_salvagedSegmentRescueNotice.reset();
    m_latestRescueNotice.reset();
    m_recordedSegmentDurations.clear();
    m_recordedSegmentOrder.clear();
    m_segmentStartRecordedSeconds = 0;
    m_hasDeliveredTerminalCompletion = false;
    recordingHealth.set(RecordingHealthStatus::nominal);
    m_lastHealthDiskProbeAt.reset();
    m_lastKnownAvailableBytes.reset();
}

}
