#pragma once

#include "platform/uuid/Uuid.h"

#include <functional>
#include <optional>

namespace kestrovane {

// Whether the toolbar window was visible before a selection request had to bring it up.
enum class ToolbarBootstrapVisibility { none, hidden, visible };

// The process's one registry between the parts that ask for a selection overlay and the home view
// that owns the selection sessions: which area and which window selection session is on screen, the
// hooks the home view installs, and a few facts handed from the request side to the session side.
// There are no instances; the state starts empty (every optional absent, every flag false, the
// toolbar visibility none) and is never torn down. Main thread only, so nothing
// is locked: consistency rests on the identity comparisons of the end and unregister operations.
//
// Registration has no operation of its own: the home view writes registrationID and the three hooks
// when it is shown, a later registration replacing an earlier one, and unregisters with its own
// identity when it goes. A caller of a hook checks that it is installed and does nothing otherwise.
namespace AreaSelectionPresentationBridge {

using Hook = std::function<void()>;

// The identity of the hook owner now registered.
extern std::optional<Uuid> registrationID;
// Opens the area selection for the current capture mode.
extern Hook presentAreaSelection;
// Settles an interrupted area selection with the preview resolution "restore" and hands the window
// selection over to the screenshot-preview transition.
extern Hook transferSelectionToPreviewTransition;
// Settles an interrupted area selection with the preview resolution "discard" and hands the window
// selection to the new owner of the screen.
extern Hook dismissSelectionForOwnershipTransition;
// The area and the window selection session on screen; absent when none is.
extern std::optional<Uuid> activeAreaSelectionID;
extern std::optional<Uuid> activeWindowSelectionID;
// Set when a request had to bring up the toolbar window; its consumers reset it to none.
extern ToolbarBootstrapVisibility toolbarBootstrapVisibility;
// While true, the area session's confirm and cancel handlers do nothing, so one selection is acted on
// once; reset when a new selection starts.
extern bool isCaptureFiring;
// Set by a party that ends an area request and puts the toolbar back itself: the home view then
// settles the selection without showing the toolbar. The home view clears it when the request ends.
extern bool suppressToolbarRestore;

bool isSessionActive();
bool isWindowSessionActive();
bool isAnySessionActive();

// Clears the active area session only when it is this one (two absent identities are equal, an
// absent and a present one are not), so an older session never clears a newer one.
void endAreaSession(const std::optional<Uuid>& id);
// The same for the window session.
void endWindowSession(const std::optional<Uuid>& id);
// When this identity is the registered one, removes it and the three hooks. The session identities,
// the toolbar visibility and the firing flag stay as they are.
void unregister(const Uuid& id);

// Calls the hook when it is installed.
void callIfInstalled(const Hook&);

}

}
