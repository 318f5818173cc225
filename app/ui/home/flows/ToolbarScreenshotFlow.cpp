#include "app/ui/home/flows/ToolbarScreenshotFlow.h"

#include "app/capture/device/session/DeviceCaptureSessionController.h"
#include "app/model/project/AppPreferences.h"
#include "app/state/AppState.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/screenshots/ScreenshotCapturing.h"
#include "app/state/screenshots/ScreenshotHistory.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/WindowSystem.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotError.h"
#include "app/ui/home/flows/HomeCaptureSurfaces.h"
#include "app/ui/home/flows/HomeToolbarWindows.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrovane {

using Trigger = AppState::ScreenshotTrigger;

WindowScreenshotCaptureRoutingError WindowScreenshotCaptureRoutingError::windowNotFound()
{
    return { "WindowScreenshotCaptureRoutingError.windowNotFound", Localizer::shared().localizedString("Window not found") };
}

// One capture from its entry to its end: the session it owns and what its steps need.
struct ToolbarScreenshotFlow::Capture {
    Capture() = default;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // A capture that no step holds any more before it ended (a countdown or still that dropped its
    // answer) ends now.
    ~Capture()
    {
        if (whenDropped)
            whenDropped();
    }

    std::function<void()> whenDropped;
    Uuid sessionID;
    std::stop_token stop;
    int delay = 0;
    std::uint32_t targetDisplayID = 0;
    std::optional<ScreenshotLatencyTrace> trace;
    // What was hidden for a display or window still.
    std::optional<StaticScreenshotWindowSnapshot> snapshot;
    // A window still: the window (none for the one the desktop's dialog chooses), the picker's own
    // windows and the screen under the pointer.
    bool isWindow = false;
    std::optional<WindowUnderCursor> window;
    bool restoreToolbarOnFailure = true;
    std::set<std::uint64_t> additionalHiddenWindowNumbers;
    std::optional<DisplayScreen> pointerScreen;
    // A device still.
    std::string deviceUniqueID;
};

