#include "app/state/screenshots/ScreenshotSurfaceCoordinator.h"

#include "app/state/windows/tests/ScriptedWindowSystem.h"

#include <gtest/gtest.h>

namespace kestrovane::screenshotSurfaceCoordinatorTests {

namespace {

using Target = ScreenshotSurfaceCoordinator::PreviewShortcutTarget;
using Role = ScreenshotSurfaceCoordinator::SurfaceRole;

// The cards' frame inside the panel's, and a pointer that the test moves.
struct Preview {
    Point mouse { 0, 0 };
    std::shared_ptr<test::TestWindow> panel = std::make_shared<test::TestWindow>("screenshotPreview_root");
    ScreenshotSurfaceCoordinator coordinator { [this] { return mouse; } };
    static constexpr Rect panelFrame { 100, 100, 321, 226 };
    static constexpr Rect cards { 120, 120, 280, 180 };

    Preview()
    {
        panel->windowFrame = panelFrame;
        coordinator.previewPanel = panel;
    }
};

}

TEST(ScreenshotSurfaceCoordinator, HitTestsGrowTheFrameByOnePoint)
{
    struct Case {
        const char* name;
        Point mouse;
        bool within;
    };
    const std::vector<Case> cases {
        { "inside", { 200, 200 }, true },
        { "one point left of the frame", { 119, 200 }, true },
        { "just beyond the grown left edge", { 118.9, 200 }, false },
        { "on the grown top edge", { 200, 301 }, false },
        { "just under the grown top edge", { 200, 300.9 }, true },
        { "below", { 200, 118.5 }, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Preview preview;
        preview.mouse = item.mouse;
        preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
        preview.coordinator.setPreviewHovering(true);
        EXPECT_EQ(preview.coordinator.isMouseWithinPreviewShortcutHitFrame(), item.within);
    }
}

TEST(ScreenshotSurfaceCoordinator, AHoverLeaveInsideTheHitFrameKeepsHovering)
{
    Preview preview;
    preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
    preview.coordinator.setPreviewHovering(true);
    preview.mouse = { 120, 200 };
    preview.coordinator.setPreviewHovering(false);
    EXPECT_TRUE(preview.coordinator.previewHovering);
    preview.mouse = { 50, 50 };
    preview.coordinator.setPreviewHovering(false);
    EXPECT_FALSE(preview.coordinator.previewHovering);
}

TEST(ScreenshotSurfaceCoordinator, ReentryStaysRequiredUntilThePointerLeavesThePanel)
{
    Preview preview;
    preview.coordinator.requiresPreviewHoverReentry = true;
    preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
    // Off the cards but still over the panel's margin.
    preview.mouse = { 105, 105 };
    preview.coordinator.setPreviewHovering(false);
    EXPECT_TRUE(preview.coordinator.requiresPreviewHoverReentry);
    // Over the cards while re-entry is required: the shortcut is not the preview's, and the frames go.
    preview.mouse = { 200, 200 };
    preview.coordinator.setPreviewHovering(true);
    EXPECT_EQ(preview.coordinator.previewShortcutTarget(nullptr), Target::none);
    EXPECT_EQ(preview.coordinator.previewShortcutHitFrame, std::nullopt);
    EXPECT_FALSE(preview.coordinator.previewHovering);
    EXPECT_TRUE(preview.coordinator.requiresPreviewHoverReentry);
    // Out of the panel altogether, then back onto the cards.
    preview.mouse = { 50, 50 };
    preview.coordinator.setPreviewHovering(false);
    EXPECT_FALSE(preview.coordinator.requiresPreviewHoverReentry);
    preview.mouse = { 200, 200 };
    preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
    preview.coordinator.setPreviewHovering(true);
    EXPECT_EQ(preview.coordinator.previewShortcutTarget(nullptr), Target::preview);
}

TEST(ScreenshotSurfaceCoordinator, ANewHitFrameDuringAHandoffDecidesHoveringAndEndsIt)
{
    struct Case {
        const char* name;
        Rect nextCards;
        bool hovering;
    };
    const std::vector<Case> cases {
        { "the next card is under the pointer", { 120, 120, 280, 170 }, true },
        { "the next card is smaller, away from the pointer", { 120, 120, 100, 60 }, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Preview preview;
        preview.mouse = { 300, 250 };
        preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
        preview.coordinator.setPreviewHovering(true);
        ASSERT_TRUE(preview.coordinator.beginPreviewShortcutHandoff());
        EXPECT_EQ(preview.coordinator.previewShortcutHandoffFrame, Preview::cards);
        // The removed card's frame goes first; the hand-off still answers for the pointer.
        preview.coordinator.setPreviewShortcutHitFrame(std::nullopt);
        EXPECT_FALSE(preview.coordinator.previewHovering);
        EXPECT_TRUE(preview.coordinator.isMouseWithinPreviewShortcutHitFrame());
        preview.coordinator.setPreviewShortcutHitFrame(item.nextCards);
        EXPECT_EQ(preview.coordinator.previewHovering, item.hovering);
        EXPECT_EQ(preview.coordinator.previewShortcutHandoffFrame, std::nullopt);
        EXPECT_EQ(preview.coordinator.isMouseWithinPreviewShortcutHitFrame(), item.hovering);
    }
}

TEST(ScreenshotSurfaceCoordinator, AHandoffNeedsAVisiblePanelAndThePointerWithin)
{
    struct Case {
        const char* name;
        bool panelVisible;
        Point mouse;
        bool handedOff;
    };
    const std::vector<Case> cases {
        { "visible, pointer over the cards", true, { 200, 200 }, true },
        { "hidden panel", false, { 200, 200 }, false },
        { "pointer away", true, { 10, 10 }, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Preview preview;
        preview.mouse = item.mouse;
        preview.panel->visible = item.panelVisible;
        preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
        preview.coordinator.previewShortcutHandoffFrame = Rect { 0, 0, 5, 5 };
        EXPECT_EQ(preview.coordinator.beginPreviewShortcutHandoff(), item.handedOff);
        EXPECT_EQ(preview.coordinator.previewShortcutHandoffFrame, item.handedOff ? std::optional(Preview::cards) : std::nullopt);
    }
}

TEST(ScreenshotSurfaceCoordinator, ShortcutTargetFollowsThePanelThePointerAndTheKeyWindow)
{
    struct Case {
        const char* name;
        bool hasPanel;
        bool panelVisible;
        Point mouse;
        std::string keyWindow;
        Target target;
    };
    const std::vector<Case> cases {
        { "over the visible preview", true, true, { 200, 200 }, "", Target::preview },
        { "no panel", false, true, { 200, 200 }, "", Target::none },
        { "hidden panel", true, false, { 200, 200 }, "", Target::none },
        { "away, an editor is key", true, true, { 10, 10 }, "KestrovaneEditorWindow-1", Target::editor },
        { "away, the main toolbar is key", true, true, { 10, 10 }, "KestrovaneMainWindow", Target::none },
        { "away, no key window", true, true, { 10, 10 }, "", Target::none },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Preview preview;
        if (!item.hasPanel)
            preview.coordinator.previewPanel.reset();
        preview.panel->visible = item.panelVisible;
        preview.mouse = item.mouse;
        preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
        preview.coordinator.setPreviewHovering(true);
        const auto key = item.keyWindow.empty() ? nullptr : std::make_shared<test::TestWindow>(item.keyWindow);
        EXPECT_EQ(preview.coordinator.previewShortcutTarget(key), item.target);
    }
}

TEST(ScreenshotSurfaceCoordinator, RolesOfWindows)
{
    Preview preview;
    preview.coordinator.isSelectionOverlayWindow = [](const AppWindow& window) { return window.identifier() == "overlay"; };
    const test::TestWindow other("SomeWindow");
    const test::TestWindow unnamed("");
    const test::TestWindow main("KestrovaneMainWindow");
    const test::TestWindow editor("KestrovaneEditorWindow-2");
    const test::TestWindow overlay("overlay");
    const test::TestWindow givenPanel("x");
    EXPECT_EQ(preview.coordinator.role(nullptr, nullptr), Role::otherWindow);
    EXPECT_EQ(preview.coordinator.role(preview.panel.get(), nullptr), Role::screenshotPreview);
    EXPECT_EQ(preview.coordinator.role(&givenPanel, &givenPanel), Role::screenshotPreview);
    EXPECT_EQ(preview.coordinator.role(&main, nullptr), Role::mainToolbar);
    EXPECT_EQ(preview.coordinator.role(&overlay, nullptr), Role::selectionOverlay);
    EXPECT_EQ(preview.coordinator.role(&unnamed, nullptr), Role::otherWindow);
    EXPECT_EQ(preview.coordinator.role(&editor, nullptr), Role::editorWindow);
    EXPECT_EQ(preview.coordinator.role(&other, nullptr), Role::otherWindow);
}

}
