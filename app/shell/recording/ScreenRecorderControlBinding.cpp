#include "app/shell/recording/ScreenRecorderControlBinding.h"

#include "app/capture/ScreenRecorder.h"
#include "app/capture/permissions/CapturePermissionService.h"
#include "app/capture/stopping/ScreenRecorderSalvage.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/shell/recording/ScreenRecorderReadings.h"
#include "platform/audio/AudioInputAccessProbe.h"
#include "platform/capture/CursorReferenceDisplayResolver.h"
#include "platform/capture/X11ScreenReadability.h"
#include "platform/input/InputSourcesProbe.h"

#include <optional>

namespace kestrovane {

namespace {

bool readable(X11ScreenReadability::Question& question)
{
    return CapturePermissionService::probeScreenReadable(question).kind == ScreenCapturePermissionProbeResult::Kind::granted;
}

// The display's pixel and the sound server's default source are both asked before either answer is
// read. The input sources are asked when read: the answer of a connection still reaching its server is
// kept with it, so there is nothing to wait for.
class AskedStatusReadings final : public ScreenRecorderControl::StatusReadings {
public:
    AskedStatusReadings(std::optional<X11ScreenReadability::Question> screen, AudioInputAccessProbe::Question microphone, InputSourcesProbe& inputSources)
        : m_screen(std::move(screen))
        , m_microphone(std::move(microphone))
        , m_inputSources(inputSources)
    {
    }

    bool canCaptureScreen() override { return m_screen && readable(*m_screen); }
    bool inputSourcesAvailable() override { return m_inputSources.available(); }
    DeviceAccess microphoneAccess() override { return m_microphone.answer(); }

private:
    std::optional<X11ScreenReadability::Question> m_screen;
    AudioInputAccessProbe::Question m_microphone;
    InputSourcesProbe& m_inputSources;
};

}

ScreenRecorderControlBinding::ScreenRecorderControlBinding(std::shared_ptr<ScreenRecorder> recorder)
    : m_recorder(std::move(recorder))
    , m_inputSources(std::make_unique<InputSourcesProbe>())
    , m_screen(std::make_unique<X11ScreenReadability>())
    , m_microphone(std::make_unique<AudioInputAccessProbe>())
{
}

ScreenRecorderControlBinding::~ScreenRecorderControlBinding() = default;

void ScreenRecorderControlBinding::setCallbacks(Callbacks callbacks)
{
    // An unset callback leaves the recorder's current one in place: until one is given, a completion
    // nobody takes is still reported as dropped.
    if (callbacks.onRecordingCompletion)
        m_recorder->onRecordingCompletion = [completion = std::move(callbacks.onRecordingCompletion)](RecordingCompletionOutcome outcome) {
            completion(outcome);
        };
    if (callbacks.onRecordedTimelineCut)
        m_recorder->onRecordedTimelineCut = std::move(callbacks.onRecordedTimelineCut);
    if (callbacks.onCriticalDiskSpaceAutoStop)
        m_recorder->onCriticalDiskSpaceAutoStop = std::move(callbacks.onCriticalDiskSpaceAutoStop);
    if (callbacks.onWriterFailureAutoStop)
        m_recorder->onWriterFailureAutoStop = std::move(callbacks.onWriterFailureAutoStop);
    if (callbacks.onAutoStopWillNotify)
        m_recorder->onAutoStopWillNotify = [willNotify = std::move(callbacks.onAutoStopWillNotify)](const RecordingTerminationReason&) {
            willNotify();
        };
}

void ScreenRecorderControlBinding::clearRecordingTarget()
{
    m_recorder->displays().clearRecordingTarget();
}

std::optional<std::uint32_t> ScreenRecorderControlBinding::activeRecordingTargetDisplayID() const
{
    return m_recorder->captureTarget().activeRecordingTargetDisplayID();
}

bool ScreenRecorderControlBinding::needsAreaSelection() const
{
    return m_recorder->needsAreaSelection.get();
}

void ScreenRecorderControlBinding::cancelAreaSelection()
{
    m_recorder->cancelAreaSelection();
}

void ScreenRecorderControlBinding::showAreaPicker()
{
    m_recorder->showAreaPicker();
}

void ScreenRecorderControlBinding::setActiveAreaRect(const std::optional<Rect>& rect)
{
    m_recorder->activeAreaRect.set(rect);
}

void ScreenRecorderControlBinding::beginPreparingRecording()
{
    m_recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::beginPreparing());
}

void ScreenRecorderControlBinding::withdrawAreaSelectionNeed()
{
    m_recorder->needsAreaSelection.set(false);
    if (m_recorder->resetCursorToArrow)
        m_recorder->resetCursorToArrow();
}

ScreenRecorderControl::PermissionStatus ScreenRecorderControlBinding::permissionStatus() const
{
    return ScreenRecorderReadings::permissionStatus(m_recorder->permissionStatus.get());
}