namespace {

const Log& screenshotLog()
{
    static const Log log("ToolbarScreenshotFlow");
    return log;
}

using Capture = ToolbarScreenshotFlow::Capture;

// The capture still owns the pending screenshot, the home screen shows and no recording is under way.
bool isStillOwner(AppState& state, const Capture& capture)
{
    return !capture.stop.stop_requested() && state.screenshotFlow().ownsDelayedScreenshotCapture(capture.sessionID)
        && state.currentScreen() == AppScreen::home && !state.recordingGates().isRecordingLifecycleOccupied();
}

bool isPending(AppState& state, const Capture& capture) { return state.screenshotFlow().ownsDelayedScreenshotCapture(capture.sessionID); }

void giveUp(AppState& state, const Capture& capture) { state.screenshotFlow().cancelDelayedScreenshotCaptureIfOwned(capture.sessionID); }

void finish(AppState& state, Capture& capture)
{
    capture.whenDropped = nullptr;
    state.screenshotCaptureSession().finishDelayedScreenshot(capture.sessionID);
}

// A capture that lost the pending screenshot gives it up (when it still is the pending one) and ends.
bool endedUnlessStillOwner(AppState& state, Capture& capture)
{
    if (isStillOwner(state, capture))
        return false;
    giveUp(state, capture);
    finish(state, capture);
    return true;
}

template<typename Failure>
bool holds(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Failure&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The History file of a capture: removed when the holder goes, unless it was handed to the preview
// stack. A removal that fails leaves the file, as nothing better can be done with it.
class HistoryFileHold {
public:
    HistoryFileHold(AppState& state, std::filesystem::path url)
        : m_state(state)
        , m_url(std::move(url))
    {
    }
    ~HistoryFileHold() { remove(); }
    HistoryFileHold(const HistoryFileHold&) = delete;
    HistoryFileHold& operator=(const HistoryFileHold&) = delete;

    void handOver() { m_url.clear(); }
    void remove()
    {
        const auto url = std::exchange(m_url, {});
        if (url.empty())
            return;
        const auto& history = m_state.environment().screenshotHistory;
        try {
            if (!history)
                throw std::runtime_error("no screenshot history");
            history->removeOwnedHistoryItem(url, m_state.environment().lease);
        } catch (const std::exception& error) {
            screenshotLog().error("A screenshot nobody will see could not be removed: %{public}s", { publicField("error", errorDescription(error)) });
        }
    }

private:
    AppState& m_state;
    std::filesystem::path m_url;
};

// The window's entry as the screenshot tool takes it: its number and its top-left frame.
nlohmann::json windowEntry(const WindowUnderCursor& window)
{
    const Rect& frame = window.cgFrame;
    return { { "number", window.windowID }, { "bounds", { { "X", frame.x }, { "Y", frame.y }, { "Width", frame.width }, { "Height", frame.height } } } };
}

bool isListedWindow(const nlohmann::json& entry, std::uint32_t windowID)
{
    const auto number = entry.find("number");
    return number != entry.end() && number->is_number_unsigned() && number->get<std::uint64_t>() == windowID;
}

// The first screen whose frame holds the pointer, else the main screen.
std::optional<DisplayScreen> pointerScreen(const AppState& state)
{
    const auto& windows = state.environment().windowSystem;
    if (!windows)
        return std::nullopt;
    if (const auto pointer = windows->mouseLocation()) {
        for (const auto& screen : windows->screens()) {
            const Rect frame = screen.frame.standardized();
            if (pointer->x >= frame.minX() && pointer->x < frame.maxX() && pointer->y >= frame.minY() && pointer->y < frame.maxY())
                return screen;
        }
    }
    return windows->mainScreen();
}

std::exception_ptr unavailable() { return std::make_exception_ptr(std::runtime_error("Screenshots are unavailable.")); }

}

std::shared_ptr<ToolbarScreenshotFlow> ToolbarScreenshotFlow::make(const std::shared_ptr<AppState>& state, Services services)
{
    return std::shared_ptr<ToolbarScreenshotFlow>(new ToolbarScreenshotFlow(state, std::move(services)));
}

ToolbarScreenshotFlow::ToolbarScreenshotFlow(const std::shared_ptr<AppState>& state, Services services)
    : m_appState(state)
    , m_services(std::move(services))
{
    if (!m_services.makeStillSessionController) {
        m_services.makeStillSessionController = [] {
            DeviceCaptureSessionController::prepareDeviceDiscovery();
            return DeviceCaptureSessionController::create();
        };
    }
}

SharedRecoveryProcessLease& ToolbarScreenshotFlow::lease(AppState& state) const
{
    return m_services.lease ? *m_services.lease : state.environment().lease;
}

std::uint32_t ToolbarScreenshotFlow::fallbackScreenshotTargetDisplayID() const
{
    const auto state = m_appState.lock();
    return state ? HomeToolbarWindows::fallbackTargetDisplayID(*state) : 0;
}

Uuid ToolbarScreenshotFlow::beginSession(AppState& state)
{
    auto& session = state.screenshotCaptureSession();
    session.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    return session.beginDelayedScreenshot();
}

void ToolbarScreenshotFlow::startTask(AppState& state, const std::shared_ptr<Capture>& capture, CountedDown countedDown, Failed failed)
{
    std::stop_source task;
    capture->stop = task.get_token();
    state.screenshotCaptureSession().retainDelayedScreenshotTask(task, capture->sessionID);
    state.environment().mainExecutor.post([self = shared_from_this(), capture, countedDown, failed] {
        const auto state = self->m_appState.lock();
        if (!state)
            return;
        try {
            state->services().runScreenshotStartCountdown(capture->delay, capture->targetDisplayID,
                [self, capture, countedDown](bool ranOut) { ((*self).*countedDown)(capture, ranOut); });
        } catch (...) {
            ((*self).*failed)(capture, std::current_exception());
        }
    });
}

// Display.

void ToolbarScreenshotFlow::captureDisplayScreenshot(std::uint32_t displayID, const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    try {
        lease(*state).requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state->errors().showError(errorDescription(error));
        return HomeCaptureSurfaces::restorePreview(*state);
    }
    if (!state->canBeginHomeCaptureInteraction())
        return HomeCaptureSurfaces::restorePreview(*state);
    auto capture = std::make_shared<Capture>();
    capture->sessionID = beginSession(*state);
    if (const auto& begin = state->hooks().beginScreenshotSelection)
        begin(Trigger::toolbar, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind::display, AppWindow::isShown(state->mainWindowForHotkey()));
    capture->snapshot = state->screenshotFlow().prepareForStaticScreenshotCapture({});
    state->screenshotFlow().registerDelayedScreenshotWindowSnapshot(*capture->snapshot, capture->sessionID, true);
    capture->delay = AppPreferences::screenshotStartDelaySeconds(*state->environment().preferences);
    capture->targetDisplayID = displayID;
    capture->trace = latencyTrace;
    startTask(*state, capture, &ToolbarScreenshotFlow::displayCountedDown, &ToolbarScreenshotFlow::displayFailed);
}

void ToolbarScreenshotFlow::displayCountedDown(const std::shared_ptr<Capture>& capture, bool ranOut)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!ranOut) {
        if (isPending(*state, *capture) && state->currentScreen() == AppScreen::home && !state->recordingGates().isRecordingLifecycleOccupied())
            HomeCaptureSurfaces::restore(*state, *capture->snapshot, true);
        else
            giveUp(*state, *capture);
        if (isPending(*state, *capture))
            state->screenshotSelectionTrigger = Trigger::toolbar;
        return finish(*state, *capture);
    }
    if (endedUnlessStillOwner(*state, *capture))
        return;
    if (!capture->trace)
        capture->trace = ScreenshotLatencyTrace::begin(ScreenshotLatencyKind::display, state->environment().clock);
    state->screenshotFlow().waitForStaticScreenshotReadiness(*capture->snapshot, {}, ScreenshotFlow::staticScreenshotReadinessMaxWait,
        ScreenshotFlow::staticScreenshotReadinessPollInterval, [self = shared_from_this(), capture](double) { self->captureDisplay(capture); });
}

