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

// The screenshots in flight between a request and the screenshot preview: the hot-key area screenshot,
// the delayed screenshot and the pending preview transition. Each carries an identifier, and an
// operation with an identifier that is no longer the current one changes nothing, so a late completion
// of a superseded screenshot never touches a newer one. A callback kept here is taken out and its field
// cleared before it is called: it runs at most once and may start the next screenshot from inside the
// call. Tasks are stop sources; cancelling one requests its stop. Destroying the session cancels both
// tasks. Confined to the main thread.
class ScreenshotCaptureSession {
public:
    using DelayedScreenshotCancellationHandler = std::function<void(DelayedScreenshotCancellationContext)>;

    // How a screenshot preview transition ends: the suspended preview comes back, or it is dropped
    // because another surface took the screen.
    enum class ScreenshotPreviewTransitionResolution { restore, discard };
    using ScreenshotPreviewTransitionResolutionHandler = std::function<void(ScreenshotPreviewTransitionResolution)>;

    // Cancels a running screenshot countdown, whoever started it; nothing without one.
    explicit ScreenshotCaptureSession(std::function<void()> cancelScreenshotCountdown = {});
    ~ScreenshotCaptureSession();
    ScreenshotCaptureSession(const ScreenshotCaptureSession&) = delete;
    ScreenshotCaptureSession& operator=(const ScreenshotCaptureSession&) = delete;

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

    // The hot-key area screenshot.
    // A fresh identifier for a new run, which supersedes any earlier one; answered for the run to keep.
    Uuid beginHotkeyAreaScreenshot();
    bool isCurrentHotkeyAreaScreenshot(const Uuid& sessionID) const;
    // Keeps the task while the identifier is the current one (an earlier task is released, not
    // cancelled); otherwise stops the task handed in at once.
    void retainHotkeyAreaScreenshotTask(std::stop_source, const Uuid& sessionID);
    // The run's own end: clears the task when the identifier is still the current one and answers
    // whether it was, so that only the current run puts the surfaces back.
    bool finishHotkeyAreaScreenshot(const Uuid& sessionID);
    // Ends the run from outside: a fresh identifier, so the running task notices at its next check, and
    // its task stopped and cleared. When a run was in flight (a task or a window snapshot), also
    // cancels the screenshot countdown. Answers whether one was.
    bool cancelHotkeyAreaScreenshot();

    // The delayed screenshot.
    // A fresh identifier that the new delayed screenshot owns from now on.
    Uuid beginDelayedScreenshot();
    bool ownsDelayedScreenshot(const Uuid& sessionID) const;
    // Clears the identifier, takes the task and the handler, stops the task, cancels the countdown
    // (also with nothing in flight), and then runs the handler that was taken (if any) with the context.
    void cancelDelayedScreenshot(DelayedScreenshotCancellationContext);
    // Keeps the handler only while the identifier is the current one.
    void registerDelayedScreenshotCancellationHandler(DelayedScreenshotCancellationHandler, const Uuid& sessionID);
    // Keeps the task while the identifier is the current one (an earlier task is released, not
    // cancelled); otherwise the screenshot was superseded while its task was made: stops it at once.
    void retainDelayedScreenshotTask(std::stop_source, const Uuid& sessionID);
    // The screenshot's own end: clears task, handler and identifier when the identifier is still the
    // current one; the handler is not called.
    void finishDelayedScreenshot(const Uuid& sessionID);

    // The screenshot preview transition.
    // Resolves a pending transition with restore first, then makes the new one current with its
    // handler; answers its identifier.
    Uuid beginScreenshotPreviewTransition(ScreenshotPreviewTransitionResolutionHandler);
    // Ends the transition with this identifier; a transition that was already ended or replaced is
    // left alone, so a late answer never touches a newer preview.
    void resolveScreenshotPreviewTransition(const Uuid& transitionID, ScreenshotPreviewTransitionResolution);
    // Ends whatever transition is pending the same way; nothing happens without one.
    void resolvePendingScreenshotPreviewTransition(ScreenshotPreviewTransitionResolution);

private:
    std::function<void()> m_cancelScreenshotCountdown;
};

}
