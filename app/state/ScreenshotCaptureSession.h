#pragma once

#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>

namespace kestrovane {

// What the screenshot capture flow is in the middle of. Confined to the main thread.
class ScreenshotCaptureSession {
public:
    // How a screenshot preview transition ends: the suspended preview comes back, or it is dropped
    // because another surface took the screen.
    enum class ScreenshotPreviewTransitionResolution { restore, discard };
    using ScreenshotPreviewTransitionResolutionHandler = std::function<void(ScreenshotPreviewTransitionResolution)>;

    // Set while a surface that suspended the screenshot preview has not yet said how to end it; the
    // handler carries that ending out.
    std::optional<Uuid> screenshotPreviewTransitionID;
    ScreenshotPreviewTransitionResolutionHandler screenshotPreviewTransitionResolutionHandler;

    // Ends the transition with this identifier; a transition that was already ended or replaced is
    // left alone, so a late answer never touches a newer preview.
    void resolveScreenshotPreviewTransition(const Uuid& transitionID, ScreenshotPreviewTransitionResolution);
    // Ends whatever transition is pending the same way; nothing happens without one.
    void resolvePendingScreenshotPreviewTransition(ScreenshotPreviewTransitionResolution);
};

}