void ToolbarScreenshotFlow::captureDisplay(const std::shared_ptr<Capture>& capture)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const auto& windows = state->environment().windowSystem;
    const auto screen = windows ? windows->screen(capture->targetDisplayID) : std::nullopt;
    if (!screen)
        return displayFailed(capture, std::make_exception_ptr(ScreenshotError::captureFailed()));
    if (!state->environment().screenshots)
        return displayFailed(capture, unavailable());
    try {
        state->environment().screenshots->captureDisplayPreview(*screen, capturedOr(capture, &ToolbarScreenshotFlow::displayFailed));
    } catch (...) {
        displayFailed(capture, std::current_exception());
    }
}

void ToolbarScreenshotFlow::displayFailed(const std::shared_ptr<Capture>& capture, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (isPending(*state, *capture) && state->currentScreen() == AppScreen::home && !state->recordingGates().isRecordingLifecycleOccupied()) {
        HomeCaptureSurfaces::restore(*state, *capture->snapshot, true);
        HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::displayCapture, error);
        state->errors().handleCaptureError(error);
        if (isPending(*state, *capture))
            state->screenshotSelectionTrigger = Trigger::toolbar;
    } else {
        giveUp(*state, *capture);
    }
    finish(*state, *capture);
}

// Window.

void ToolbarScreenshotFlow::captureWindowScreenshot(const WindowUnderCursor& window, std::optional<StaticScreenshotWindowSnapshot> snapshot,
    bool restoreToolbarOnFailure, std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    beginWindowCapture(window, std::move(snapshot), restoreToolbarOnFailure, std::move(additionalHiddenWindowNumbers), latencyTrace);
}

void ToolbarScreenshotFlow::captureWindowChosenByDesktop(const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    beginWindowCapture(std::nullopt, std::nullopt, true, {}, latencyTrace);
}

