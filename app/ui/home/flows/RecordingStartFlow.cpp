#include "app/ui/home/flows/RecordingStartFlow.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/AppWindow.h"
#include "app/ui/home/countdown/RecordingStartCountdownSession.h"
#include "app/ui/home/flows/HomeCaptureSurfaces.h"
#include "app/ui/home/flows/HomeToolbarWindows.h"
#include "app/ui/home/flows/RecordingStopHint.h"
#include "app/ui/home/overlay/OverlayScreens.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <QSystemTrayIcon>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrovane {

namespace {

using Source = AppState::RecordingStartSource;
using Policy = AppState::RecordingStartScreenshotPolicy;
using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
using OperationCompletion = RecorderCompletionControl::OperationCompletion;
namespace Surfaces = HomeCaptureSurfaces;

const Log& startLog()
{
    static const Log log("RecordingStartFlow");
    return log;
}

ScreenRecorderControl& screenRecorder(AppState& state)
{
    if (!state.screenRecorder())
        throw std::runtime_error("Screen recording is unavailable.");
    return *state.screenRecorder();
}

}

// The slot a start holds and the clean-up that ends it: one subclass per kind of start, each exit
// as its table row says. Exactly one exit runs; a start that no step holds any more without an exit
// having run (its countdown or recorder dropped the answer, the state is going) gives the slot back
// as it goes.
class RecordingStartFlow::Start {
public:
    Start(AppState& state, Source source, const char* reason)
        : source(source)
        , reason(reason)
        , m_state(state.weak_from_this())
    {
    }
    virtual ~Start()
    {
        if (m_released)
            return;
        startLog().error("A recording start ended without an answer; its slot is given back");
        const auto state = m_state.lock();
        if (!state)
            return;
        release(*state);
        if (source == Source::device)
            state->isDeviceCaptureInFlight.set(false);
        if (m_resetsTriggerOnEveryEnd)
            state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    const Source source;
    const char* const reason;
    int delay = 0;
    std::uint32_t targetDisplayID = 0;
    // Where the recording bar goes when not on the target display.
    std::optional<std::uint32_t> overlayDisplayID;
    // The bar stays off the screen while recording: the recording would show it.
    bool concealsOverlay = false;
    // Under the countdown's number.
    std::string countdownNote;
    // An exit has run; a second answer changes nothing.
    bool settled = false;

    // Gives the slot back, once.
    void release(AppState& state)
    {
        if (std::exchange(m_released, true))
            return;
        state.recordingGates().releaseRecordingStartGate(source);
    }

    virtual void startRecorder(AppState&, OperationCompletion) = 0;
    virtual void cancelled(AppState&) = 0;
    // Before the error is handled.
    virtual void failed(AppState&) = 0;
    virtual void started(AppState&) = 0;

protected:
    // The window start's every end resets the screenshot trigger, an abandoned one too.
    bool m_resetsTriggerOnEveryEnd = false;

private:
    std::weak_ptr<AppState> m_state;
    bool m_released = false;
};

namespace {

class DisplayStart final : public RecordingStartFlow::Start {
public:
    DisplayStart(AppState& state, std::uint32_t displayID, std::optional<std::string> displayName, bool previewSuspended)
        : Start(state, Source::screen, RecordingStartFlow::displayRecordingPreparingReason)
        , m_displayID(displayID)
        , m_displayName(std::move(displayName))
        , m_previewSuspended(previewSuspended)
    {
    }
    bool toolbarWasVisible = false;

    void startRecorder(AppState& state, OperationCompletion done) override
    {
        screenRecorder(state).startRecordingDisplay(m_displayID, m_displayName, std::nullopt, std::move(done));
    }
    void cancelled(AppState& state) override { goHome(state); }
    void failed(AppState& state) override { goHome(state); }
    void started(AppState& state) override
    {
        release(state);
        if (m_previewSuspended)
            Surfaces::dismissPreview(state);
    }

private:
    void goHome(AppState& state)
    {
        release(state);
        if (m_previewSuspended)
            Surfaces::restorePreview(state);
        state.transitionToHome(toolbarWasVisible);
    }

