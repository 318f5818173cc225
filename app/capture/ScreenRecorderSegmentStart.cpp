#include "app/capture/ScreenRecorder.h"

#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"
#include "app/capture/filters/RecordingContentFilters.h"
#include "app/capture/geometry/SegmentCaptureGeometry.h"
#include "app/capture/session/stopping/RecordingFinalizeLimits.h"
#include "app/capture/session/stopping/RecordingStreamStopper.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/SerialQueue.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/geometry/RectDescription.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>

namespace kestrovane {

namespace {

constexpr const char* streamOutputQueueLabel = "com.kestrovane.stream-output";
constexpr double cursorSampleRate = 60;

}

// What one segment start keeps between its steps.
struct ScreenRecorder::SegmentStartRun {
    CaptureContentFilter filter;
    bool refreshDisplayFilterBeforeStart = false;
    SegmentStartCompletion completion;
    std::uint64_t systemSleepGeneration = 0;
    std::optional<std::string> microphoneDeviceID;
    std::filesystem::path url;
    CaptureStreamConfiguration configuration;
    SegmentCaptureGeometry geometry;
    bool cursorWasTracking = false;
    bool startedKeystrokeTracking = false;
    std::shared_ptr<SampleBufferWriter> writer;
    std::shared_ptr<CaptureStream> stream;
};

RecordingError ScreenRecorder::systemSleepInterruptionError()
{
    return RecordingError::recordingFailedLocalizing("Recording was interrupted by system sleep. Try again after your computer wakes.");
}

void ScreenRecorder::startNewSegmentCapture(const CaptureContentFilter& filter, bool refreshDisplayFilterBeforeStart, SegmentStartCompletion completion)
{
    assertOnMainThread();
    auto run = std::make_shared<SegmentStartRun>();
    run->filter = filter;
    run->refreshDisplayFilterBeforeStart = refreshDisplayFilterBeforeStart;
    run->completion = std::move(completion);
    // Nothing exists yet: a failure up to the segment's ownership needs no undo.
    try {
        if (m_systemSleep->isSleeping())
            throw RecordingError::notRecording();
        run->systemSleepGeneration = m_systemSleep->generation();
        if (m_recordingStateStore->activeRecordingCapturesMicrophone)
            run->microphoneDeviceID = MicrophoneInputDevice::resolve(m_microphoneMonitor->state().selectedDeviceID, m_microphoneDevices);
        // Windows shown since the last segment stay out of this one too.
        if (m_recordingCaptureSuppression)
            m_recordingCaptureSuppression->refresh("segment start");
        run->url = makeOutputURL(segmentFilePrefix);
        prepareSegmentOwnershipForStart(run->url);
    } catch (...) {
        run->completion(std::nullopt, std::current_exception());
        return;
    }
    try {
        try {
            m_fileSystem.unlinkAt(AT_FDCWD, run->url.string());
        } catch (const PosixError& error) {
            if (error.errorNumber() != ENOENT)
                throw;
        }
        configureSegment(*run);
    } catch (...) {
        discardSegmentAfterStartFailureLoggingJournalError(run->url);
        run->completion(std::nullopt, std::current_exception());
        return;
    }
    if (run->filter.style != CaptureContentFilter::Style::display || !run->refreshDisplayFilterBeforeStart) {
        createSegmentStream(run, run->filter);
        return;
    }
    const auto preferredDisplayID = m_captureTarget.preferredDisplayID();
    m_filters->resolvedDisplayFilterExcludingKestrovaneWindows(run->filter, preferredDisplayID,
        [weakRecorder = weak_from_this(), run](CaptureContentFilter refreshed, std::optional<DisplayID>) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            // The geometry stays the one of the caller's filter.
            recorder->m_captureTarget.setContentFilter(refreshed);
            recorder->createSegmentStream(run, refreshed);
        });
}