void ToolbarScreenshotFlow::beginWindowCapture(std::optional<WindowUnderCursor> window, std::optional<StaticScreenshotWindowSnapshot> snapshot,
    bool restoreToolbarOnFailure, std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const auto earlyRestore = [&] {
        const bool keepHidden = !restoreToolbarOnFailure || state->recordingGates().isRecordingLifecycleOccupied();
        if (snapshot)
            HomeCaptureSurfaces::restore(*state, *snapshot, !keepHidden);
        else
            HomeCaptureSurfaces::finishSelection(*state, keepHidden);
    };
    try {
        lease(*state).requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state->errors().showError(errorDescription(error));
        return earlyRestore();
    }
    if (!state->canBeginHomeCaptureInteraction())
        return earlyRestore();
    auto capture = std::make_shared<Capture>();
    capture->sessionID = beginSession(*state);
    capture->pointerScreen = pointerScreen(*state);
    capture->delay = AppPreferences::screenshotStartDelaySeconds(*state->environment().preferences);
    const auto pointerDisplay = capture->pointerScreen ? capture->pointerScreen->displayID : std::nullopt;
    capture->targetDisplayID = pointerDisplay.value_or(fallbackScreenshotTargetDisplayID());
    if (snapshot)
        state->screenshotFlow().registerDelayedScreenshotWindowSnapshot(*snapshot, capture->sessionID, restoreToolbarOnFailure);
    capture->snapshot = std::move(snapshot);
    capture->isWindow = true;
    capture->window = std::move(window);
    capture->restoreToolbarOnFailure = restoreToolbarOnFailure;
    capture->additionalHiddenWindowNumbers = std::move(additionalHiddenWindowNumbers);
    capture->trace = latencyTrace;
    startTask(*state, capture, &ToolbarScreenshotFlow::windowCountedDown, &ToolbarScreenshotFlow::windowFailed);
}

void ToolbarScreenshotFlow::windowCountedDown(const std::shared_ptr<Capture>& capture, bool ranOut)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!ranOut) {
        if (!isPending(*state, *capture) || state->currentScreen() != AppScreen::home || state->recordingGates().isRecordingLifecycleOccupied())
            giveUp(*state, *capture);
        else if (capture->snapshot)
            HomeCaptureSurfaces::restore(*state, *capture->snapshot, capture->restoreToolbarOnFailure);
        if (isPending(*state, *capture))
            state->screenshotSelectionTrigger = Trigger::toolbar;
        return finish(*state, *capture);
    }
    if (endedUnlessStillOwner(*state, *capture))
        return;
    if (!capture->trace)
        capture->trace = ScreenshotLatencyTrace::begin(ScreenshotLatencyKind::window, state->environment().clock);
    if (!capture->snapshot)
        return routeWindowCapture(capture);
    state->screenshotFlow().waitForStaticScreenshotReadiness(*capture->snapshot, capture->additionalHiddenWindowNumbers,
        ScreenshotFlow::staticScreenshotReadinessMaxWait, ScreenshotFlow::staticScreenshotReadinessPollInterval,
        [self = shared_from_this(), capture](double) { self->routeWindowCapture(capture); });
}

// The desktop's dialog where no picker chose the window. Else the screenshot tool by window number first; the window listing only when the tool fails for
// another reason than the lease.
void ToolbarScreenshotFlow::routeWindowCapture(const std::shared_ptr<Capture>& capture)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const auto& screenshots = state->environment().screenshots;
    if (!screenshots)
        return windowFailed(capture, unavailable());
    if (!capture->window)
        return screenshots->captureWindowChosenByDesktop(capturedOr(capture, &ToolbarScreenshotFlow::windowFailed));
    try {
        screenshots->captureWindowWithSystemScreenshot(windowEntry(*capture->window),
            [self = shared_from_this(), capture](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
                if (!error && result) {
                    // The tool has written the file already.
                    result->persistence.reset();
                    result->capturedWindowArea.reset();
                    return self->captured(capture, std::move(*result));
                }
                if (error && holds<SharedRecoveryProcessLease::LeaseError>(error))
                    return self->windowFailed(capture, error);
                self->captureListedWindow(capture);
            });
    } catch (...) {
        windowFailed(capture, std::current_exception());
    }
}

