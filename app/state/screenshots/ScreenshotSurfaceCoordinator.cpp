#include "app/state/screenshots/ScreenshotSurfaceCoordinator.h"

#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"

#include <utility>

#include <unistd.h>

namespace kestrovane {

ScreenshotSurfaceCoordinator::ScreenshotSurfaceCoordinator(std::function<Point()> mouseLocation,
    std::function<std::optional<FrontmostApplicationSnapshot>()> frontmostApplication)
    : frontmostApplicationProvider(std::move(frontmostApplication))
    , mouseLocationProvider(std::move(mouseLocation))
    , ownProcessIdentifier(static_cast<std::int32_t>(::getpid()))
{
}

void ScreenshotSurfaceCoordinator::beginSelection(ScreenshotTrigger trigger, ScreenshotSelectionKind kind, bool toolbarWasVisible)
{
    activeSelection = ScreenshotSessionSnapshot {
        .trigger = trigger,
        .kind = kind,
        .toolbarWasVisible = toolbarWasVisible,
        .previouslyFrontmostApplication = frontmostApplicationProvider ? frontmostApplicationProvider() : std::nullopt,
    };
}

void ScreenshotSurfaceCoordinator::finishSelection(bool keepToolbarHidden, const std::shared_ptr<AppWindow>& panel)
{
    if (panel)
        previewPanel = panel;
    // Taken first: what reactivation sets off may already start the next selection.
    const auto selection = std::exchange(activeSelection, std::nullopt);
    if (!selection || !keepToolbarHidden || !selection->previouslyFrontmostApplication)
        return;
    const auto& previous = *selection->previouslyFrontmostApplication;
    if (previous.processIdentifier == ownProcessIdentifier)
        return;
    if (previous.reactivate)
        previous.reactivate();
    if (panel)
        panel->orderFrontRegardless();
}

void ScreenshotSurfaceCoordinator::presentSelectionWindows(const std::vector<std::shared_ptr<AppWindow>>& windows,
    const std::shared_ptr<AppWindow>& preferredKeyWindow)
{
    for (const auto& window : windows) {
        if (window)
            window->orderFrontRegardless();
    }
    if (preferredKeyWindow)
        preferredKeyWindow->makeKey();
    else if (!windows.empty() && windows.front())
        windows.front()->makeKey();
}

bool ScreenshotSurfaceCoordinator::containsMouse(const std::optional<Rect>& frame) const
{
    if (!frame || !mouseLocationProvider)
        return false;
    const Rect grown = frame->insetBy(-1, -1);
    if (grown.isNull())
        return false;
    const Point mouse = mouseLocationProvider();
    return mouse.x >= grown.minX() && mouse.x < grown.maxX() && mouse.y >= grown.minY() && mouse.y < grown.maxY();
}

std::shared_ptr<AppWindow> ScreenshotSurfaceCoordinator::visiblePreviewPanel() const
{
    auto panel = previewPanel.lock();
    return panel && panel->isVisible() ? panel : nullptr;
}

void ScreenshotSurfaceCoordinator::setPreviewHovering(bool hovering)
{
    if (hovering) {
        previewHovering = true;
        return;
    }
    if (requiresPreviewHoverReentry && !containsMouse(previewShortcutHitFrame)) {
        const auto panel = previewPanel.lock();
        if (!panel || !containsMouse(panel->frame()))
            requiresPreviewHoverReentry = false;
    }
    previewHovering = containsMouse(previewShortcutHitFrame);
}

void ScreenshotSurfaceCoordinator::setPreviewShortcutHitFrame(const std::optional<Rect>& frame)
{
    previewShortcutHitFrame = frame;
    if (!frame) {
        previewHovering = false;
        return;
    }
    if (previewShortcutHandoffFrame)
        previewHovering = containsMouse(frame);
    previewShortcutHandoffFrame.reset();
}

bool ScreenshotSurfaceCoordinator::beginPreviewShortcutHandoff()
{
    const auto frame = previewShortcutHitFrame ? previewShortcutHitFrame : previewShortcutHandoffFrame;
    if (visiblePreviewPanel() && containsMouse(frame)) {
        previewShortcutHandoffFrame = frame;
        return true;
    }
    previewShortcutHandoffFrame.reset();
    return false;
}

bool ScreenshotSurfaceCoordinator::isMouseWithinPreviewShortcutHitFrame()
{
    if (previewHovering && containsMouse(previewShortcutHitFrame))
        return true;
    if (!visiblePreviewPanel() || !previewShortcutHandoffFrame)
        return false;
    if (containsMouse(previewShortcutHandoffFrame))
        return true;
    previewShortcutHandoffFrame.reset();
    return false;
}

ScreenshotSurfaceCoordinator::PreviewShortcutTarget ScreenshotSurfaceCoordinator::previewShortcutTarget(const std::shared_ptr<AppWindow>& keyWindow)
{
    const auto panel = visiblePreviewPanel();
    if (!panel)
        return PreviewShortcutTarget::none;
    // After a capture the pointer may rest where the panel comes back; only a fresh entry counts.
    if (requiresPreviewHoverReentry) {
        const bool wasWithin = isMouseWithinPreviewShortcutHitFrame();
        previewHovering = false;
        previewShortcutHitFrame.reset();
        previewShortcutHandoffFrame.reset();
        if (wasWithin)
            return PreviewShortcutTarget::none;
    }
    if (isMouseWithinPreviewShortcutHitFrame())
        return PreviewShortcutTarget::preview;
    if (keyWindow && role(keyWindow.get(), panel.get()) == SurfaceRole::editorWindow)
        return PreviewShortcutTarget::editor;
    return PreviewShortcutTarget::none;
}

ScreenshotSurfaceCoordinator::SurfaceRole ScreenshotSurfaceCoordinator::role(const AppWindow* window, const AppWindow* panel) const
{
    if (!window)
        return SurfaceRole::otherWindow;
    if (window == panel || window == previewPanel.lock().get())
        return SurfaceRole::screenshotPreview;
    const std::string identifier = window->identifier();
    if (identifier == KestrovaneWindowID::main)
        return SurfaceRole::mainToolbar;
    if (isSelectionOverlayWindow && isSelectionOverlayWindow(*window))
        return SurfaceRole::selectionOverlay;
    if (identifier.empty())
        return SurfaceRole::otherWindow;
    if (identifier.starts_with(KestrovaneWindowID::editorPrefix))
        return SurfaceRole::editorWindow;
    return SurfaceRole::otherWindow;
}

}