void ScreenRecorderControlBinding::setPermissionStatus(PermissionStatus status)
{
    m_recorder->permissionStatus.set(ScreenRecorderReadings::recorderPermissionStatus(status));
}

bool ScreenRecorderControlBinding::isRecording() const
{
    return m_recorder->isRecording.get();
}

bool ScreenRecorderControlBinding::isPreparingRecording() const
{
    return m_recorder->isPreparingRecording.get();
}

bool ScreenRecorderControlBinding::isFinalizingStop() const
{
    return m_recorder->isFinalizingStop.get();
}

bool ScreenRecorderControlBinding::hasCompletedRecordingAwaitingOwnership() const
{
    return m_recorder->hasCompletedRecordingAwaitingOwnership();
}

RecorderLifecycle ScreenRecorderControlBinding::lifecycle() const
{
    return ScreenRecorderReadings::lifecycle(m_recorder->lifecycle().current);
}

bool ScreenRecorderControlBinding::isPaused() const
{
    return m_recorder->isPaused.get();
}

void ScreenRecorderControlBinding::pauseRecording(OperationCompletion completion)
{
    m_recorder->pauseRecording(std::move(completion));
}

void ScreenRecorderControlBinding::resumeRecording(OperationCompletion completion)
{
    m_recorder->resumeRecording(std::move(completion));
}

std::optional<std::string> ScreenRecorderControlBinding::consumeRecordingCompletionNoticeMessage(const std::optional<std::string>& primary)
{
    return m_recorder->consumeRecordingCompletionNoticeMessage(primary);
}

void ScreenRecorderControlBinding::notifyRecordingCompletion(RecordingCompletionOutcome outcome)
{
    m_recorder->notifyRecordingCompletion(std::move(outcome));
}

std::optional<RecordingRescueNotice> ScreenRecorderControlBinding::rescueCompletedRecordingHandoff(std::string_view context)
{
    return m_recorder->rescueCompletedRecordingHandoff(context);
}

void ScreenRecorderControlBinding::acknowledgeCompletedRecordingHandoff(const std::filesystem::path& url)
{
    m_recorder->acknowledgeCompletedRecordingHandoff(url);
}

double ScreenRecorderControlBinding::accumulatedWallClock() const
{
    return m_recorder->recordingOutputSession().accumulatedWallClock;
}

std::optional<RecordingRescueNotice> ScreenRecorderControlBinding::salvagedSegmentRescueNotice() const
{
    return m_recorder->recordingOutputSession().salvagedSegmentRescueNotice;
}

void ScreenRecorderControlBinding::acknowledgeSalvagedSegmentRescueNotice(const RecordingRescueNotice& notice)
{
    m_recorder->salvage().acknowledgeSalvagedSegmentRescueNotice(notice);
}

std::optional<RecordingRescueNotice> ScreenRecorderControlBinding::latestRescueNotice() const
{
    return m_recorder->recordingOutputSession().latestRescueNotice;
}

RecordingRescueStore ScreenRecorderControlBinding::rescueStore() const
{
    return m_recorder->rescueStore();
}

void ScreenRecorderControlBinding::terminate(RecordingStopReason reason, std::function<void()> completion)
{
    m_recorder->terminate(ScreenRecorderReadings::terminationReason(reason), std::move(completion));
}

void ScreenRecorderControlBinding::acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice& notice)
{
    m_recorder->acknowledgePendingRecordingRescueNotice(notice);
}

std::optional<CursorRecording> ScreenRecorderControlBinding::lastCursorRecording() const
{
    return m_recorder->lastCursorRecording.get();
}

std::optional<KeystrokeRecording> ScreenRecorderControlBinding::lastKeystrokeRecording() const
{
    return m_recorder->lastKeystrokeRecording.get();
}

ScreenRecorderControl::RecordingState ScreenRecorderControlBinding::recordingState() const
{
    const auto& store = m_recorder->recordingStateStore();
    return { store.activeRecordingIsWindowCapture, store.activeRecordingPreservesAlpha, store.activeRecordingPixelScale,
        store.activeRecordingWindowCornerRadius, store.activeRecordingCursorEmbedded };
}

double ScreenRecorderControlBinding::currentRecordingDuration(Iso8601::Instant at) const
{
    return m_recorder->currentRecordingDuration(at);
}

void ScreenRecorderControlBinding::stopRecording(RecordingStopReason reason, StopCompletion completion)
{
    m_recorder->stopRecording(ScreenRecorderReadings::terminationReason(reason), std::nullopt, std::move(completion));
}

ScreenRecorderControl::ActiveRecording ScreenRecorderControlBinding::activeRecording() const
{
    const auto& store = m_recorder->recordingStateStore();
    const auto& filter = m_recorder->captureTarget().contentFilter();
    return { store.activeRecordingRecordsKeystrokes, store.recordingStartTime, filter ? std::optional(filter->style) : std::nullopt,
        m_recorder->captureTarget().areaCocoaRect(), m_recorder->captureTarget().windowSourceRect(), m_recorder->captureTarget().activeRecordingWindowID(), m_recorder->captureTarget().activeRecordingWindowApp(),
        m_recorder->captureTarget().activeRecordingWindowTitle() };
}