void ToolbarScreenshotFlow::captureListedWindow(const std::shared_ptr<Capture>& capture)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const auto& recorder = state->screenRecorder();
    if (!recorder)
        return windowFailed(capture, std::make_exception_ptr(WindowScreenshotCaptureRoutingError::windowNotFound()));
    try {
        recorder->fetchShareableContent(false, false,
            [self = shared_from_this(), capture](std::optional<X11ShareableContent> content, std::exception_ptr error) {
                if (error || !content)
                    return self->windowFailed(capture, error ? error : std::make_exception_ptr(ScreenshotError::captureFailed()));
                const auto state = self->m_appState.lock();
                if (!state)
                    return;
                const auto& windows = content->windows;
                const auto found = std::find_if(windows.begin(), windows.end(),
                    [id = capture->window->windowID](const nlohmann::json& entry) { return isListedWindow(entry, id); });
                if (found == windows.end())
                    return self->windowFailed(capture, std::make_exception_ptr(WindowScreenshotCaptureRoutingError::windowNotFound()));
                state->environment().screenshots->captureWindowPreview(*found, std::nullopt, self->capturedOr(capture, &ToolbarScreenshotFlow::windowFailed));
            });
    } catch (...) {
        windowFailed(capture, std::current_exception());
    }
}

void ToolbarScreenshotFlow::windowFailed(const std::shared_ptr<Capture>& capture, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (endedUnlessStillOwner(*state, *capture))
        return;
    if (capture->snapshot)
        HomeCaptureSurfaces::restore(*state, *capture->snapshot, capture->restoreToolbarOnFailure);
    state->screenshotSelectionTrigger = Trigger::toolbar;
    HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::windowCapture, error);
    if (holds<WindowScreenshotCaptureRoutingError>(error))
        state->errors().showError(WindowScreenshotCaptureRoutingError::windowNotFound().message());
    else
        state->errors().handleCaptureError(error);
    finish(*state, *capture);
}

std::function<void(std::optional<ScreenshotCaptureResult>, std::exception_ptr)> ToolbarScreenshotFlow::capturedOr(const std::shared_ptr<Capture>& capture,
    Failed failed)
{
    return [self = shared_from_this(), capture, failed](std::optional<ScreenshotCaptureResult> result, std::exception_ptr error) {
        if (error || !result)
            return ((*self).*failed)(capture, error ? error : std::make_exception_ptr(ScreenshotError::captureFailed()));
        self->captured(capture, std::move(*result));
    };
}

// The still of a display or a window reaches the preview stack while the capture still owns the
// screenshot; otherwise its file goes.
void ToolbarScreenshotFlow::captured(const std::shared_ptr<Capture>& capture, ScreenshotCaptureResult result)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    HistoryFileHold file(*state, result.url);
    if (!isStillOwner(*state, *capture)) {
        file.remove();
        endedUnlessStillOwner(*state, *capture);
        return;
    }
    const bool isWindow = capture->isWindow;
    try {
        if (isWindow) {
            const auto& measured = state->services().measuredWindowCornerRadius;
            state->screenshotFlow().showCapturedImage(
                result, capture->pointerScreen, capture->trace, true, measured ? measured() : screenshotWindowCornerRadius, true);
        } else {
            state->screenshotFlow().showCapturedImage(result, std::nullopt, capture->trace, false, screenshotWindowCornerRadius, false);
        }
    } catch (...) {
        file.remove();
        return isWindow ? windowFailed(capture, std::current_exception()) : displayFailed(capture, std::current_exception());
    }
    file.handOver();
    if (capture->snapshot)
        HomeCaptureSurfaces::restore(*state, *capture->snapshot, false);
    state->screenshotSelectionTrigger = Trigger::toolbar;
    finish(*state, *capture);
}

// Device.

