#include "app/state/screenshots/ScreenshotCaptureSession.h"

#include <utility>

namespace kestrovane {

namespace {

void stop(std::optional<std::stop_source>& task)
{
    if (auto taken = std::exchange(task, std::nullopt))
        taken->request_stop();
}

}

ScreenshotCaptureSession::ScreenshotCaptureSession(std::function<void()> cancelScreenshotCountdown)
    : m_cancelScreenshotCountdown(std::move(cancelScreenshotCountdown))
{
}

ScreenshotCaptureSession::~ScreenshotCaptureSession()
{
    stop(hotkeyAreaScreenshotTask);
    stop(delayedScreenshotTask);
}

Uuid ScreenshotCaptureSession::beginHotkeyAreaScreenshot()
{
    hotkeyAreaScreenshotSessionID = Uuid::random();
    return hotkeyAreaScreenshotSessionID;
}

bool ScreenshotCaptureSession::isCurrentHotkeyAreaScreenshot(const Uuid& sessionID) const
{
    return hotkeyAreaScreenshotSessionID == sessionID;
}

void ScreenshotCaptureSession::retainHotkeyAreaScreenshotTask(std::stop_source task, const Uuid& sessionID)
{
    if (isCurrentHotkeyAreaScreenshot(sessionID))
        hotkeyAreaScreenshotTask = std::move(task);
    else
        task.request_stop();
}

bool ScreenshotCaptureSession::finishHotkeyAreaScreenshot(const Uuid& sessionID)
{
    if (!isCurrentHotkeyAreaScreenshot(sessionID))
        return false;
    hotkeyAreaScreenshotTask.reset();
    return true;
}

bool ScreenshotCaptureSession::cancelHotkeyAreaScreenshot()
{
    const bool active = hotkeyAreaScreenshotTask || hotkeyAreaScreenshotWindowSnapshot;
    hotkeyAreaScreenshotSessionID = Uuid::random();
    stop(hotkeyAreaScreenshotTask);
    if (active && m_cancelScreenshotCountdown)
        m_cancelScreenshotCountdown();
    return active;
}

Uuid ScreenshotCaptureSession::beginDelayedScreenshot()
{
    const Uuid sessionID = Uuid::random();
    delayedScreenshotSessionID = sessionID;
    return sessionID;
}

bool ScreenshotCaptureSession::ownsDelayedScreenshot(const Uuid& sessionID) const
{
    return delayedScreenshotSessionID == sessionID;
}

void ScreenshotCaptureSession::cancelDelayedScreenshot(DelayedScreenshotCancellationContext context)
{
    delayedScreenshotSessionID.reset();
    auto task = std::exchange(delayedScreenshotTask, std::nullopt);
    auto handler = std::exchange(delayedScreenshotCancellationHandler, {});
    if (task)
        task->request_stop();
    if (m_cancelScreenshotCountdown)
        m_cancelScreenshotCountdown();
    if (handler)
        handler(context);
}

void ScreenshotCaptureSession::registerDelayedScreenshotCancellationHandler(DelayedScreenshotCancellationHandler handler,
    const Uuid& sessionID)
{
    if (ownsDelayedScreenshot(sessionID))
        delayedScreenshotCancellationHandler = std::move(handler);
}

void ScreenshotCaptureSession::retainDelayedScreenshotTask(std::stop_source task, const Uuid& sessionID)
{
    if (ownsDelayedScreenshot(sessionID))
        delayedScreenshotTask = std::move(task);
    else
        task.request_stop();
}

void ScreenshotCaptureSession::finishDelayedScreenshot(const Uuid& sessionID)
{
    if (!ownsDelayedScreenshot(sessionID))
        return;
    delayedScreenshotSessionID.reset();
    delayedScreenshotTask.reset();
    delayedScreenshotCancellationHandler = {};
}

Uuid ScreenshotCaptureSession::beginScreenshotPreviewTransition(ScreenshotPreviewTransitionResolutionHandler handler)
{
    // Only one transition can own the suspended preview: the one it replaces gives it back first.
    resolvePendingScreenshotPreviewTransition(ScreenshotPreviewTransitionResolution::restore);
    const Uuid transitionID = Uuid::random();
    screenshotPreviewTransitionID = transitionID;
    screenshotPreviewTransitionResolutionHandler = std::move(handler);
    return transitionID;
}

void ScreenshotCaptureSession::resolveScreenshotPreviewTransition(const Uuid& transitionID,
    ScreenshotPreviewTransitionResolution resolution)
{
    if (screenshotPreviewTransitionID != transitionID)
        return;
    resolvePendingScreenshotPreviewTransition(resolution);
}

void ScreenshotCaptureSession::resolvePendingScreenshotPreviewTransition(ScreenshotPreviewTransitionResolution resolution)
{
    // Cleared before the handler runs: the handler may begin the next transition.
    screenshotPreviewTransitionID.reset();
    if (auto handler = std::exchange(screenshotPreviewTransitionResolutionHandler, {}))
        handler(resolution);
}

}
