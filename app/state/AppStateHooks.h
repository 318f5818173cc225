#pragma once

#include "platform/uuid/Uuid.h"

#include <functional>
#include <future>
#include <optional>

namespace kestrovane {

// Why a pending delayed screenshot is cancelled.
enum class DelayedScreenshotCancellationContext { supersededByCapture, ownershipTransition };

// The application's top-level surface.
enum class AppScreen { home, recording };

// The surfaces and flows the application state drives but does not own: the welcome window, the
// home toolbar, the recording lifecycle, the capture flow and the screenshot preview stack. Each
// joins by filling its hook. An unset hook does nothing, and a question it would answer reads as
// "not showing" or "not occupied".
struct AppStateHooks {
    // Runs after every change of the current screen, with the screen it left.
    std::function<void(AppScreen previous)> currentScreenChanged;

    std::function<bool()> isWelcomeShowing;
    // With no presentation identifier, hides the welcome window whatever it shows.
    std::function<void(std::optional<Uuid> presentationID)> hideWelcomeWindow;
    std::function<bool()> isRecordingLifecycleOccupied;
    std::function<void()> hideToolbar;

    // Set only while an area selection is on screen.
    std::function<void()> dismissSelectionForOwnershipTransition;
    // Settles an area selection still waiting for its capture before another surface takes the screen.
    std::function<void()> settlePendingAreaSelectionForOwnershipTransition;
    std::function<void(bool keepToolbarHidden)> cancelHotkeyAreaScreenshot;
    std::function<void(DelayedScreenshotCancellationContext)> cancelDelayedScreenshot;
    // Hides a visible preview stack that holds entries; answers whether it did.
    std::function<bool()> suspendScreenshotPreviewForCapture;
    // Shows again a preview stack that was hidden for a capture; nothing when none was.
    std::function<void()> restoreSuspendedScreenshotPreview;
    // Closes the preview stack and drops its entries.
    std::function<void()> dismissScreenshotPreview;

    // Offers the recordings rescued at launch; answers the task of its prompt, none when nothing is
    // offered.
    std::function<std::optional<std::shared_future<void>>()> startRecordingRescuePrompt;
};

}