void ToolbarScreenshotFlow::captureDeviceScreenshot(const std::string& deviceUniqueID)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    try {
        lease(*state).requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state->errors().showError(errorDescription(error));
        return;
    }
    if (auto* flow = state->captureFlowCoordinator())
        flow->cancelHotkeyAreaScreenshot(false);
    if (!state->canBeginHomeCaptureInteraction() || state->recordingGates().isDeviceCaptureBusy())
        return;
    auto capture = std::make_shared<Capture>();
    capture->sessionID = beginSession(*state);
    state->isDeviceCaptureInFlight.set(true);
    state->screenshotSelectionTrigger = Trigger::toolbar;
    capture->delay = AppPreferences::screenshotStartDelaySeconds(*state->environment().preferences);
    capture->targetDisplayID = fallbackScreenshotTargetDisplayID();
    capture->deviceUniqueID = deviceUniqueID;
    capture->whenDropped = [weakState = std::weak_ptr(state), sessionID = capture->sessionID] {
        if (const auto state = weakState.lock()) {
            state->isDeviceCaptureInFlight.set(false);
            state->screenshotCaptureSession().finishDelayedScreenshot(sessionID);
        }
    };
    startTask(*state, capture, &ToolbarScreenshotFlow::deviceCountedDown, &ToolbarScreenshotFlow::deviceFailed);
}

void ToolbarScreenshotFlow::deviceCountedDown(const std::shared_ptr<Capture>& capture, bool ranOut)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!ranOut || !isStillOwner(*state, *capture))
        return endDeviceCapture(capture);
    // Attached screens of phones and tablets need no permission here: V4L2 devices are always listed.
    screenshotLog().info("Screen-capture devices allowed: wired, wireless (nothing to change on this system)");
    try {
        const auto controller = m_services.makeStillSessionController();
        // The session lives until its still has settled.
        controller->captureStillFrame(capture->deviceUniqueID, stillSettleSeconds, stillTimeoutSeconds, capture->stop)
            .whenSettled([self = shared_from_this(), controller, capture, &executor = state->environment().mainExecutor](std::optional<QImage> image,
                             std::exception_ptr error) {
                executor.post([self, controller, capture, image = std::move(image), error]() mutable {
                    self->deviceStillTaken(capture, std::move(image), error);
                });
            });
    } catch (...) {
        deviceFailed(capture, std::current_exception());
    }
}

void ToolbarScreenshotFlow::deviceStillTaken(const std::shared_ptr<Capture>& capture, std::optional<QImage> image, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (error || !image)
        return deviceFailed(capture, error ? error : std::make_exception_ptr(ScreenshotError::captureFailed()));
    if (!isStillOwner(*state, *capture))
        return endDeviceCapture(capture);
    std::optional<ScreenshotCaptureResult> result;
    try {
        lease(*state).requireReadyForNewOperation();
        if (!m_services.deferredHistoryResult)
            std::rethrow_exception(unavailable());
        result = m_services.deferredHistoryResult(std::make_shared<const QImage>(std::move(*image)));
    } catch (...) {
        return deviceFailed(capture, std::current_exception());
    }
    HistoryFileHold file(*state, result->url);
    if (!isStillOwner(*state, *capture)) {
        file.remove();
        return endDeviceCapture(capture);
    }
    try {
        state->screenshotFlow().showCapturedImage(*result, std::nullopt, std::nullopt, false, screenshotWindowCornerRadius, false);
    } catch (...) {
        file.remove();
        return deviceFailed(capture, std::current_exception());
    }
    file.handOver();
    state->screenshotSelectionTrigger = Trigger::toolbar;
    endDeviceCapture(capture);
}

void ToolbarScreenshotFlow::deviceFailed(const std::shared_ptr<Capture>& capture, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!CancellationError::isCancellation(error) && isStillOwner(*state, *capture)) {
        HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::deviceCapture, error);
        state->errors().handleCaptureError(error);
        state->screenshotSelectionTrigger = Trigger::toolbar;
    }
    endDeviceCapture(capture);
}

void ToolbarScreenshotFlow::endDeviceCapture(const std::shared_ptr<Capture>& capture)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    state->isDeviceCaptureInFlight.set(false);
    finish(*state, *capture);
}

}
