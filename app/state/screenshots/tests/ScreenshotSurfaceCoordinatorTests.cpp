#include "app/state/screenshots/ScreenshotSurfaceCoordinator.h"

#include "app/state/windows/tests/ScriptedWindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>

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

namespace kestrovane::screenshotSurfaceCoordinatorTests {

namespace {

using Trigger = ScreenshotSurfaceCoordinator::ScreenshotTrigger;
using Kind = ScreenshotSurfaceCoordinator::ScreenshotSelectionKind;
using Frontmost = ScreenshotSurfaceCoordinator::FrontmostApplicationSnapshot;

// The application in front when a selection begins.
enum class Previous { ours, another, anotherGone, unknownProcess, none };

struct Selection : Preview {
    int reactivations = 0;
    std::optional<Frontmost> frontmost;

    explicit Selection(Previous previous)
    {
        coordinator.ownProcessIdentifier = 4100;
        coordinator.frontmostApplicationProvider = [this] { return frontmost; };
        const auto reactivate = [this] { ++reactivations; };
        switch (previous) {
        case Previous::ours:
            frontmost = Frontmost { "kestrovane", 4100, reactivate };
            break;
        case Previous::another:
            frontmost = Frontmost { "org.example.Editor", 4200, reactivate };
            break;
        case Previous::anotherGone:
            frontmost = Frontmost { "org.example.Editor", 4200, {} };
            break;
        case Previous::unknownProcess:
            frontmost = Frontmost { "kestrovane", std::nullopt, reactivate };
            break;
        case Previous::none:
            break;
        }
    }
};

}

TEST(ScreenshotSurfaceCoordinator, BeginningASelectionRemembersHowItStartedAndWhoWasInFront)
{
    Selection selection(Previous::another);
    selection.coordinator.beginSelection(Trigger::hotkey, Kind::hotkeyArea, true);
    // The provider is asked at the start, not at the end.
    selection.frontmost.reset();
    ASSERT_TRUE(selection.coordinator.activeSelection);
    const auto& active = *selection.coordinator.activeSelection;
    EXPECT_EQ(active.trigger, Trigger::hotkey);
    EXPECT_EQ(active.kind, Kind::hotkeyArea);
    EXPECT_TRUE(active.toolbarWasVisible);
    ASSERT_TRUE(active.previouslyFrontmostApplication);
    EXPECT_EQ(active.previouslyFrontmostApplication->bundleIdentifier, "org.example.Editor");
    EXPECT_EQ(active.previouslyFrontmostApplication->processIdentifier, 4200);

    selection.coordinator.beginSelection(Trigger::menu, Kind::window, false);
    EXPECT_EQ(selection.coordinator.activeSelection->kind, Kind::window);
    EXPECT_FALSE(selection.coordinator.activeSelection->previouslyFrontmostApplication);
}

TEST(ScreenshotSurfaceCoordinator, FinishingReactivatesAnotherApplicationOnlyWithTheToolbarKeptHidden)
{
    struct Case {
        const char* name;
        Previous previous;
        bool keepToolbarHidden;
        bool passesPanel;
        int reactivations;
        bool panelOrderedFront;
    };
    const std::vector<Case> cases {
        { "another application, toolbar kept hidden", Previous::another, true, true, 1, true },
        { "another application, no panel passed", Previous::another, true, false, 1, false },
        { "another application, toolbar comes back", Previous::another, false, true, 0, false },
        { "this application", Previous::ours, true, true, 0, false },
        { "this application, toolbar comes back", Previous::ours, false, true, 0, false },
        { "an application whose process has gone", Previous::anotherGone, true, true, 0, true },
        { "an application of unknown process, even named like this one", Previous::unknownProcess, true, true, 1, true },
        { "none in front", Previous::none, true, true, 0, false },
        { "none in front, toolbar comes back", Previous::none, false, true, 0, false },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Selection selection(item.previous);
        selection.coordinator.beginSelection(Trigger::hotkey, Kind::hotkeyArea, false);
        selection.coordinator.previewPanel.reset();
        selection.coordinator.finishSelection(item.keepToolbarHidden, item.passesPanel ? selection.panel : nullptr);
        EXPECT_EQ(selection.reactivations, item.reactivations);
        EXPECT_EQ(selection.panel->actions, item.panelOrderedFront ? std::vector<std::string> { "order front" } : std::vector<std::string> {});
        EXPECT_EQ(selection.coordinator.activeSelection.has_value(), false);
        EXPECT_EQ(selection.coordinator.previewPanel.lock(), item.passesPanel ? selection.panel : nullptr);
        // A second finish has no selection left to end.
        selection.coordinator.finishSelection(item.keepToolbarHidden, selection.panel);
        EXPECT_EQ(selection.reactivations, item.reactivations);
    }
}

TEST(ScreenshotSurfaceCoordinator, FinishingWithoutAPanelKeepsTheKnownOne)
{
    Selection selection(Previous::none);
    selection.coordinator.finishSelection(true, nullptr);
    EXPECT_EQ(selection.coordinator.previewPanel.lock(), selection.panel);
}

TEST(ScreenshotSurfaceCoordinator, RolesFollowTheirPrecedence)
{
    Preview preview;
    std::vector<const AppWindow*> overlays;
    preview.coordinator.isSelectionOverlayWindow = [&](const AppWindow& window) {
        return std::find(overlays.begin(), overlays.end(), &window) != overlays.end();
    };
    struct Case {
        const char* name;
        std::string identifier;
        bool overlay;
        bool isGivenPanel;
        Role role;
    };
    const std::vector<Case> cases {
        { "the given panel, whatever it carries", "KestrovaneMainWindow", true, true, Role::screenshotPreview },
        { "the main identifier before the overlay type", "KestrovaneMainWindow", true, false, Role::mainToolbar },
        { "an overlay without identifier", "", true, false, Role::selectionOverlay },
        { "an overlay with an editor's identifier", "KestrovaneEditorWindow-7", true, false, Role::selectionOverlay },
        { "no identifier", "", false, false, Role::otherWindow },
        { "an editor", "KestrovaneEditorWindow-7", false, false, Role::editorWindow },
        { "the editor prefix must lead", "XKestrovaneEditorWindow-7", false, false, Role::otherWindow },
        { "another identifier", "KestrovaneWelcomeWindow", false, false, Role::otherWindow },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const test::TestWindow window(item.identifier);
        overlays = item.overlay ? std::vector<const AppWindow*> { &window } : std::vector<const AppWindow*> {};
        EXPECT_EQ(preview.coordinator.role(&window, item.isGivenPanel ? &window : nullptr), item.role);
    }
    // The known preview panel counts even when another panel is given.
    overlays = { preview.panel.get() };
    const test::TestWindow other("x");
    EXPECT_EQ(preview.coordinator.role(preview.panel.get(), &other), Role::screenshotPreview);
}

TEST(ScreenshotSurfaceCoordinator, OnlyTheHandoffFrameStillRoutesToThePreviewUntilThePointerLeavesIt)
{
    Preview preview;
    preview.mouse = { 200, 200 };
    preview.coordinator.setPreviewShortcutHitFrame(Preview::cards);
    preview.coordinator.setPreviewHovering(true);
    ASSERT_TRUE(preview.coordinator.beginPreviewShortcutHandoff());
    preview.coordinator.setPreviewShortcutHitFrame(std::nullopt);
    EXPECT_EQ(preview.coordinator.previewShortcutTarget(nullptr), Target::preview);
    // The next card has not reported yet and the pointer moves away: the hand-off frame goes.
    preview.mouse = { 10, 10 };
    const auto editor = std::make_shared<test::TestWindow>("KestrovaneEditorWindow-1");
    EXPECT_EQ(preview.coordinator.previewShortcutTarget(editor), Target::editor);
    EXPECT_EQ(preview.coordinator.previewShortcutHandoffFrame, std::nullopt);
    preview.mouse = { 200, 200 };
    EXPECT_EQ(preview.coordinator.previewShortcutTarget(nullptr), Target::none);
}

TEST(ScreenshotSurfaceCoordinator, SelectionWindowsComeForwardInOrderAndTheChosenOneTakesTheKeyboard)
{
    const auto first = std::make_shared<test::TestWindow>("a");
    const auto second = std::make_shared<test::TestWindow>("b");
    ScreenshotSurfaceCoordinator::presentSelectionWindows({ first, second }, second);
    EXPECT_EQ(first->actions, std::vector<std::string> { "order front" });
    EXPECT_EQ(second->actions, (std::vector<std::string> { "order front", "make key" }));

    first->actions.clear();
    second->actions.clear();
    ScreenshotSurfaceCoordinator::presentSelectionWindows({ first, second }, nullptr);
    EXPECT_EQ(first->actions, (std::vector<std::string> { "order front", "make key" }));
    EXPECT_EQ(second->actions, std::vector<std::string> { "order front" });
    ScreenshotSurfaceCoordinator::presentSelectionWindows({}, nullptr);
}

}
