#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AppWindow;

// The screenshot surfaces on screen. For the screenshot selection in progress it remembers how it was
// started, what is selected, whether the toolbar showed and which application was in front, so that
// finishing the selection can give the focus back to that application. It also routes the floating
// preview's keyboard shortcuts: whether the pointer is over the preview's cards, the area kept while
// the front card is replaced by the next, and which surface a shortcut belongs to. Frames and the
// pointer are in global coordinates, origin at the bottom left. Every hit test grows the frame by one
// point on each side and reads the pointer anew. Main thread only.
class ScreenshotSurfaceCoordinator {
public:
    enum class ScreenshotTrigger { toolbar, menu, hotkey };
    enum class ScreenshotSelectionKind { display, window, area, hotkeyArea };
    enum class SurfaceRole { mainToolbar, selectionOverlay, screenshotPreview, editorWindow, otherWindow };
    enum class PreviewShortcutTarget { preview, editor, none };

    // The application that was in front. Whether it is this application is told by its process.
    struct FrontmostApplicationSnapshot {
        // The application's identifier as the system names it; none when it has none.
        std::optional<std::string> bundleIdentifier;
        // Its process; none when the system cannot tell.
        std::optional<std::int32_t> processIdentifier;
        // Gives it the focus again; unset when that is not possible (its process has gone).
        std::function<void()> reactivate;
    };

    struct ScreenshotSessionSnapshot {
        ScreenshotTrigger trigger = ScreenshotTrigger::toolbar;
        ScreenshotSelectionKind kind = ScreenshotSelectionKind::area;
        bool toolbarWasVisible = false;
        std::optional<FrontmostApplicationSnapshot> previouslyFrontmostApplication;
    };

    explicit ScreenshotSurfaceCoordinator(std::function<Point()> mouseLocationProvider,
        std::function<std::optional<FrontmostApplicationSnapshot>()> frontmostApplicationProvider = {});

    // The application in front now; none when there is none (or no provider).
    std::function<std::optional<FrontmostApplicationSnapshot>()> frontmostApplicationProvider;
    // The current pointer location.
    std::function<Point()> mouseLocationProvider;
    // Tells the selection overlay's panels from other windows; none are while unset.
    std::function<bool(const AppWindow&)> isSelectionOverlayWindow;
    // This process; an application in front with the same process is this one.
    std::int32_t ownProcessIdentifier;

    // The preview panel's window; not kept alive here.
    std::weak_ptr<AppWindow> previewPanel;
    // The cards' shortcut-sensitive frame, as the preview last reported it.
    std::optional<Rect> previewShortcutHitFrame;
    // The frame kept while the shortcut area passes from a removed card to the next one.
    std::optional<Rect> previewShortcutHandoffFrame;
    // While true, shortcuts go elsewhere until the pointer has left the panel.
    bool requiresPreviewHoverReentry = false;
    bool previewHovering = false;
    // The screenshot selection in progress; written by whoever starts one, cleared by finishSelection.
    std::optional<ScreenshotSessionSnapshot> activeSelection;

    // Starts a selection: remembers the trigger, the kind, whether the toolbar showed and the
    // application in front now, replacing any selection before.
    void beginSelection(ScreenshotTrigger, ScreenshotSelectionKind, bool toolbarWasVisible);
    // Ends the selection in progress. The panel given becomes the preview panel (none keeps the one
    // known). With the toolbar kept hidden, an application other than this one that was in front when
    // the selection began gets the focus back, and the panel given is then brought forward.
    void finishSelection(bool keepToolbarHidden, const std::shared_ptr<AppWindow>& previewPanel);
    // Orders every window to the front in list order, whichever application is active, then gives the
    // preferred window (else the first) the keyboard.
    static void presentSelectionWindows(const std::vector<std::shared_ptr<AppWindow>>&, const std::shared_ptr<AppWindow>& preferredKeyWindow);

    // The pointer entered (true) or left (false) the cards. A leave while the pointer is still within
    // the hit frame keeps hovering on.
    void setPreviewHovering(bool hovering);
    // Stores the cards' frame; a new frame while a hand-off is pending decides hovering and ends it.
    void setPreviewShortcutHitFrame(const std::optional<Rect>&);
    // Keeps the hit frame (or the pending hand-off frame) while the pointer is within it and the panel
    // is on screen; answers whether it did.
    bool beginPreviewShortcutHandoff();
    bool isMouseWithinPreviewShortcutHitFrame();
    // Whom a shortcut belongs to, given the application's key window.
    PreviewShortcutTarget previewShortcutTarget(const std::shared_ptr<AppWindow>& keyWindow);
    // First match: the preview panel (given or known), the main toolbar by identifier, a selection
    // overlay panel, a window without identifier (other), an editor by identifier prefix, other.
    SurfaceRole role(const AppWindow* window, const AppWindow* previewPanel) const;

    // Whether the frame, grown by one point on every side, holds the pointer.
    bool containsMouse(const std::optional<Rect>& frame) const;

private:
    std::shared_ptr<AppWindow> visiblePreviewPanel() const;
};

}
