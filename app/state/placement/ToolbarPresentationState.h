#pragma once

#include "app/state/placement/HomeToolbarDisplayIntent.h"
#include "app/state/placement/HomeToolbarPlacement.h"
#include "app/state/placement/RecordingOverlayPlacement.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class AppWindow;

class HomeWindowControlling {
public:
    virtual ~HomeWindowControlling() = default;
    // The toolbar window; none before it was made.
    virtual std::shared_ptr<AppWindow> window() const = 0;
    // Shows the toolbar, or the welcome window while onboarding is not complete.
    virtual void show(bool animated, const HomeToolbarDisplayIntent&) = 0;
    // Lays the toolbar out again on its screen, at the state's current width.
    virtual void reapplyLayout(bool animated) = 0;
    // Hides the toolbar and what is attached to it, and posts didHideHomeToolbar.
    virtual void hide() = 0;
    // Stops moving the toolbar to the display of the active application, so that it stays away while
    // a capture runs; showing it again resumes that.
    virtual void stopFollowingActiveApplicationDisplay() = 0;
};

class RecordingOverlayWindowControlling {
public:
    // Window levels: the floating level, and the level that keeps the overlay above the device preview.
    static constexpr int floatingLevel = 3;
    static constexpr int aboveDevicePreviewLevel = 26;

    virtual ~RecordingOverlayWindowControlling() = default;
    virtual void setWindowLevel(int) = 0;
    // Places the overlay again at the state's resolved placement, without activating the application;
    // the reason is for diagnostics.
    virtual void refreshPlacement(const std::string& reason, const std::shared_ptr<AppWindow>& fallbackWindow) = 0;
    // Shows the overlay at the placement.
    virtual void show(const RecordingOverlayPlacement&, const std::string& reason) = 0;
    // Takes the overlay off the screen; a controller without a window has nothing to hide.
    virtual void hide() { }
    // Brings the shown overlay back in front (restored from minimization, taking the pointer again)
    // without activating the application; the reason is for diagnostics.
    virtual void restoreFrontmostWithoutActivation(const std::string& reason) { (void)reason; }
};

// The floating window that shows a device's live picture while it records.
class DeviceRecordingPreviewWindowControlling {
public:
    struct Content {
        std::shared_ptr<DevicePreviewLayer> layer;
        std::optional<std::string> deviceName;
        double cornerRadius = 14;
    };

    virtual ~DeviceRecordingPreviewWindowControlling() = default;

    virtual bool hasWindow() const = 0;
    virtual bool isWindowVisible() const = 0;
    // The window's frame, global with the origin at the bottom left; moving it redisplays it.
    virtual Rect windowFrame() const = 0;
    virtual void setWindowFrame(const Rect&) = 0;
    // Where a window of the size goes beside the anchor, within the visible part of the screen: the
    // anchor's screen, else the display given, else the main screen.
    virtual Point origin(Size, const std::shared_ptr<AppWindow>& anchor, std::optional<std::uint32_t> displayID) const = 0;
    // Shows the content in the window's frame, in front without activating the application.
    virtual void show(Content, Rect frame) = 0;
    virtual void orderOut() = 0;
    virtual void removeContent() = 0;
};

// The references and placements of the application's floating windows: the application-shell window,
// the home toolbar, the recording overlay and their controllers. A plain holder: the owners of those
// windows read and write the fields directly; all are absent or false at creation. Main thread only.
struct ToolbarPresentationState {
    std::weak_ptr<AppWindow> appShellWindow;
    std::weak_ptr<AppWindow> homeToolbarWindow;
    std::weak_ptr<AppWindow> recordingOverlayWindow;
    // Where the user left the home toolbar: its left edge alone, and its whole origin; a re-layout on
    // the same screen keeps them.
    std::optional<double> homeToolbarOriginXAnchor;
    std::optional<HomeToolbarPlacement::PositionAnchor> homeToolbarPositionAnchor;
    std::optional<RecordingOverlayPlacement> recordingOverlayPlacement;
    // Set while the overlay is being moved to its placement, so that the move is not taken for the
    // user's.
    bool isApplyingRecordingOverlayPlacement = false;
    // The recording's cast shows our windows and the bar has no screen of its own: it stays off the
    // screen (the countdown said how to stop), except while the person brought Kestrovane forward.
    bool recordingOverlayConcealed = false;
    bool recordingOverlayRevealed = false;
    std::shared_ptr<HomeWindowControlling> homeWindowController;
    std::shared_ptr<RecordingOverlayWindowControlling> recordingOverlayWindowController;
    std::shared_ptr<DeviceRecordingPreviewWindowControlling> deviceRecordingPreviewWindowController;
};

}
