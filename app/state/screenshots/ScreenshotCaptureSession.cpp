#include "app/state/screenshots/ScreenshotCaptureSession.h"

#include <utility>

namespace kestrovane {

ScreenshotCaptureSession::ScreenshotCaptureSession(std::function<void()> cancelScreenshotCountdown)
    : m_cancelScreenshotCountdown(std::move(cancelScreenshotCountdown))
{
}

void ScreenshotCaptureSession::cancelDelayedScreenshot(DelayedScreenshotCancellationContext context)
{
    delayedScreenshotSessionID.reset();
    if (auto task = std::exchange(delayedScreenshotTask, std::nullopt))
        task->request_stop();
    auto handler = std::exchange(delayedScreenshotCancellationHandler, {});
    if (m_cancelScreenshotCountdown)
        m_cancelScreenshotCountdown();
    if (handler)
        handler(context);
}

void ScreenshotCaptureSession::registerDelayedScreenshotCancellationHandler(DelayedScreenshotCancellationHandler handler,
    const Uuid& sessionID)
{
    if (delayedScreenshotSessionID == sessionID)
        delayedScreenshotCancellationHandler = std::move(handler);
}

void ScreenshotCaptureSession::retainDelayedScreenshotTask(std::stop_source task, const Uuid& sessionID)
{
    if (delayedScreenshotSessionID == sessionID)
        delayedScreenshotTask = std::move(task);
    else
        task.request_stop();
}

void ScreenshotCaptureSession::finishDelayedScreenshot(const Uuid& sessionID)
{
    if (delayedScreenshotSessionID != sessionID)
        return;
    delayedScreenshotSessionID.reset();
    delayedScreenshotTask.reset();
    delayedScreenshotCancellationHandler = {};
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
