#pragma once

#include "app/state/permissions/PermissionProbe.h"

namespace kestrovane {

// The capture permission gate's questions on this desktop: the screen may be captured when the X
// display offers shared-memory images and compositing (never in a Wayland session), and the user's
// input may be followed when the input layer of the cursor and keystroke trackers is there (XInput 2
// raw events, else RECORD). Neither asks anything; both can only be mended by an X11 session. The
// microphone is what the sound server allows, the camera what its capture nodes allow (none is no camera).
PermissionProbe applicationPermissionProbe();

}