void ScreenRecorder::configureSegment(SegmentStartRun& run)
{
    const bool isWindow = run.filter.style == CaptureContentFilter::Style::window;
    auto& configuration = run.configuration;
    configuration.minimumFrameInterval = 1.0 / 60;
    configuration.queueDepth = 3;
    // X11 frames leave the pointer out for the cursor track to draw. A screen cast that cannot describe
    // the pointer apart from its pictures draws it in: a movie without a pointer is not what was on screen.
    configuration.showsCursor = m_captureBackend == CaptureBackend::portal;
    configuration.ignoreShadowsSingleWindow = true;
    if (isWindow)
        configuration.shouldBeOpaque = false;
    configuration.capturesAudio = m_recordingStateStore->activeRecordingCapturesSystemAudio;
    configuration.captureMicrophone = m_recordingStateStore->activeRecordingCapturesMicrophone;
    configuration.microphoneCaptureDeviceID = configuration.captureMicrophone ? run.microphoneDeviceID : std::nullopt;
    configuration.sampleRate = 48000;
    configuration.channelCount = 2;

    const auto preparedDisplayID = m_captureTarget.preferredDisplayID();
    run.geometry = SegmentCaptureGeometry::resolve({ .filter = CaptureFilterGeometry::of(run.filter),
        .windowSourceRect = m_captureTarget.windowSourceRect(),
        .areaRect = m_captureTarget.areaRect(),
        .areaCocoaRect = m_captureTarget.areaCocoaRect(),
        .preparedDisplayID = preparedDisplayID,
        .screens = m_displays->screens() });
    const auto& geometry = run.geometry;
    configuration.sourceRect = geometry.sourceRect;
    configuration.width = geometry.outputWidth;
    configuration.height = geometry.outputHeight;
    configuration.destinationRect = { 0, 0, static_cast<double>(geometry.outputWidth), static_cast<double>(geometry.outputHeight) };

    m_activeCursorTrackingRect = geometry.cursorTrackingRect;
    log().info("Cursor tracking geometry resolved: rect=%{private}s, referenceDisplayHeight=%.*f, preparedDisplayID=%{public}s",
        { privateField("rect", rectDescription(geometry.cursorTrackingRect)),
            publicField("referenceDisplayHeight", fixedPointText(geometry.referenceDisplayHeight, 2)),
            publicField("preparedDisplayID", RecordingContentFilters::displayIDText(preparedDisplayID)) });

    configuration.backgroundColor = isWindow ? CaptureStreamConfiguration::BackgroundColor::clear : CaptureStreamConfiguration::BackgroundColor::black;
    log().info("Segment canvas: %ldx%ld, content: %ldx%ld, sourceDownscale=%.*f",
        { publicField("width", std::int64_t { geometry.outputWidth }), publicField("height", std::int64_t { geometry.outputHeight }),
            publicField("contentWidth", static_cast<std::int64_t>(geometry.contentSize.width)),
            publicField("contentHeight", static_cast<std::int64_t>(geometry.contentSize.height)),
            publicField("sourceDownscale", fixedPointText(1.0, 3)) });
}