    std::uint32_t m_displayID;
    std::optional<std::string> m_displayName;
    bool m_previewSuspended;
};

class DeviceStart final : public RecordingStartFlow::Start {
public:
    DeviceStart(AppState& state, std::string deviceUniqueID, bool previewSuspended)
        : Start(state, Source::device, RecordingStartFlow::deviceRecordingPreparingReason)
        , m_deviceUniqueID(std::move(deviceUniqueID))
        , m_previewSuspended(previewSuspended)
    {
        state.isDeviceCaptureInFlight.set(true);
    }
    bool toolbarWasVisible = false;

    void startRecorder(AppState& state, OperationCompletion done) override
    {
        if (!state.deviceCaptureRecorder())
            throw std::runtime_error("Device recording is unavailable.");
        // The file it records into is the recorder's to hand over when the recording ends.
        state.deviceCaptureRecorder()->startRecording(m_deviceUniqueID, std::move(done));
    }
    void cancelled(AppState& state) override { goHome(state); }
    void failed(AppState& state) override { goHome(state); }
    void started(AppState& state) override
    {
        endCapture(state);
        if (m_previewSuspended)
            Surfaces::dismissPreview(state);
    }

private:
    void endCapture(AppState& state)
    {
        release(state);
        state.isDeviceCaptureInFlight.set(false);
    }
    void goHome(AppState& state)
    {
        endCapture(state);
        if (m_previewSuspended)
            Surfaces::restorePreview(state);
        state.transitionToHome(toolbarWasVisible);
    }

    std::string m_deviceUniqueID;
    bool m_previewSuspended;
};

class WindowStart final : public RecordingStartFlow::Start {
public:
    // No window for the one the desktop's dialog chooses.
    WindowStart(AppState& state, std::optional<std::uint32_t> windowID, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restoreToolbarOnFailure)
        : Start(state, Source::screen, RecordingStartFlow::windowRecordingPreparingReason)
        , m_windowID(windowID)
        , m_snapshot(std::move(snapshot))
        , m_restoreToolbarOnFailure(restoreToolbarOnFailure)
    {
        m_resetsTriggerOnEveryEnd = true;
    }

    // The start was not admitted: nothing to release.
    static void refused(AppState& state, const std::optional<StaticScreenshotWindowSnapshot>& snapshot, bool restoreToolbarOnFailure)
    {
        const bool occupied = state.recordingGates().isRecordingLifecycleOccupied();
        const bool keepHidden = !restoreToolbarOnFailure || occupied;
        if (snapshot)
            Surfaces::restore(state, *snapshot, !keepHidden, occupied ? Surfaces::PreviewEnd::dismiss : Surfaces::PreviewEnd::restore);
        else
            Surfaces::finishSelection(state, keepHidden);
        state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
        if (!occupied)
            state.transitionToHome(restoreToolbarOnFailure);
    }

    void startRecorder(AppState& state, OperationCompletion done) override
    {
        if (!m_windowID)
            return screenRecorder(state).startRecordingWindowChosenByDesktop(std::nullopt, std::move(done));
        screenRecorder(state).startRecordingWindowByID(*m_windowID, std::nullopt, std::nullopt, std::move(done));
    }
    void cancelled(AppState& state) override { goHome(state); }
    void failed(AppState& state) override { goHome(state); }
    void started(AppState& state) override
    {
        release(state);
        if (m_snapshot) {
            if (m_snapshot->shouldRestoreScreenshotPreview)
                Surfaces::dismissPreview(state);
            if (m_snapshot->captureSuppression)
                m_snapshot->captureSuppression->end();
            Surfaces::finishSelection(state, true);
        }
        state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    }

private:
    void goHome(AppState& state)
    {
        release(state);
        if (m_snapshot)
            Surfaces::restore(state, *m_snapshot, m_restoreToolbarOnFailure);
        state.screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
        state.transitionToHome(m_restoreToolbarOnFailure);
    }

