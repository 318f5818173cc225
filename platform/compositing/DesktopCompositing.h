#pragma once

#include "platform/signal/Signal.h"

struct xcb_connection_t;

namespace kestrovane {

// Whether the desktop composites its windows. Only then does the clear part of a window with an alpha
// channel show what lies beneath it; an X server without a compositing manager shows it black.
class DesktopCompositing {
public:
    // Whether a compositing manager owns the screen's _NET_WM_CM_S<screen> selection, as it does while
    // it runs; false where the question cannot be asked.
    static bool x11HasCompositingManager(xcb_connection_t*, int screenNumber);
    // The application's own desktop: on X11 the selection of the toolkit's screen, asked afresh each
    // time; a Wayland display server is its own compositor; any other platform (offscreen) shows no
    // translucent windows. Main thread only.
    static bool applicationIsComposited();
    // Emitted on the main thread as the application's X screen gains or loses its compositing manager
    // (XFixes tells of the changes of the selection's owner); none off X11. It lives as long as the
    // application object.
    static const Signal<>* applicationChanges();
};

}
