#include "app/ui/home/HomeDeviceCaptureOperations.h"

#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/device/DeviceCaptureSessionController.h"
#include "app/model/project/AppPreferences.h"
#include "app/state/AppState.h"
#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/alerts/HandledDiagnostics.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/windows/AppWindow.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/home/HomeToolbarWindows.h"
#include "app/ui/home/RecordingStartCountdownSession.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <filesystem>
#include <stdexcept>

namespace kestrovane {

namespace {

// The state's error handling takes a std::exception; anything else reads as a plain failure.
void handleCaptureError(AppState& state, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        state.handleCaptureError(failure);
    } catch (...) {
        state.handleCaptureError(std::runtime_error("The capture failed."));
    }
}

}

struct HomeDeviceCaptureOperations::RecordingStart {
    std::string deviceUniqueID;
    bool previewSuspended = false;
    bool toolbarWasVisible = false;
    std::uint32_t targetDisplayID = 0;
};

std::shared_ptr<HomeDeviceCaptureOperations> HomeDeviceCaptureOperations::make(const std::shared_ptr<AppState>& state, Services services)
{
    return std::shared_ptr<HomeDeviceCaptureOperations>(new HomeDeviceCaptureOperations(state, std::move(services)));
}

HomeDeviceCaptureOperations::HomeDeviceCaptureOperations(const std::shared_ptr<AppState>& state, Services services)
    : m_appState(state)
    , m_services(std::move(services))
{
    if (!m_services.requestCameraAccess)
        m_services.requestCameraAccess = [] { return CapturePermissionService::requestCameraAccessIfNeeded(); };
    if (!m_services.runRecordingStartCountdown) {
        m_services.runRecordingStartCountdown = [](int seconds, std::uint32_t displayID, std::function<void(bool)> done) {
            RecordingStartCountdownSession::shared().run(seconds, displayID, {}, std::move(done));
        };
    }
    if (!m_services.makeStillSessionController) {
        m_services.makeStillSessionController = [] {
            DeviceCaptureSessionController::prepareDeviceDiscovery();
            return DeviceCaptureSessionController::create();
        };
    }
}

SharedRecoveryProcessLease& HomeDeviceCaptureOperations::lease(AppState& state) const
{
    return m_services.lease ? *m_services.lease : state.environment().lease;
}

bool HomeDeviceCaptureOperations::isDeviceCaptureBusy() const
{
    const auto state = m_appState.lock();
    return state && (state->isDeviceCaptureBusy() || state->isRecordingLifecycleOccupied());
}

DeviceCaptureTileMode HomeDeviceCaptureOperations::tileMode() const
{
    const auto state = m_appState.lock();
    return state && state->captureMode.get() == AppState::CaptureMode::screenshot ? DeviceCaptureTileMode::screenshot : DeviceCaptureTileMode::record;
}

Future<DeviceCaptureStartOutcome> HomeDeviceCaptureOperations::prepareDeviceCapture(std::stop_token stop)
{
    auto promise = std::make_shared<Promise<DeviceCaptureStartOutcome>>();
    auto future = promise->future();
    const auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction() || !m_services.deviceRecorder) {
        promise->setValue(DeviceCaptureStartOutcome::denied());
        return future;
    }
    try {
        lease(*state).requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state->showError(errorDescription(error));
        promise->setValue(DeviceCaptureStartOutcome::denied());
        return future;
    }
    // The device nodes are opened to learn whether the camera may be used: off the main thread.
    state->environment().workers.submit(
        [self = shared_from_this(), promise, stop, &executor = state->environment().mainExecutor, ask = m_services.requestCameraAccess] {
            CameraPermissionResult access = CameraPermissionResult::denied;
            try {
                access = ask();
            } catch (...) {
                access = CameraPermissionResult::denied;
            }
            executor.post([self, promise, stop, access] {
                const auto state = self->m_appState.lock();
                if (!state || !state->canBeginHomeCaptureInteraction())
                    return promise->setValue(DeviceCaptureStartOutcome::denied());
                if (access == CameraPermissionResult::denied) {
                    state->environment().alerts.presentCameraPermission();
                    return promise->setValue(DeviceCaptureStartOutcome::denied());
                }
                if (access == CameraPermissionResult::declined)
                    return promise->setValue(DeviceCaptureStartOutcome::denied());
                self->discover(stop, std::move(*promise));
            });
        });
    return future;
}

