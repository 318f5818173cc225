#pragma once

#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace kestrovane {

// Why a pending delayed screenshot is cancelled: a newer capture took over, or another owner (a
// recording, an editor, the recording screen) took the screen.
enum class DelayedScreenshotCancellationContext { supersededByCapture, ownershipTransition };

// What the screenshot capture flow is in the middle of. Confined to the main thread.
class ScreenshotCaptureSession {
public:
    using DelayedScreenshotCancellationHandler = std::function<void(DelayedScreenshotCancellationContext)>;

    // How a screenshot preview transition ends: the suspended preview comes back, or it is dropped
    // because another surface took the screen.
    enum class ScreenshotPreviewTransitionResolution { restore, discard };
    using ScreenshotPreviewTransitionResolutionHandler = std::function<void(ScreenshotPreviewTransitionResolution)>;

    // Cancels a running screenshot countdown, whoever started it; nothing without one.
    explicit ScreenshotCaptureSession(std::function<void()> cancelScreenshotCountdown = {});

    // The hot-key area screenshot: its task, the windows it hid and the identifier of its run.
    std::optional<std::stop_source> hotkeyAreaScreenshotTask;
    std::optional<StaticScreenshotWindowSnapshot> hotkeyAreaScreenshotWindowSnapshot;
    Uuid hotkeyAreaScreenshotSessionID = Uuid::random();

    // The delayed screenshot that owns the capture, the task that takes it and what undoes its set-up
    // when it is cancelled.
    std::optional<Uuid> delayedScreenshotSessionID;
    std::optional<std::stop_source> delayedScreenshotTask;
    DelayedScreenshotCancellationHandler delayedScreenshotCancellationHandler;

    // Set while a surface that suspended the screenshot preview has not yet said how to end it; the
    // handler carries that ending out.
    std::optional<Uuid> screenshotPreviewTransitionID;
    ScreenshotPreviewTransitionResolutionHandler screenshotPreviewTransitionResolutionHandler;

    // Clears the identifier, stops and drops the task, drops the handler, cancels the countdown, and
    // then runs the handler that was registered (if any) with the context.
    void cancelDelayedScreenshot(DelayedScreenshotCancellationContext);
    // Keeps the handler only while the identifier is the current one.
    void registerDelayedScreenshotCancellationHandler(DelayedScreenshotCancellationHandler, const Uuid& sessionID);
    // Keeps the task while the identifier is the current one; otherwise stops it at once.
    void retainDelayedScreenshotTask(std::stop_source, const Uuid& sessionID);
    // Clears task, handler and identifier when the identifier is still the current one.
    void finishDelayedScreenshot(const Uuid& sessionID);

    // Ends the transition with this identifier; a transition that was already ended or replaced is
    // left alone, so a late answer never touches a newer preview.
    void resolveScreenshotPreviewTransition(const Uuid& transitionID, ScreenshotPreviewTransitionResolution);
    // Ends whatever transition is pending the same way; nothing happens without one.
    void resolvePendingScreenshotPreviewTransition(ScreenshotPreviewTransitionResolution);

private:
    std::function<void()> m_cancelScreenshotCountdown;
};

}
