#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class AppWindow;

// Knows the screenshot surfaces on screen and routes the floating preview's keyboard shortcuts: whether
// the pointer is over the preview's cards, the area kept while the front card is replaced by the next,
// and which surface a shortcut belongs to. Frames and the pointer are in global coordinates, origin at
// the bottom left. Every hit test grows the frame by one point on each side and reads the pointer anew.
// Main thread only.
class ScreenshotSurfaceCoordinator {
public:
    enum class SurfaceRole { mainToolbar, selectionOverlay, screenshotPreview, editorWindow, otherWindow };
    enum class PreviewShortcutTarget { preview, editor, none };

    explicit ScreenshotSurfaceCoordinator(std::function<Point()> mouseLocationProvider);

    // The current pointer location.
    std::function<Point()> mouseLocationProvider;
    // Tells the selection overlay's panels from other windows; none are while unset.
    std::function<bool(const AppWindow&)> isSelectionOverlayWindow;

    // The preview panel's window; not kept alive here.
    std::weak_ptr<AppWindow> previewPanel;
    // The cards' shortcut-sensitive frame, as the preview last reported it.
    std::optional<Rect> previewShortcutHitFrame;
    // The frame kept while the shortcut area passes from a removed card to the next one.
    std::optional<Rect> previewShortcutHandoffFrame;
    // While true, shortcuts go elsewhere until the pointer has left the panel.
    bool requiresPreviewHoverReentry = false;
    bool previewHovering = false;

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
    SurfaceRole role(const AppWindow* window, const AppWindow* previewPanel) const;

    // Whether the frame, grown by one point on every side, holds the pointer.
    bool containsMouse(const std::optional<Rect>& frame) const;

private:
    std::shared_ptr<AppWindow> visiblePreviewPanel() const;
};

}