    std::optional<std::uint32_t> m_windowID;
    std::optional<StaticScreenshotWindowSnapshot> m_snapshot;
    bool m_restoreToolbarOnFailure;
};

class AreaStart final : public RecordingStartFlow::Start {
public:
    AreaStart(AppState& state, const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool restoreMainWindowIfStartFails,
        const Uuid& previewTransitionID)
        : Start(state, Source::screen, RecordingStartFlow::areaRecordingPreparingReason)
        , m_rect(rect)
        , m_preferredDisplayID(preferredDisplayID)
        , m_restoreMainWindowIfStartFails(restoreMainWindowIfStartFails)
        , m_previewTransitionID(previewTransitionID)
    {
    }

    // The start was not admitted: while a recording is under way the selection only gives way to it,
    // otherwise everything goes back to home.
    static void refused(AppState& state, bool restoreMainWindowIfStartFails, const Uuid& previewTransitionID)
    {
        auto& session = state.screenshotCaptureSession();
        const auto& recorder = state.screenRecorder();
        if (state.recordingGates().isRecordingLifecycleOccupied()) {
            session.resolveScreenshotPreviewTransition(previewTransitionID, Resolution::discard);
            if (recorder)
                recorder->withdrawAreaSelectionNeed();
            return;
        }
        session.resolveScreenshotPreviewTransition(previewTransitionID, Resolution::restore);
        if (recorder)
            recorder->cancelAreaSelection();
        state.transitionToHome(restoreMainWindowIfStartFails);
    }

    void startRecorder(AppState& state, OperationCompletion done) override
    {
        screenRecorder(state).startAreaRecording(m_rect, m_preferredDisplayID, false, std::nullopt, std::move(done));
    }
    void cancelled(AppState& state) override
    {
        release(state);
        if (const auto& recorder = state.screenRecorder())
            recorder->cancelAreaSelection();
        resolve(state, Resolution::restore);
        state.transitionToHome(m_restoreMainWindowIfStartFails);
    }
    void failed(AppState& state) override
    {
        release(state);
        resolve(state, Resolution::restore);
        state.transitionToHome(m_restoreMainWindowIfStartFails);
    }
    void started(AppState& state) override
    {
        // The preview is dropped while the slot still keeps another start out.
        resolve(state, Resolution::discard);
        release(state);
    }

private:
    void resolve(AppState& state, Resolution resolution) { state.screenshotCaptureSession().resolveScreenshotPreviewTransition(m_previewTransitionID, resolution); }

    Rect m_rect;
    std::optional<std::uint32_t> m_preferredDisplayID;
    bool m_restoreMainWindowIfStartFails;
    Uuid m_previewTransitionID;
};

}

std::shared_ptr<RecordingStartFlow> RecordingStartFlow::make(const std::shared_ptr<AppState>& state, Services services)
{
    return std::shared_ptr<RecordingStartFlow>(new RecordingStartFlow(state, std::move(services)));
}

RecordingStartFlow::RecordingStartFlow(const std::shared_ptr<AppState>& state, Services services)
    : m_appState(state)
    , m_services(std::move(services))
{
    if (!m_services.runCountdown) {
        m_services.runCountdown = [](int seconds, std::uint32_t displayID, const std::string& note, std::function<void(bool)> done) {
            RecordingStartCountdownSession::shared().run(seconds, displayID, {}, std::move(done), note);
        };
    }
    if (!m_services.screens)
        m_services.screens = OverlayScreens::currentScreens;
    if (!m_services.mouseLocation)
        m_services.mouseLocation = OverlayScreens::pointerLocation;
    if (!m_services.desktopHasTray)
        m_services.desktopHasTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

void RecordingStartFlow::startDisplayRecording(std::uint32_t displayID, const std::optional<std::string>& displayName)
{
    const auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction())
        return;
    const bool previewSuspended = Surfaces::suspendPreview(*state);
    if (!state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::yieldToScreenshotInteraction, true)) {
        if (previewSuspended)
            Surfaces::restorePreview(*state);
        return;
    }
    auto start = std::make_shared<DisplayStart>(*state, displayID, displayName, previewSuspended);
    start->delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    start->toolbarWasVisible = AppWindow::isShown(state->mainWindowForHotkey());
    state->hideToolbar();
    start->targetDisplayID = displayID;
    keepOverlayOutOfRecording(*state, *start, displayID);
    run(start);
}

