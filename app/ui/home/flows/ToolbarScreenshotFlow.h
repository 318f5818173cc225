#pragma once

#include "app/capture/selection/WindowUnderCursor.h"
#include "app/state/screenshots/ScreenshotLatencyTrace.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "app/storage/history/ScreenshotCaptureResult.h"
#include "platform/error/Error.h"
#include "platform/uuid/Uuid.h"

#include <QImage>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace kestrovane {

class AppState;
class DeviceCaptureSessionController;
class SharedRecoveryProcessLease;

// Neither the screenshot tool nor the window listing produced the picked window.
class WindowScreenshotCaptureRoutingError : public Error {
public:
    // "Window not found".
    static WindowScreenshotCaptureRoutingError windowNotFound();

private:
    using Error::Error;
};

// The stills the home toolbar takes: a whole display, a window picked under the pointer, the screen of
// an attached device. Each supersedes whatever screenshot is pending and owns the one pending
// screenshot of the application through a session identifier; after every wait (the countdown, the
// wait for our windows to leave the screen, the capture, the still) it asks again whether the
// screenshot is still its own (the session, the home screen, no recording), and a capture that lost it
// ends without touching the newer one's state, its History file removed. Display and window stills put
// back exactly what was hidden for them; the image goes to the preview stack. The flow keeps no state
// of its own; each task holds it, and the state only weakly. Main thread only.
class ToolbarScreenshotFlow final : public std::enable_shared_from_this<ToolbarScreenshotFlow> {
public:
    struct Services {
        // The session a device still is taken with, made once device discovery is prepared; the
        // application's when unset.
        std::function<std::shared_ptr<DeviceCaptureSessionController>()> makeStillSessionController;
        // Reserves a History file for a device still and answers the result that writes it there;
        // without it a device screenshot fails.
        std::function<ScreenshotCaptureResult(std::shared_ptr<const QImage>)> deferredHistoryResult;
        // The state's lease when unset.
        SharedRecoveryProcessLease* lease = nullptr;
    };

    static constexpr double screenshotWindowCornerRadius = 10;
    static constexpr double stillSettleSeconds = 0.3;
    static constexpr double stillTimeoutSeconds = 8;

    static std::shared_ptr<ToolbarScreenshotFlow> make(const std::shared_ptr<AppState>&, Services);

    // The toolbar's Screen choice in screenshot mode, which has suspended the preview already: the
    // preview comes back when the capture cannot begin.
    void captureDisplayScreenshot(std::uint32_t displayID, const std::optional<ScreenshotLatencyTrace>&);
    // After the window picker: the snapshot is what it hid, now this capture's to put back; the extra
    // windows are the picker's own, which must be gone before the shot.
    void captureWindowScreenshot(const WindowUnderCursor&, std::optional<StaticScreenshotWindowSnapshot>, bool restoreToolbarOnFailure,
        std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>&);
    // Where the desktop's own dialog chooses the window (no picker ran): nothing was hidden first.
    void captureWindowChosenByDesktop(const std::optional<ScreenshotLatencyTrace>&);
    // Nothing while a device capture is busy; hides nothing of this computer.
    void captureDeviceScreenshot(const std::string& deviceUniqueID);

    // The display of the toolbar window (else the hot-key window), else of the main screen, else of
    // the first.
    std::uint32_t fallbackScreenshotTargetDisplayID() const;

    struct Capture;

private:
    ToolbarScreenshotFlow(const std::shared_ptr<AppState>&, Services);

    SharedRecoveryProcessLease& lease(AppState&) const;
    // Supersedes the pending screenshot and owns the new one; answers its identifier.
    static Uuid beginSession(AppState&);
    using CountedDown = void (ToolbarScreenshotFlow::*)(const std::shared_ptr<Capture>&, bool ranOut);
    using Failed = void (ToolbarScreenshotFlow::*)(const std::shared_ptr<Capture>&, std::exception_ptr);
    // Keeps the task as the session's pending one and, on the next turn, runs the countdown; a
    // countdown that cannot start fails the capture.
    void startTask(AppState&, const std::shared_ptr<Capture>&, CountedDown, Failed);

    void displayCountedDown(const std::shared_ptr<Capture>&, bool ranOut);
    void captureDisplay(const std::shared_ptr<Capture>&);
    void displayFailed(const std::shared_ptr<Capture>&, std::exception_ptr);
    // A window still after the picker (a window) or for the desktop's dialog (none).
    void beginWindowCapture(std::optional<WindowUnderCursor>, std::optional<StaticScreenshotWindowSnapshot>, bool restoreToolbarOnFailure,
        std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>&);
    void windowCountedDown(const std::shared_ptr<Capture>&, bool ranOut);
    void routeWindowCapture(const std::shared_ptr<Capture>&);
    void captureListedWindow(const std::shared_ptr<Capture>&);
    void windowFailed(const std::shared_ptr<Capture>&, std::exception_ptr);
    // The answer of a capture: its result shown, or its failure handled as the kind of capture asks.
    std::function<void(std::optional<ScreenshotCaptureResult>, std::exception_ptr)> capturedOr(const std::shared_ptr<Capture>&, Failed);
    void captured(const std::shared_ptr<Capture>&, ScreenshotCaptureResult);
    void deviceCountedDown(const std::shared_ptr<Capture>&, bool ranOut);
    void deviceStillTaken(const std::shared_ptr<Capture>&, std::optional<QImage>, std::exception_ptr);
    void deviceFailed(const std::shared_ptr<Capture>&, std::exception_ptr);
    void endDeviceCapture(const std::shared_ptr<Capture>&);

    std::weak_ptr<AppState> m_appState;
    Services m_services;
};

}