void HomeDeviceCaptureOperations::discover(std::stop_token stop, Promise<DeviceCaptureStartOutcome> promise)
{
    const auto state = m_appState.lock();
    if (!state)
        return promise.setValue(DeviceCaptureStartOutcome::denied());
    auto held = std::make_shared<Promise<DeviceCaptureStartOutcome>>(std::move(promise));
    m_services.deviceRecorder->discoverDevicesWithRetry(stop).whenSettled(
        [self = shared_from_this(), held, &executor = state->environment().mainExecutor](std::optional<std::vector<DeviceInfo>> devices, std::exception_ptr) {
            executor.post([self, held, devices = devices.value_or(std::vector<DeviceInfo> {})] {
                const auto state = self->m_appState.lock();
                if (!state || !state->canBeginHomeCaptureInteraction())
                    return held->setValue(DeviceCaptureStartOutcome::denied());
                held->setValue(devices.empty() ? DeviceCaptureStartOutcome::noDevices() : DeviceCaptureStartOutcome::found(devices));
            });
        });
}

void HomeDeviceCaptureOperations::startDeviceCapture(const std::string& deviceUniqueID)
{
    if (tileMode() == DeviceCaptureTileMode::screenshot)
        captureDeviceScreenshot(deviceUniqueID);
    else
        startDeviceRecording(deviceUniqueID);
}

void HomeDeviceCaptureOperations::startDeviceRecording(const std::string& deviceUniqueID)
{
    const auto state = m_appState.lock();
    if (!state || !state->canBeginHomeCaptureInteraction())
        return;
    auto& hooks = state->hooks();
    const bool previewSuspended = hooks.suspendScreenshotPreviewForCapture && hooks.suspendScreenshotPreviewForCapture();
    if (!state->acquireRecordingStartGate(AppState::RecordingStartSource::device, std::nullopt,
            AppState::RecordingStartScreenshotPolicy::yieldToScreenshotInteraction, true)) {
        if (previewSuspended && hooks.restoreSuspendedScreenshotPreview)
            hooks.restoreSuspendedScreenshotPreview();
        return;
    }
    state->isDeviceCaptureInFlight.set(true);
    const int delay = AppPreferences::recordingStartDelaySeconds(*state->environment().preferences);
    auto start = std::make_shared<RecordingStart>(RecordingStart { deviceUniqueID, previewSuspended, false, 0 });
    start->targetDisplayID = HomeToolbarWindows::fallbackTargetDisplayID(*state);
    const auto hotkeyWindow = state->mainWindowForHotkey();
    start->toolbarWasVisible = hotkeyWindow && hotkeyWindow->isVisible() && !hotkeyWindow->isMiniaturized();
    // Noted before the recorder starts, so that a retake finds the device.
    state->activeDeviceUniqueID = deviceUniqueID;
    state->hideToolbar();
    state->environment().mainExecutor.post([self = shared_from_this(), start, delay] {
        auto proceed = [self, start](bool goesOn) { self->continueRecordingStart(start, goesOn); };
        if (delay >= 1)
            self->m_services.runRecordingStartCountdown(delay, start->targetDisplayID, std::move(proceed));
        else
            proceed(true);
    });
}

void HomeDeviceCaptureOperations::continueRecordingStart(const std::shared_ptr<RecordingStart>& start, bool proceed)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    if (!proceed) {
        state->releaseRecordingStartGate(AppState::RecordingStartSource::device);
        state->isDeviceCaptureInFlight.set(false);
        if (start->previewSuspended && state->hooks().restoreSuspendedScreenshotPreview)
            state->hooks().restoreSuspendedScreenshotPreview();
        state->transitionToHome(start->toolbarWasVisible);
        return;
    }
    beginPreparingDeviceRecordingOverlay(start->targetDisplayID, recordingPreparingReason);
    m_services.deviceRecorder->startRecording(start->deviceUniqueID)
        .whenSettled([self = shared_from_this(), start, &executor = state->environment().mainExecutor](std::optional<std::filesystem::path>,
                         std::exception_ptr error) { executor.post([self, start, error] { self->finishRecordingStart(start, error); }); });
}

void HomeDeviceCaptureOperations::finishRecordingStart(const std::shared_ptr<RecordingStart>& start, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    state->releaseRecordingStartGate(AppState::RecordingStartSource::device);
    state->isDeviceCaptureInFlight.set(false);
    auto& hooks = state->hooks();
    if (!error) {
        if (start->previewSuspended && hooks.dismissScreenshotPreview)
            hooks.dismissScreenshotPreview();
        return;
    }
    if (start->previewSuspended && hooks.restoreSuspendedScreenshotPreview)
        hooks.restoreSuspendedScreenshotPreview();
    state->transitionToHome(start->toolbarWasVisible);
    handleCaptureError(*state, error);
}