void RecordingStartFlow::startWindowRecordingByID(std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot> snapshot,
    bool restoreToolbarOnFailure)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true))
        return WindowStart::refused(*state, snapshot, restoreToolbarOnFailure);
    auto start = std::make_shared<WindowStart>(*state, windowID, std::move(snapshot), restoreToolbarOnFailure);
    start->delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    // The countdown and the overlay go where the user is looking, whichever display the window is on.
    const auto pointerScreen = ScreenCoordinateHelpers::screenContaining(m_services.mouseLocation(), m_services.screens());
    start->targetDisplayID = ScreenCoordinateHelpers::displayID(pointerScreen).value_or(fallbackRecordingTargetDisplayID());
    run(start);
}

void RecordingStartFlow::startWindowRecordingChosenByDesktop()
{
    const auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction())
        return;
    if (!state->recordingGates().acquireRecordingStartGate(Source::screen, std::nullopt, Policy::cancelDelayedScreenshot, true)) {
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
        return;
    }
    const bool toolbarWasVisible = AppWindow::isShown(state->mainWindowForHotkey());
    auto start = std::make_shared<WindowStart>(*state, std::nullopt, std::nullopt, toolbarWasVisible);
    start->delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    state->hideToolbar();
    const auto pointerScreen = ScreenCoordinateHelpers::screenContaining(m_services.mouseLocation(), m_services.screens());
    start->targetDisplayID = ScreenCoordinateHelpers::displayID(pointerScreen).value_or(fallbackRecordingTargetDisplayID());
    run(start);
}

void RecordingStartFlow::startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool restoreMainWindowIfStartFails,
    const Uuid& previewTransitionID)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!state->recordingGates().acquireRecordingStartGate(Source::screen, previewTransitionID, Policy::cancelDelayedScreenshot, true))
        return AreaStart::refused(*state, restoreMainWindowIfStartFails, previewTransitionID);
    auto start = std::make_shared<AreaStart>(*state, rect, preferredDisplayID, restoreMainWindowIfStartFails, previewTransitionID);
    start->delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    if (const auto& recorder = state->screenRecorder())
        recorder->setActiveAreaRect(rect);
    std::optional<std::uint32_t> target = preferredDisplayID;
    // An area that is not finite or has no size lies on no screen; the recorder refuses it with its own
    // error, after the countdown on the fallback display.
    if (!target && rect.isFinite() && !rect.isEmpty()) {
        if (const auto resolved = ScreenCoordinateHelpers::resolvedAreaCaptureRect(rect, std::nullopt, m_services.screens()))
            target = resolved->displayID;
    }
    start->targetDisplayID = target.value_or(fallbackRecordingTargetDisplayID());
    // An area's pictures are cut from its display's cast, which shows our windows as the display's does.
    keepOverlayOutOfRecording(*state, *start, start->targetDisplayID);
    run(start);
}

void RecordingStartFlow::startDeviceRecording(const std::string& deviceUniqueID)
{
    const auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction())
        return;
    const bool previewSuspended = Surfaces::suspendPreview(*state);
    if (!state->recordingGates().acquireRecordingStartGate(Source::device, std::nullopt, Policy::yieldToScreenshotInteraction, true)) {
        if (previewSuspended)
            Surfaces::restorePreview(*state);
        return;
    }
    auto start = std::make_shared<DeviceStart>(*state, deviceUniqueID, previewSuspended);
    start->delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    start->targetDisplayID = fallbackRecordingTargetDisplayID();
    start->toolbarWasVisible = AppWindow::isShown(state->mainWindowForHotkey());
    // Noted before the recorder starts, so that a retake finds the device.
    state->activeDeviceUniqueID = deviceUniqueID;
    state->hideToolbar();
    run(start);
}