void ScreenRecorderControlBinding::startRecordingDisplay(std::uint32_t displayID, const std::optional<std::string>& displayName,
    std::optional<bool> recordsKeystrokesOverride, OperationCompletion done)
{
    m_recorder->startRecordingDisplay(displayID, displayName, recordsKeystrokesOverride, std::move(done));
}

void ScreenRecorderControlBinding::startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID,
    bool refreshDisplayFilterBeforeStart, std::optional<bool> recordsKeystrokesOverride, OperationCompletion done)
{
    m_recorder->startAreaRecording(rect, preferredDisplayID, refreshDisplayFilterBeforeStart, recordsKeystrokesOverride, std::move(done));
}

void ScreenRecorderControlBinding::startRecordingWindowByID(std::uint32_t windowID, const std::optional<WindowCaptureCrop>& crop,
    std::optional<bool> recordsKeystrokesOverride, OperationCompletion done)
{
    m_recorder->startRecordingWindowByID(windowID, crop, recordsKeystrokesOverride, std::move(done));
}

bool ScreenRecorderControlBinding::desktopChoosesWindows() const
{
    return m_recorder->desktopChoosesWindows();
}

std::optional<std::string> ScreenRecorderControlBinding::screenCaptureUnavailableReason() const
{
    return m_recorder->screenCaptureUnavailableNotice.get();
}

bool ScreenRecorderControlBinding::displayRecordingsShowOurWindows() const
{
    return m_recorder->displayRecordingsShowOurWindows();
}

void ScreenRecorderControlBinding::startRecordingWindowChosenByDesktop(std::optional<bool> recordsKeystrokesOverride, OperationCompletion done)
{
    m_recorder->startRecordingWindowChosenByDesktop(recordsKeystrokesOverride, std::move(done));
}

bool ScreenRecorderControlBinding::claimRecordingCompletionDelivery(const RecordingCompletionOutcome& outcome)
{
    return m_recorder->claimRecordingCompletionDelivery(outcome);
}

void ScreenRecorderControlBinding::getAvailableDisplays(DisplaysCompletion completion)
{
    m_recorder->getAvailableDisplays([completion = std::move(completion)](std::optional<std::vector<ScreenRecorder::DisplayInfo>> listed, std::exception_ptr error) {
        if (!listed)
            return completion(std::nullopt, error);
        // The monitors' bounds start at the framebuffer's corner; agents count from the primary
        // display's top-left corner, as the window frames of the listing do.
        std::vector<X11Monitor> monitors;
        for (const auto& display : *listed)
            monitors.push_back(display.display);
        const auto candidates = CursorReferenceDisplayResolver::candidates(monitors);
        std::vector<AvailableDisplay> displays;
        for (std::size_t index = 0; index < listed->size(); ++index) {
            const auto& display = (*listed)[index];
            displays.push_back({ display.id, display.name, display.isMain, candidates[index].quartzFrame });
        }
        completion(std::move(displays), nullptr);
    });
}

void ScreenRecorderControlBinding::fetchShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ShareableContentCompletion completion)
{
    m_recorder->captureAccess().fetchShareableContent(excludingDesktopWindows, onScreenWindowsOnly, {}, std::move(completion));
}

std::optional<std::uint32_t> ScreenRecorderControlBinding::resolveDisplayID(const Rect& forQuartzRect) const
{
    return m_recorder->displays().resolveDisplayID(forQuartzRect);
}

Rect ScreenRecorderControlBinding::mainScreenFrameInGlobalNS() const
{
    return ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(m_recorder->displays().screens());
}

bool ScreenRecorderControlBinding::canCaptureScreen() const
{
    // Asked on every status read: the probe that lists no window.
    return CapturePermissionService::probeScreenReadable(*m_screen).kind == ScreenCapturePermissionProbeResult::Kind::granted;
}

bool ScreenRecorderControlBinding::inputSourcesAvailable() const
{
    // Clicks and keys come from XInput 2 or RECORD, cursor names from XFixes: a tracker without
    // either misses part of what it records.
    return m_inputSources->available();
}

DeviceAccess ScreenRecorderControlBinding::microphoneAccess() const
{
    return m_microphone->access();
}

std::unique_ptr<ScreenRecorderControl::StatusReadings> ScreenRecorderControlBinding::askStatusReadings(bool withScreen) const
{
    std::optional<X11ScreenReadability::Question> screen;
    if (withScreen)
        screen.emplace(m_screen->ask());
    return std::make_unique<AskedStatusReadings>(std::move(screen), m_microphone->ask(), *m_inputSources);
}

}
