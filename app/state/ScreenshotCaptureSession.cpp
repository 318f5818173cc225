#include "app/state/ScreenshotCaptureSession.h"

#include <utility>

namespace kestrovane {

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