void RecordingStartFlow::keepOverlayOutOfRecording(AppState& state, Start& start, std::uint32_t recordedDisplayID) const
{
    const auto& recorder = state.screenRecorder();
    if (!recorder || !recorder->displayRecordingsShowOurWindows())
        return;
    for (const auto& screen : m_services.screens()) {
        if (screen.displayID != recordedDisplayID) {
            start.overlayDisplayID = screen.displayID;
            return;
        }
    }
    const auto& preferences = *state.environment().preferences;
    if (AppPreferences::keepsRecordingBarVisible(preferences)) {
        start.countdownNote = RecordingStopHint::barStaysInRecording();
        return;
    }
    RecordingStopHint::Ways ways;
    // Only a shortcut the desktop bound reaches us while the recording hides our windows: in its words.
    ways.stopShortcut = state.hotkeys().boundTrigger(HotkeyManager::Action::stopRecording);
    ways.desktopHasTray = m_services.desktopHasTray();
    start.concealsOverlay = true;
    start.countdownNote = RecordingStopHint::howToStop(ways);
    // Told before the recording begins, also where no countdown was chosen.
    start.delay = std::max(start.delay, stopHintCountdownSeconds);
}

std::uint32_t RecordingStartFlow::fallbackRecordingTargetDisplayID() const
{
    const auto state = m_appState.lock();
    return state ? HomeToolbarWindows::fallbackTargetDisplayID(*state) : 0;
}

void RecordingStartFlow::run(const std::shared_ptr<Start>& start)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    state->environment().mainExecutor.post([self = shared_from_this(), start] {
        try {
            if (start->delay < 1)
                return self->countedDown(start, true);
            self->m_services.runCountdown(start->delay, start->targetDisplayID, start->countdownNote,
                [self, start](bool proceed) { self->countedDown(start, proceed); });
        } catch (...) {
            self->recorderAnswered(start, std::current_exception());
        }
    });
}

void RecordingStartFlow::countedDown(const std::shared_ptr<Start>& start, bool proceed)
{
    const auto state = m_appState.lock();
    if (!state || start->settled)
        return;
    if (!proceed) {
        start->settled = true;
        return start->cancelled(*state);
    }
    try {
        beginPreparingOverlay(*state, *start);
        start->startRecorder(*state, [self = shared_from_this(), start, &executor = state->environment().mainExecutor](std::exception_ptr error) {
            executor.post([self, start, error] { self->recorderAnswered(start, error); });
        });
    } catch (...) {
        recorderAnswered(start, std::current_exception());
    }
}

void RecordingStartFlow::recorderAnswered(const std::shared_ptr<Start>& start, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state || std::exchange(start->settled, true))
        return;
    if (!error)
        return start->started(*state);
    start->failed(*state);
    state->errors().handleCaptureError(error);
}

void RecordingStartFlow::beginPreparingOverlay(AppState& state, const Start& start)
{
    auto& toolbar = state.toolbarPresentationState;
    if (!toolbar.recordingOverlayWindowController && state.hooks().makeRecordingOverlayWindowController)
        toolbar.recordingOverlayWindowController = state.hooks().makeRecordingOverlayWindowController();
    auto fallbackWindow = HomeToolbarWindows::registered(state);
    if (!fallbackWindow)
        fallbackWindow = state.mainWindowForHotkey();
    const bool device = start.source == Source::device;
    state.activeRecordingSource.set(device ? AppState::RecordingSource::device : AppState::RecordingSource::screen);
    if (!device && state.screenRecorder())
        state.screenRecorder()->beginPreparingRecording();
    toolbar.recordingOverlayConcealed = start.concealsOverlay;
    toolbar.recordingOverlayRevealed = false;
    const auto placement = state.primeRecordingOverlayPlacement(start.overlayDisplayID.value_or(start.targetDisplayID), fallbackWindow);
    state.setCurrentScreen(AppScreen::recording);
    // The controller is the state's: the home view that started this may be gone once the recording
    // screen shows.
    if (const auto controller = toolbar.recordingOverlayWindowController)
        controller->show(placement, start.reason);
}

}
