#pragma once

#include "app/state/recorders/AreaSelectionObservability.h"

namespace kestrovane {

// The capture flow's entries: area screenshots from the toolbar, the menu and the hot key, and the
// area selection of a recording.
class CaptureFlowCoordinating {
public:
    virtual ~CaptureFlowCoordinating() = default;

    virtual void triggerAreaScreenshot(AreaSelectionObservability::EntrySource) = 0;
    virtual void triggerHotkeyAreaScreenshot() = 0;
    virtual void beginAreaSelectionFromHome() = 0;
    // Ends the hot-key area screenshot and its countdown; brings the toolbar back unless told not to.
    virtual void cancelHotkeyAreaScreenshot(bool keepToolbarHidden) = 0;
    // Ends an area selection still waiting for its capture, when another surface takes the screen.
    virtual void settlePendingAreaSelectionForOwnershipTransition() = 0;
};

}