void HomeDeviceCaptureOperations::beginPreparingDeviceRecordingOverlay(std::uint32_t targetDisplayID, const std::string& reason)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    auto& toolbar = state->toolbarPresentationState;
    if (!toolbar.recordingOverlayWindowController && state->hooks().makeRecordingOverlayWindowController)
        toolbar.recordingOverlayWindowController = state->hooks().makeRecordingOverlayWindowController();
    auto fallbackWindow = HomeToolbarWindows::registered(*state);
    if (!fallbackWindow)
        fallbackWindow = state->mainWindowForHotkey();
    state->activeRecordingSource.set(AppState::RecordingSource::device);
    const auto placement = state->primeRecordingOverlayPlacement(targetDisplayID, fallbackWindow);
    state->setCurrentScreen(AppScreen::recording);
    // The controller is the state's: this start's view may be gone once the recording screen shows.
    if (const auto controller = toolbar.recordingOverlayWindowController)
        controller->show(placement, reason);
}

void HomeDeviceCaptureOperations::captureDeviceScreenshot(const std::string& deviceUniqueID)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    try {
        lease(*state).requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state->showError(errorDescription(error));
        return;
    }
    if (auto* flow = state->captureFlowCoordinator())
        flow->cancelHotkeyAreaScreenshot(false);
    if (!state->canBeginHomeCaptureInteraction() || state->isDeviceCaptureBusy())
        return;
    auto& session = state->screenshotCaptureSession();
    session.cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    const Uuid sessionID = session.beginDelayedScreenshot();
    state->isDeviceCaptureInFlight.set(true);
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    const int delay = AppPreferences::screenshotStartDelaySeconds(*state->environment().preferences);
    const std::uint32_t targetDisplayID = HomeToolbarWindows::fallbackTargetDisplayID(*state);
    std::stop_source task;
    session.retainDelayedScreenshotTask(task, sessionID);
    state->environment().mainExecutor.post([self = shared_from_this(), sessionID, deviceUniqueID, delay, targetDisplayID, stop = task.get_token()] {
        const auto state = self->m_appState.lock();
        if (!state)
            return;
        state->services().runScreenshotStartCountdown(delay, targetDisplayID, [self, sessionID, deviceUniqueID, stop](bool ranOut) {
            const auto state = self->m_appState.lock();
            if (!state)
                return;
            if (!ranOut || stop.stop_requested() || !state->ownsDelayedScreenshotCapture(sessionID))
                return self->endScreenshot(sessionID);
            self->captureStill(sessionID, deviceUniqueID, stop);
        });
    });
}

void HomeDeviceCaptureOperations::captureStill(const Uuid& sessionID, const std::string& deviceUniqueID, std::stop_token stop)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    const auto controller = m_services.makeStillSessionController();
    // The session lives until its still has settled.
    controller->captureStillFrame(deviceUniqueID, stillSettleSeconds, stillTimeoutSeconds, stop)
        .whenSettled([self = shared_from_this(), controller, sessionID, stop, &executor = state->environment().mainExecutor](std::optional<QImage> image,
                         std::exception_ptr error) {
            executor.post([self, controller, sessionID, stop, image = std::move(image), error] { self->finishScreenshot(sessionID, stop, image, error); });
        });
}

void HomeDeviceCaptureOperations::finishScreenshot(const Uuid& sessionID, std::stop_token stop, std::optional<QImage> image, std::exception_ptr error)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    auto owns = [&] { return !stop.stop_requested() && state->ownsDelayedScreenshotCapture(sessionID); };
    auto fail = [&](const std::exception_ptr& failure) {
        if (CancellationError::isCancellation(failure) || !owns())
            return;
        if (state->currentScreen() == AppScreen::home && !state->isRecordingLifecycleOccupied())
            HandledDiagnostics::screenshotFailure("device_capture", failure);
        handleCaptureError(*state, failure);
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    };
    if (error || !image) {
        fail(error ? error : std::make_exception_ptr(std::runtime_error("The device gave no picture.")));
        return endScreenshot(sessionID);
    }
    if (!owns())
        return endScreenshot(sessionID);
    std::optional<ScreenshotCaptureResult> result;
    try {
        lease(*state).requireReadyForNewOperation();
        if (!m_services.deferredHistoryResult)
            throw std::runtime_error("Screenshots are unavailable.");
        result = m_services.deferredHistoryResult(std::make_shared<const QImage>(std::move(*image)));
    } catch (...) {
        fail(std::current_exception());
        return endScreenshot(sessionID);
    }
    if (owns()) {
        state->showCapturedImage(*result, std::nullopt, std::nullopt, false, screenshotWindowCornerRadius, false);
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    } else {
        std::error_code ignored;
        std::filesystem::remove(result->url, ignored);
    }
    endScreenshot(sessionID);
}

void HomeDeviceCaptureOperations::endScreenshot(const Uuid& sessionID)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    state->isDeviceCaptureInFlight.set(false);
    state->screenshotCaptureSession().finishDelayedScreenshot(sessionID);
}

}
