#pragma once

#include "app/state/AppScreen.h"
#include "app/state/placement/ToolbarPresentationState.h"
#include "app/state/screenshots/ScreenshotCaptureSession.h"
#include "app/state/screenshots/ScreenshotSurfaceCoordinator.h"
#include "app/state/screenshots/StaticScreenshotWindowSnapshot.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/windows/ContentWindowSettings.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kestrovane {

class AppWindow;
struct Project;

// The surfaces and flows the application state drives but does not own: the welcome window, the
// home toolbar, the recording lifecycle, the capture flow and the screenshot preview stack. Each
// joins by filling its hook. An unset hook does nothing, and a question it would answer reads as
// "not showing", "not occupied" or "none".
struct AppStateHooks {
    // Runs after every change of the current screen, with the screen it left.
    std::function<void(AppScreen previous)> currentScreenChanged;

    // With no presentation identifier, hides the welcome window whatever it shows.
    std::function<void(std::optional<Uuid> presentationID)> hideWelcomeWindow;

    // The screenshot surfaces the recording gates look at.
    // The screenshot surface has a selection in progress.
    std::function<bool()> hasActiveScreenshotSelection;
    // An area selection session, or a window selection session, is registered as active: by default,
    // as the selection registry says.
    std::function<bool()> isAreaSelectionSessionActive = AreaSelectionPresentationBridge::isSessionActive;
    std::function<bool()> isWindowSelectionSessionActive = AreaSelectionPresentationBridge::isWindowSessionActive;
    // The preview panel exists and is visible; and how many entries its stack holds.
    std::function<bool()> isScreenshotPreviewPanelVisible;
    std::function<std::size_t()> screenshotPreviewEntryCount;
    // The screenshot preview panel's window; none while there is no panel.
    std::function<std::shared_ptr<AppWindow>()> screenshotPreviewPanel;
    // The preview panel is hidden for the duration of a capture.
    std::function<bool()> isScreenshotPreviewSuspendedForCapture;

    // By default the selection registry's hook, when the home view has installed it.
    std::function<void()> dismissSelectionForOwnershipTransition = [] {
        AreaSelectionPresentationBridge::callIfInstalled(AreaSelectionPresentationBridge::dismissSelectionForOwnershipTransition);
    };
    // Hides a visible preview stack that holds entries; answers whether it did.
    std::function<bool()> suspendScreenshotPreviewForCapture;
    // Shows again a preview stack that was hidden for a capture; nothing when none was.
    std::function<void()> restoreSuspendedScreenshotPreview;
    // Closes the preview stack and drops its entries.
    std::function<void()> dismissScreenshotPreview;
    // Starts the screenshot selection in progress, remembering the preview panel of now and the
    // application in front; replaces an earlier one.
    std::function<void(ScreenshotSurfaceCoordinator::ScreenshotTrigger, ScreenshotSurfaceCoordinator::ScreenshotSelectionKind,
        bool toolbarWasVisible)>
        beginScreenshotSelection;
    // Ends a screenshot selection with the preview panel; with the toolbar kept hidden, gives the
    // focus back to the application that had it and brings the preview panel forward.
    std::function<void(bool keepToolbarHidden)> finishScreenshotSelection;
    // Hands an area or window selection over to a preview transition; by default the selection
    // registry's hook, when the home view has installed it.
    std::function<void()> transferSelectionToPreviewTransition = [] {
        AreaSelectionPresentationBridge::callIfInstalled(AreaSelectionPresentationBridge::transferSelectionToPreviewTransition);
    };

    // Window presentation for captures.
    // Begins keeping the application's windows out of captures (and, when asked, the menu-bar status
    // item out of sight) until the answer is ended; none while unset.
    std::function<std::shared_ptr<CaptureSuppression>(bool suppressesMenuBarStatusItem)> beginCaptureSuppression;
    // A popover: closed, not just hidden, when the toolbar makes way for a screenshot.
    std::function<bool(const AppWindow&)> isPopoverWindow;
    // The window's number on the display server (above 0); none before it has one.
    std::function<std::optional<std::uint64_t>(const AppWindow&)> windowNumber;
    // The display server's own answer, after a round trip: whether any of the windows is still
    // viewable. Unset, none is.
    std::function<bool(const std::set<std::uint64_t>&)> isAnyWindowViewable;
    // The floating bar's click-through windows, which are never among a window's attached ones.
    std::function<bool(const AppWindow&)> isFloatingBarPassthroughWindow;
    // Makes the recording overlay's window controller; none is made while unset.
    std::function<std::shared_ptr<RecordingOverlayWindowControlling>()> makeRecordingOverlayWindowController;
    // Makes the home toolbar's window controller; none is made while unset.
    std::function<std::shared_ptr<HomeWindowControlling>()> makeHomeWindowController;
    // Shows the welcome window in its onboarding mode.
    std::function<void()> showOnboardingWelcome;
    // Whether the install flow has released the runtime; true while unset.
    std::function<bool()> isRuntimePermitted;
    // Sets a hidden toolbar window up again before it is re-placed.
    std::function<void(const std::shared_ptr<AppWindow>&, const ContentWindowSettings&)> applyContentWindowSettings;
    // Hides or shows the close, minimize and maximize buttons of a titled window.
    std::function<void(const std::shared_ptr<AppWindow>&, bool hidden)> setStandardButtonsHidden;
    // The process runs under UI testing: windows keep the normal level; false while unset.
    std::function<bool()> isUITesting;
    // Prepares the cursor artwork an editor draws, before one opens; speed only.
    std::function<void()> warmUpEditorMasterAssets;
    // Makes the floating window that shows a device recording's live picture.
    std::function<std::shared_ptr<DeviceRecordingPreviewWindowControlling>()> makeDeviceRecordingPreviewWindowController;
};

}
