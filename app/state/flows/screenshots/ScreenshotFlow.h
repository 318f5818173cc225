#pragma once

#include "app/state/screenshots/ScreenshotLatencyTrace.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "app/state/windows/DisplayScreen.h"
#include "app/storage/history/ScreenshotCaptureResult.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QImage;

namespace kestrovane {

class AppState;
class AppWindow;
struct Project;

// Still screenshots on their way from the screen to the preview stack: the application's windows leave
// the screen and come back, a delayed screenshot counts down and captures, a capture is shown while its
// file is written, and the preview hands the screen to another surface. Owned by the state, on the main
// thread; the capture session it works on stays the state's, as recordings and editors read it too.
class ScreenshotFlow {
public:
    explicit ScreenshotFlow(AppState&);
    ScreenshotFlow(const ScreenshotFlow&) = delete;
    ScreenshotFlow& operator=(const ScreenshotFlow&) = delete;

    // Static screenshots. Before a still is taken the application's own surfaces leave the screen: a
    // suppression keeps them out of the picture meanwhile, and the wait lets the display server catch up.

    // Hides the toolbar, its popovers and attached windows and the preview panel, except the windows
    // given, and answers what it did so that it can be undone. Always posts didHideHomeToolbar.
    StaticScreenshotWindowSnapshot prepareForStaticScreenshotCapture(const std::vector<std::shared_ptr<AppWindow>>& excluding);
    // Tests the snapshot's windows (and the extra ones) until they are gone from the display server or
    // the maximum wait has passed, sleeping on the executor between tests, never past the limit; `done`
    // gets the seconds waited.
    void waitForStaticScreenshotReadiness(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& additionalHiddenWindowNumbers,
        double maxWait, double pollInterval, std::function<void(double waited)> done);
    // What every caller waits: at most 60 ms, testing every 10 ms.
    static constexpr double staticScreenshotReadinessMaxWait = 0.06;
    static constexpr double staticScreenshotReadinessPollInterval = 0.01;
    // The windows of a snapshot come back after a capture: the preview when it was suspended, the
    // capture suppression ended, the selection finished.
    void endStaticScreenshotCapture(const StaticScreenshotWindowSnapshot&, bool keepToolbarHidden);
    // Brings back a toolbar window hidden for a capture.
    void restoreToolbarWindow(const std::shared_ptr<AppWindow>&);
    // Puts the windows back after a hot-key area screenshot.
    void restoreAfterHotkeyAreaScreenshot(bool keepToolbarHidden);

    // Delayed screenshots.
    // Whether the delayed screenshot with this identifier still owns the capture.
    bool ownsDelayedScreenshotCapture(const Uuid& sessionID) const;
    void cancelDelayedScreenshotCaptureIfOwned(const Uuid& sessionID);
    // Registers what undoes the window snapshot of the delayed screenshot if it is cancelled.
    void registerDelayedScreenshotWindowSnapshot(StaticScreenshotWindowSnapshot, const Uuid& sessionID,
        bool restoreToolbarWhenSuperseded);
    // A countdown, then a screenshot of the rectangle (global screen coordinates), with the
    // application's windows out of the way; a newer capture or another owner can cancel it at any point.
    void startDelayedAreaScreenshotCapture(Rect, std::optional<std::uint32_t> targetDisplayID,
        std::set<std::uint64_t> additionalHiddenWindowNumbers, bool restoreToolbarOnFailure, ScreenshotLatencyTrace,
        std::function<void(std::exception_ptr)> presentsCaptureError);

    // Hands the screen from capture to another surface: ends a pending hot-key area capture and a
    // delayed screenshot, settles a pending area selection when asked, ends an earlier transition with
    // restore, hides the screenshot preview and records a new transition, whose identifier it answers.
    // The caller resolves it: discard drops the preview, restore brings it back.
    Uuid beginScreenshotPreviewTransition(bool settlesPendingAreaSelection);

    // Shows a capture in the preview stack while its file is written; once the file (or, when writing
    // failed, a rescue file) exists, the preview's pictures are read back from it and the one in memory
    // goes.
    void showCapturedImage(const ScreenshotCaptureResult&, const std::optional<DisplayScreen>& targetScreen,
        const std::optional<ScreenshotLatencyTrace>&, bool isWindowCapture, double windowCornerRadius, bool windowCapturePreservesAlpha);
    static constexpr int previewThumbnailMaxSide = 1280;

private:
    // Runs the work in a main-thread task while the state exists.
    void onMain(std::function<void(ScreenshotFlow&)> work);

    // One readiness test of a static screenshot.
    bool isStaticScreenshotReady(const StaticScreenshotWindowSnapshot&, const std::set<std::uint64_t>& hiddenWindowNumbers) const;
    void pollStaticScreenshotReadiness(StaticScreenshotWindowSnapshot, std::set<std::uint64_t> watched, double startedAt, double maxWait,
        double pollInterval, std::function<void(double)> done);

    void finishDelayedAreaCapture(const Uuid& sessionID, const StaticScreenshotWindowSnapshot&, bool restoreToolbarOnFailure,
        std::optional<ScreenshotCaptureResult>, std::exception_ptr, std::optional<std::uint32_t> targetDisplayID,
        const ScreenshotLatencyTrace&, const std::function<void(std::exception_ptr)>& presentsCaptureError);

    void presentScreenshot(std::shared_ptr<const QImage>, const Project&, const std::optional<DisplayScreen>& targetScreen,
        const std::optional<ScreenshotLatencyTrace>&, std::optional<ScreenshotCapturePersistence>);
    void persistPresentedScreenshot(const Uuid& entryID, std::shared_ptr<const QImage>, const Project&, std::optional<std::filesystem::path> file,
        std::exception_ptr);
    // Writes the capture to a new private file of the rescue folder and points the entry at it.
    std::optional<std::filesystem::path> rescuePresentedScreenshot(const Uuid& entryID, const QImage&, double sourcePixelScale);
    void reloadPresentedScreenshot(const Uuid& entryID, const std::filesystem::path& file);

    AppState& m_state;
};

}
