#include "app/state/selection/AreaSelectionPresentationBridge.h"

namespace kestrovane::AreaSelectionPresentationBridge {

std::optional<Uuid> registrationID;
Hook presentAreaSelection;
Hook transferSelectionToPreviewTransition;
Hook dismissSelectionForOwnershipTransition;
std::optional<Uuid> activeAreaSelectionID;
std::optional<Uuid> activeWindowSelectionID;
ToolbarBootstrapVisibility toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
bool isCaptureFiring = false;
bool suppressToolbarRestore = false;

bool isSessionActive() { return activeAreaSelectionID.has_value(); }

bool isWindowSessionActive() { return activeWindowSelectionID.has_value(); }

bool isAnySessionActive() { return isSessionActive() || isWindowSessionActive(); }

void endAreaSession(const std::optional<Uuid>& id)
{
    if (activeAreaSelectionID == id)
        activeAreaSelectionID.reset();
}

void endWindowSession(const std::optional<Uuid>& id)
{
    if (activeWindowSelectionID == id)
        activeWindowSelectionID.reset();
}

void unregister(const Uuid& id)
{
    if (registrationID != id)
        return;
    registrationID.reset();
    presentAreaSelection = nullptr;
    transferSelectionToPreviewTransition = nullptr;
    dismissSelectionForOwnershipTransition = nullptr;
}

void callIfInstalled(const Hook& hook)
{
    if (hook)
        hook();
}

}
