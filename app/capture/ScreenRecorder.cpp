#include "app/capture/ScreenRecorder.h"

#include "app/capture/RecordingStartSpace.h"
#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/filters/RecordingContentFilters.h"
#include "app/capture/input/KeystrokeTracker.h"
#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/log/RecorderLog.h"
#include "app/capture/picker/RecordingContentPicker.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "app/capture/stopping/ScreenRecorderSalvage.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/model/project/AppPreferences.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/capture/ScreenCastGrant.h"
#include "platform/capture/ContentSharingPicker.h"
#include "platform/capture/PortalCaptureStream.h"
#include "platform/capture/ScreenCastCursorFeed.h"
#include "platform/capture/X11CaptureStream.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/VolumeCapacity.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cstdlib>
#include <cassert>
#include <cerrno>

namespace kestrovane {

namespace {

using ScreenCapturePermissionStatusRead = std::function<ScreenCapturePermissionStatus()>;

}

ScreenRecorderServices ScreenRecorderServices::live()
{
    MainExecutor& mainExecutor = MainExecutor::shared();
    auto services = ScreenRecorderServices {
        .mainExecutor = &mainExecutor,
        .userDefaults = UserDefaults::standard(),
        .keystrokeTracker = KeystrokeTracker::make(),
        .captureSurfaceSuppression = CaptureSurfaceSuppressionCoordinator::shared(),
        .temporaryRecordingStore = TemporaryRecordingStore(),
        .rescueStore = RecordingRescueStore(),
        .sessionJournal = RecordingSessionJournal(),
        .mergeService = std::make_shared<const RecordingMergeService>(mainExecutor, WorkerPool::shared(), &SharedRecoveryProcessLease::shared()),
        .mergeCapacityProbe = availableCapacityForImportantUsage,
        .screens = [] { return ScreenCoordinateHelpers::currentScreens(); },
        .openEditorTemporaryRecordingURLs = {},
        .workerPool = &WorkerPool::shared(),
        .notificationCenter = &NotificationCenter::defaultCenter(),
        .fileSystem = &FileSystem::real(),
        .shareableContentRequest = CapturePermissionService::fetchShareableContent,
        .microphoneAccessProbe = probeAudioInputAccess,
        .cursorTracker = std::make_shared<CursorTracker>(),
        .makeCaptureStream = {},
        .makeSegmentWriter = {},
        .microphoneDevices = [] { return MicrophoneInputDevice::available(); },
        .freeSpaceProbe = availableCapacityForImportantUsage,
        .applicationID = std::string(program_invocation_short_name),
        .liveWindowOwner = [](WindowID windowID) { return X11ShareableContent::liveWindowOwner(windowID); },
        .makeSystemSleepObserver = SystemSleepObserver::connectToSystemBus,
        .contentSharingPicker = ContentSharingPicker::system(),
        .captureBackend = ScreenCastPreferences::backend(UserDefaults::standard().get()),
    };
    if (services.captureBackend == CaptureBackend::portal) {
        auto feed = std::make_shared<ScreenCastCursorFeed>();
        services.keystrokeTracker = nullptr;
        services.cursorTracker = std::make_shared<CursorTracker>(CursorTracker::Services::screenCast(feed));
        services.makeCaptureStream = [feed](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration,
                                         CaptureStream::StopHandler handler) -> std::shared_ptr<CaptureStream> {
            return std::make_shared<PortalCaptureStream>(filter, configuration, std::move(handler),
                PortalCaptureStream::Environment { .grants = ScreenCastPreferences::grantStore(UserDefaults::standard()), .cursorFeed = feed });
        };
        // XWayland's root window has no contents to read, though its monitors and windows are listed.
        services.shareableContentRequest = [](bool excludingDesktopWindows, bool onScreenWindowsOnly) {
            return X11ShareableContent::list(excludingDesktopWindows, onScreenWindowsOnly);
        };
        services.screenCastOffer = [] { return ScreenCastGrant::offer(std::nullopt); };
        services.screenCastAbsence = [] { return ScreenCastGrant::absence(std::nullopt); };
        if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP"))
            services.currentDesktop = desktop;
        services.askScreenCast = [] { ScreenCastGrant::ask({}, ScreenCastPreferences::grantStore(UserDefaults::standard())); };
        services.chooseScreenCastWindow = [] { return ScreenCastGrant::chooseWindow({}, ScreenCastPreferences::grantStore(UserDefaults::standard())); };
    }
    return services;
}

std::shared_ptr<ScreenRecorder> ScreenRecorder::make(Services services)
{
    std::shared_ptr<ScreenRecorder> recorder(new ScreenRecorder(std::move(services)));
    recorder->init();
    return recorder;
}

class ScreenRecorder::SalvageHost final : public ScreenRecorderSalvage::Host {
public:
    explicit SalvageHost(ScreenRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    std::optional<RecordingRescueNotice> rescueRecordingFiles(const std::vector<std::filesystem::path>& urls, std::string_view context) override
    {
        return m_recorder.rescueRecordingFiles(urls, context);
    }
    void updateRecordingSessionJournal() override { m_recorder.updateRecordingSessionJournal(); }
    void recordedTimelineCut(const RecordingTimelineCut& cut) override { m_recorder.onRecordedTimelineCut(cut); }
    Iso8601::Instant now() const override { return m_recorder.now(); }

private:
    ScreenRecorder& m_recorder;
};

class ScreenRecorder::SleepHost final : public RecordingSystemSleep::Host {
public:
    explicit SleepHost(ScreenRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    const ScreenRecordingLifecycle::Phase& phase() const override { return m_recorder.m_lifecycle.current; }
    bool isRecording() const override { return m_recorder.isRecording.get(); }
    bool isPaused() const override { return m_recorder.isPaused.get(); }
    bool isFinalizingStop() const override { return m_recorder.isFinalizingStop.get(); }
    bool isReconnecting() const override { return m_recorder.isReconnecting.get(); }
    void markWriterSleepCaptureEnd(double hostTime) override
    {
        if (const auto& writer = m_recorder.m_recordingOutputSession->sampleBufferWriter)
            writer->markSystemSleepCaptureEnd(hostTime);
    }
    void stopDurationAt(Iso8601::Instant moment) override
    {
        m_recorder.recordingDuration.set(m_recorder.currentRecordingDuration(moment));
        m_recorder.m_duration->stopDurationTimer();
    }
    void terminateForSleep(std::function<void()> completion) override
    {
        m_recorder.terminate(RecordingTerminationReason::systemSleep(), std::move(completion));
    }
    void pauseForSleep(std::function<void(std::exception_ptr)> completion) override { m_recorder.pauseRecording(std::move(completion)); }
    void publishErrorMessage(std::string message) override { m_recorder.errorMessage.set(std::move(message)); }
    std::weak_ptr<const void> lifetime() const override { return m_recorder.weak_from_this(); }

private:
    ScreenRecorder& m_recorder;
};

class ScreenRecorder::PickerHost final : public RecordingContentPicker::Host {
public:
    explicit PickerHost(ScreenRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    void pickerDidChooseFilter(const CaptureContentFilter& filter) override
    {
        m_recorder.m_captureTarget.setContentFilter(filter);
        m_recorder.hasContentFilter.set(true);
    }
    void endAreaSelection() override { m_recorder.needsAreaSelection.set(false); }
    void screenCapturePermissionDenied() override { m_recorder.permissionStatus.set(PermissionStatus::denied); }
    void publishErrorMessage(std::string message) override { m_recorder.errorMessage.set(std::move(message)); }
    std::weak_ptr<const void> lifetime() const override { return m_recorder.weak_from_this(); }

private:
    ScreenRecorder& m_recorder;
};

class ScreenRecorder::DurationHost final : public RecordingDurationClock::Host {
public:
    explicit DurationHost(ScreenRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    Iso8601::Instant now() const override { return m_recorder.now(); }
    RecordingSessionSnapshot makeSessionSnapshot() const override { return m_recorder.makeSessionSnapshot(); }
    void applySessionSnapshot(const RecordingSessionSnapshot& snapshot) override { m_recorder.applySessionSnapshot(snapshot); }
    bool isRecording() const override { return m_recorder.isRecording.get(); }
    bool isPaused() const override { return m_recorder.isPaused.get(); }
    bool isStoppingOrReconnecting() const override { return m_recorder.isStoppingCapture() || m_recorder.isReconnecting.get(); }
    std::optional<Iso8601::Instant> sleepBoundary() const override { return m_recorder.m_systemSleep->boundary(); }
    void flushInputSidecars() override { m_recorder.m_inputSidecars->flushOnTick(); }
    std::optional<std::int64_t> availableBytes() const override
    {
        return RecordingStartSpace::availableBytes(m_recorder.m_temporaryRecordingStore, m_recorder.m_freeSpaceProbe, false);
    }
    void askToAutoStop(RecordingHealthStatus status) override
    {
        if (status == RecordingHealthStatus::criticalDiskSpace)
            m_recorder.onCriticalDiskSpaceAutoStop();
        else if (status == RecordingHealthStatus::writerFailed)
            m_recorder.onWriterFailureAutoStop();
    }
    std::weak_ptr<const void> lifetime() const override { return m_recorder.weak_from_this(); }

private:
    ScreenRecorder& m_recorder;
};

class ScreenRecorder::FiltersHost final : public RecordingContentFilters::Host {
public:
    explicit FiltersHost(ScreenRecorder& recorder)
        : m_recorder(recorder)
    {
    }
    std::weak_ptr<const void> lifetime() const override { return m_recorder.weak_from_this(); }

private:
    ScreenRecorder& m_recorder;
};

ScreenRecorder::ScreenRecorder(Services services)
    : m_mainExecutor(services.mainExecutor ? *services.mainExecutor : MainExecutor::shared())
    , m_userDefaults(std::move(services.userDefaults))
    , m_workerPool(services.workerPool ? *services.workerPool : WorkerPool::shared())
    , m_captureAccess(ScreenCaptureAccess::make({ .mainExecutor = m_mainExecutor,
          .workerPool = m_workerPool,
          .shareableContentRequest = services.shareableContentRequest
              ? std::move(services.shareableContentRequest)
              : CapturePermissionService::ContentRequest(CapturePermissionService::fetchShareableContent),
          .microphoneAccessProbe = services.microphoneAccessProbe ? std::move(services.microphoneAccessProbe) : probeAudioInputAccess,
          .permissionStatus = permissionStatus,
          .capturesMicrophone = capturesMicrophone,
          .readableScreenStatus = services.captureBackend == CaptureBackend::portal ? ScreenCapturePermissionStatusRead(
                                      [this] {
                                          return m_userDefaults ? ScreenCastPreferences::permissionStatus(*m_userDefaults) : ScreenCapturePermissionStatus::notDetermined;
                                      })
                                                                                  : ScreenCapturePermissionStatusRead(),
          .screenCastOffer = services.captureBackend == CaptureBackend::portal ? std::move(services.screenCastOffer)
                                                                               : std::function<std::optional<ScreenCastOffer>()>(),
          .askScreenCast = services.captureBackend == CaptureBackend::portal ? std::move(services.askScreenCast) : std::function<void()>(),
          .screenCastAbsence = std::move(services.screenCastAbsence),
          .currentDesktop = services.currentDesktop,
          .chooseScreenCastWindow = services.captureBackend == CaptureBackend::portal ? std::move(services.chooseScreenCastWindow)
                                                                                      : std::function<std::optional<std::pair<int, int>>()>(),
          .unavailableNotice = &screenCaptureUnavailableNotice,
          .windowUnavailableNotice = &windowCaptureUnavailableNotice,
          .screenshotUnavailableNotice = &screenshotUnavailableNotice }))
    , m_keystrokeTracker(std::move(services.keystrokeTracker))
    , m_mergeService(std::move(services.mergeService))
    , m_temporaryRecordingStore(std::move(services.temporaryRecordingStore))
    , m_rescueStore(std::move(services.rescueStore))
    , m_sessionJournal(std::move(services.sessionJournal))
    , m_captureSurfaceSuppression(std::move(services.captureSurfaceSuppression))
    , m_openEditorTemporaryRecordingURLs(std::move(services.openEditorTemporaryRecordingURLs))
    , m_notificationCenter(services.notificationCenter ? *services.notificationCenter : NotificationCenter::defaultCenter())
    , m_fileSystem(services.fileSystem ? *services.fileSystem : FileSystem::real())
    , m_cursorTracker(std::move(services.cursorTracker))
    , m_makeCaptureStream(std::move(services.makeCaptureStream))
    , m_makeSegmentWriter(std::move(services.makeSegmentWriter))
    , m_microphoneDevices(std::move(services.microphoneDevices))
    , m_freeSpaceProbe(std::move(services.freeSpaceProbe))
    , m_liveWindowOwner(std::move(services.liveWindowOwner))
    , m_captureBackend(services.captureBackend)
    , m_displays(std::make_unique<RecordingTargetDisplays>(m_mainExecutor, m_objectWillChange, m_captureTarget, std::move(services.screens)))
{
    if (!m_cursorTracker) {
        auto trackerServices = CursorTracker::Services::live();
        trackerServices.mainExecutor = &m_mainExecutor;
        m_cursorTracker = std::make_shared<CursorTracker>(std::move(trackerServices));
    }
    m_inputSidecars = RecordingInputSidecars::make(m_mainExecutor, m_workerPool, m_fileSystem, m_cursorTracker, m_keystrokeTracker);
    m_salvageHost = std::make_unique<SalvageHost>(*this);
    m_salvage = ScreenRecorderSalvage::make({ .mainExecutor = m_mainExecutor,
                                                .workerPool = m_workerPool,
                                                .fileSystem = m_fileSystem,
                                                .mergeService = m_mergeService,
                                                .rescueStore = m_rescueStore,
                                                .outputSession = *m_recordingOutputSession,
                                                .mergeCapacityProbe = std::move(services.mergeCapacityProbe) },
        *m_salvageHost);
    m_sleepHost = std::make_unique<SleepHost>(*this);
    m_systemSleep = std::make_unique<RecordingSystemSleep>(m_mainExecutor, *m_sleepHost, std::move(services.makeSystemSleepObserver));
    m_pickerHost = std::make_unique<PickerHost>(*this);
    m_picker = std::make_unique<RecordingContentPicker>(m_mainExecutor, m_objectWillChange, *m_pickerHost, std::move(services.contentSharingPicker));
    m_filtersHost = std::make_unique<FiltersHost>(*this);
    m_filters = std::make_unique<RecordingContentFilters>(m_mainExecutor, *m_filtersHost, *m_captureAccess, *m_displays,
        services.applicationID ? std::move(services.applicationID) : std::optional<std::string>(program_invocation_short_name));
    m_durationHost = std::make_unique<DurationHost>(*this);
    m_duration = std::make_unique<RecordingDurationClock>(m_mainExecutor, m_objectWillChange, *m_durationHost, *m_recordingStateStore,
        *m_recordingOutputSession);
    if (!m_makeCaptureStream) {
        m_makeCaptureStream = [](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration, CaptureStream::StopHandler handler) {
            return std::make_shared<X11CaptureStream>(filter, configuration, std::move(handler));
        };
    }
    if (!m_makeSegmentWriter) {
        m_makeSegmentWriter = [executor = &m_mainExecutor](const std::filesystem::path& url, std::shared_ptr<MicrophoneCaptureMonitor> monitor) {
            return SampleBufferWriter::create(url, std::move(monitor), Clock::system(), SampleBufferWriter::defaultMediaWriterFactory(), *executor);
        };
    }
    if (!m_microphoneDevices)
        m_microphoneDevices = [] { return MicrophoneInputDevice::available(); };
    if (!m_freeSpaceProbe)
        m_freeSpaceProbe = availableCapacityForImportantUsage;
    if (!m_liveWindowOwner)
        m_liveWindowOwner = [](WindowID windowID) { return X11ShareableContent::liveWindowOwner(windowID); };
    if (!m_openEditorTemporaryRecordingURLs)
        m_openEditorTemporaryRecordingURLs = [] { return std::vector<std::filesystem::path> {}; };
    onRecordingCompletion = [](const RecordingCompletionOutcome&) {
        log().fault("Dropped recording completion because no handler was configured");
    };
    onRecordedTimelineCut = [](const RecordingTimelineCut&) { };
    onCriticalDiskSpaceAutoStop = [] { };
    onWriterFailureAutoStop = [] { };
    onAutoStopWillNotify = [](const RecordingTerminationReason&) { };
}

ScreenRecorder::~ScreenRecorder()
{
    if (m_mainExecutor.isCurrent())
        return;
    // The holders belong to the main thread, and so does their teardown; the task that owns them is
    // released there after it ran.
    struct Holders {
        std::unique_ptr<RecordingStateStore> stateStore;
        std::unique_ptr<RecordingOutputSession> outputSession;
        std::unique_ptr<RecordingDurationClock> duration;
        std::shared_ptr<RecordingInputSidecars> inputSidecars;
    };
    auto holders = std::make_shared<Holders>(Holders { std::move(m_recordingStateStore), std::move(m_recordingOutputSession),
        std::move(m_duration), std::move(m_inputSidecars) });
    m_mainExecutor.post([holders = std::move(holders)]() mutable { holders.reset(); });
}

void ScreenRecorder::init()
{
    assertOnMainThread();
    observePublishedProperties();
    if (m_userDefaults)
        applyStoredCaptureDefaults(*m_userDefaults);
    m_picker->setUp();
    m_systemSleep->installObservers();
    if (m_captureBackend == CaptureBackend::portal) {
        inputCaptureNotice.set(Localizer::shared().localizedString(waylandInputNotice));
        log().info("ScreenRecorder captures through the desktop portal; clicks and keystrokes are unavailable");
        // The portal's last answer, and whether the desktop casts at all, are read before anyone asks.
        if (m_captureAccess->asksTheDesktop())
            m_captureAccess->refreshPermissionStatus({});
    }
    log().info(std::string("ScreenRecorder initialized with the recording content picker, capturing through ")
        + (m_captureBackend == CaptureBackend::portal ? "the desktop portal" : "X11"));
}

void ScreenRecorder::observePublishedProperties()
{
    // Observers hold the recorder by reference: they belong to its own members and die with it.
    isRecording.observe([this](const bool&) { m_recordingStateStore->isRecording = isRecording.get(); });
    recordingDuration.observe([this](const double&) { m_recordingStateStore->recordingDuration = recordingDuration.get(); });
    activeAreaRect.observe([this](const std::optional<Rect>&) { m_recordingStateStore->activeAreaRect = activeAreaRect.get(); });
    isPaused.observe([this](const bool&) {
        m_recordingStateStore->isPaused = isPaused.get();
        applyMicrophoneActivityRule();
    });
    recordsKeystrokes.observe([this](const bool& oldValue) { recordsKeystrokesDidChange(oldValue); });
}

void ScreenRecorder::applyStoredCaptureDefaults(const DefaultsReading& userDefaults)
{
    capturesSystemAudio.set(AppPreferences::capturesSystemAudio(userDefaults));
    // Every system this runs on can capture a microphone.
    capturesMicrophone.set(AppPreferences::capturesMicrophone(userDefaults));
    recordsKeystrokes.set(AppPreferences::recordsKeystrokes(userDefaults));
}

void ScreenRecorder::recordsKeystrokesDidChange(bool oldValue)
{
    if (!oldValue || recordsKeystrokes.get() || !m_recordingStateStore->activeRecordingRecordsKeystrokes)
        return;
    m_recordingStateStore->activeRecordingRecordsKeystrokes = false;
    if (m_keystrokeTracker)
        m_keystrokeTracker->stopTracking();
}

void ScreenRecorder::applyMicrophoneActivityRule()
{
    const bool active = isRecording.get() && !isPaused.get() && !isFinalizingStop.get() && !isPreparingRecording.get() && !isReconnecting.get();
    m_microphoneMonitor->setActive(active, m_mainExecutor.clock().hostNow());
}

const RecordingErrorMapper& ScreenRecorder::errorMapper()
{
    assertOnMainThread();
    if (!m_errorMapper)
        m_errorMapper = RecordingErrorMapper { [] { return RecordingError::permissionDenied().errorDescription(); } };
    return *m_errorMapper;
}

void ScreenRecorder::Termination::stopRecordingForTermination(StopCompletion completion)
{
    m_recorder.assertOnMainThread();
    m_recorder.stopRecording(RecordingTerminationReason::appTermination(), std::nullopt,
        [completion = std::move(completion)](std::optional<std::filesystem::path> url, std::exception_ptr error) {
            if (url)
                return completion(*url);
            completion(error);
        });
}

void ScreenRecorder::Termination::acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url)
{
    m_recorder.acknowledgeCompletedRecordingHandoff(url);
}

Iso8601::Instant ScreenRecorder::now() const
{
    return m_mainExecutor.clock().wallNow();
}

void ScreenRecorder::assertOnMainThread() const
{
    assertOnRecorderThread(m_mainExecutor);
}

const Log& ScreenRecorder::log()
{
    return recorderLog();
}

}