void ScreenRecorder::createSegmentStream(const std::shared_ptr<SegmentStartRun>& run, const CaptureContentFilter& streamFilter)
{
    assertOnMainThread();
    const auto fail = [&](std::exception_ptr error) {
        discardSegmentAfterStartFailureLoggingJournalError(run->url);
        run->completion(std::nullopt, error);
    };
    RecordingStateStore& store = *m_recordingStateStore;
    RecordingOutputSession& session = *m_recordingOutputSession;
    const bool capturesMicrophone = store.activeRecordingCapturesMicrophone;
    std::shared_ptr<SampleBufferWriter> writer;
    try {
        writer = m_makeSegmentWriter(run->url, capturesMicrophone ? m_microphoneMonitor : nullptr);
        writer->setup(run->geometry.outputWidth, run->geometry.outputHeight, store.activeRecordingCapturesSystemAudio, capturesMicrophone,
            run->filter.style == CaptureContentFilter::Style::window);
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    store.activeRecordingPreservesAlpha = writer->usesAlphaVideoCodec();
    session.sampleBufferWriter = writer;
    run->writer = writer;

    // Stop reports reach the main thread as plain values; the cell names the stream they are about.
    auto reportedStream = std::make_shared<std::weak_ptr<CaptureStream>>();
    auto stopHandler = [weakRecorder = weak_from_this(), executor = &m_mainExecutor, reportedStream](const CaptureStreamError& error) {
        auto snapshot = ScreenCaptureErrorSnapshot::fromStreamStopError(&error);
        executor->post([weakRecorder, reportedStream, snapshot = std::move(snapshot)] {
            if (auto recorder = weakRecorder.lock())
                recorder->streamDidStopWithError(*reportedStream, snapshot);
        });
    };
    // One queue per segment carries its samples to its writer; it outlives the stream that posts to it.
    auto queue = std::make_shared<SerialQueue>(streamOutputQueueLabel, m_workerPool);
    std::shared_ptr<CaptureStream> made;
    try {
        made = m_makeCaptureStream(streamFilter, run->configuration, std::move(stopHandler));
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    if (!made) {
        fail(std::make_exception_ptr(RecordingError::outputURLCreationFailed()));
        return;
    }
    CaptureStream* stream = made.get();
    session.stream = std::shared_ptr<CaptureStream>(stream, [made = std::move(made), queue](CaptureStream*) mutable {
        made.reset();
        queue.reset();
    });
    *reportedStream = session.stream;
    run->stream = session.stream;

    try {
        registerStreamOutputs(*run, *queue);
    } catch (...) {
        run->completion(std::nullopt, std::current_exception());
        return;
    }

    // Starting the trackers or the stream's thread can throw; the start then fails like any other.
    try {
        run->cursorWasTracking = m_cursorTracker->isTracking();
        const auto& geometry = run->geometry;
        if (run->cursorWasTracking) {
            m_cursorTracker->updateGeometry(geometry.cursorTrackingRect);
        } else {
            m_cursorTracker->startTracking(geometry.cursorTrackingRect, geometry.trackingDisplayID,
                Size { static_cast<double>(geometry.outputWidth), static_cast<double>(geometry.outputHeight) }, geometry.referenceDisplayHeight,
                cursorSampleRate);
        }
        if (store.activeRecordingRecordsKeystrokes && m_keystrokeTracker && !m_keystrokeTracker->isTracking()) {
            m_keystrokeTracker->startTracking();
            run->startedKeystrokeTracking = true;
        }

        // The completion is taken on its first call, so that a stream keeps nothing of the start alive.
        auto pending = std::make_shared<std::shared_ptr<SegmentStartRun>>(run);
        run->stream->startCapture([weakRecorder = weak_from_this(), executor = &m_mainExecutor, pending](std::exception_ptr error) {
            auto taken = std::move(*pending);
            if (!taken)
                return;
            executor->post([weakRecorder, taken = std::move(taken), error] {
                if (auto recorder = weakRecorder.lock())
                    recorder->segmentStreamDidStart(taken, error);
            });
        });
    } catch (...) {
        run->completion(std::nullopt, std::current_exception());
    }
}

void ScreenRecorder::registerStreamOutputs(SegmentStartRun& run, SerialQueue& queue)
{
    struct Output {
        CaptureOutputType type;
        bool wanted;
        const char* name;
        const char* breadcrumbName;
        const char* failureText;
    };
    const Output outputs[] = {
        { CaptureOutputType::screen, true, "screen", "screen", "Recording couldn\u2019t start. Check screen recording access and try again." },
        { CaptureOutputType::audio, run.configuration.capturesAudio, "audio", "system-audio",
            "System audio capture couldn\u2019t start. Turn off system audio or try recording again." },
        { CaptureOutputType::microphone, m_recordingStateStore->activeRecordingCapturesMicrophone, "microphone", "microphone",
            "Microphone capture couldn\u2019t start. Turn off microphone recording or check microphone access." },
    };
    for (const auto& output : outputs) {
        if (!output.wanted)
            continue;
        try {
            run.stream->addStreamOutput(output.type, [writer = run.writer](const CaptureSample& sample) { writer->stream(sample); }, queue);
        } catch (...) {
            const auto error = std::current_exception();
            discardSegmentAfterStartFailureLoggingJournalError(run.url);
            log().error(std::string("Failed to add stream output (") + output.name + "): %{private}s",
                { privateField("error", errorDescription(error)) });
            captureMessage(std::string("Recording stream output registration failed: ") + output.breadcrumbName, CrashReportLevel::error);
            if (output.type == CaptureOutputType::screen && CapturePermissionService::isScreenCapturePermissionDenied(error)) {
                permissionStatus.set(PermissionStatus::denied);
                throw RecordingError::permissionDenied();
            }
            throw RecordingError::recordingFailedLocalizing(output.failureText);
        }
    }
}

void ScreenRecorder::segmentStreamDidStart(const std::shared_ptr<SegmentStartRun>& run, std::exception_ptr error)
{
    assertOnMainThread();
    if (error) {
        failSegmentStart(run, error);
        return;
    }
    if (m_systemSleep->generation() != run->systemSleepGeneration) {
        // The computer began to sleep while the stream started: nothing captured from now on belongs to
        // the recording.
        run->writer->markSystemSleepCaptureEnd(m_mainExecutor.clock().hostNow());
        stopCaptureWithTimeout(run->stream, RecordingFinalizeLimits::streamStopSoftTimeoutSeconds, RecordingFinalizeLimits::streamStopHardTimeoutSeconds(0), "Sleep during start", {},
            [weakRecorder = weak_from_this(), run](RecordingStreamStopper::Result) {
                auto recorder = weakRecorder.lock();
                if (!recorder)
                    return;
                run->writer->cancelWriting();
                recorder->failSegmentStart(run, std::make_exception_ptr(systemSleepInterruptionError()));
            });
        return;
    }
    // The portal's dialog was answered with a grant (or a restore token stood for one).
    if (m_captureBackend == CaptureBackend::portal)
        permissionStatus.set(PermissionStatus::granted);
    if (run->stream->drawsCursorIntoPictures())
        m_recordingStateStore->activeRecordingCursorEmbedded = true;
    beginInputSidecar(run->url);
    const auto& geometry = run->geometry;
    run->completion(SegmentCaptureStart { run->url, geometry.cursorTrackingRect, geometry.trackingDisplayID,
                        Size { static_cast<double>(geometry.outputWidth), static_cast<double>(geometry.outputHeight) }, geometry.referenceDisplayHeight },
        nullptr);
}

void ScreenRecorder::failSegmentStart(const std::shared_ptr<SegmentStartRun>& run, std::exception_ptr error)
{
    assertOnMainThread();
    // A tracker that ran before this segment keeps running for the recording.
    if (!run->cursorWasTracking) {
        m_cursorTracker->stopSampling();
        m_cursorTracker->finishTracking({});
    }
    if (run->startedKeystrokeTracking && m_keystrokeTracker)
        m_keystrokeTracker->cancelTracking();
    discardSegmentAfterStartFailureLoggingJournalError(run->url);
    captureMessage("Recording stream start failed", CrashReportLevel::error);
    // A desktop that asks at the start (the portal's dialog) refuses there, not when its content is listed.
    if (CapturePermissionService::isScreenCapturePermissionDenied(error))
        permissionStatus.set(PermissionStatus::denied);
    run->completion(std::nullopt, error);
}

}
