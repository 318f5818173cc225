#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace kestrovane {

// The window that stands for a window on the screen: the window itself when it is a child of the
// root, else the frame the window manager put around a client it lists (_NET_CLIENT_LIST). None for
// anything else, so that no request is made of a window that is no live top-level one.
std::optional<Window> x11TopLevelFrame(Display*, Window root, Window window);

}
