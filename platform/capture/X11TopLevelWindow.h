#pragma once

#include <X11/Xlib.h>

#include <optional>

namespace kestrovane {

// The window that stands for a window on the screen: the window itself when it is a child of the
// root, else the frame the window manager put around a client it lists (_NET_CLIENT_LIST) or marks as
// managed (WM_STATE). None for anything else, so that no request is made of a window that is no live
// top-level one.
std::optional<Window> x11TopLevelFrame(Display*, Window root, Window window);

// Whether a window manager that keeps the desktop's window lists on the root runs now: the root names
// a check window (_NET_SUPPORTING_WM_CHECK) that names itself. A window manager that has ended leaves
// its lists behind on the root, naming windows as they were then.
bool x11WindowManagerKeepsLists(Display*, Window root);

// The client a child of the root shows: the child itself, or, when it is a frame a window manager put
// around a client, the window inside it that the manager marked with WM_STATE. Without a window
// manager no window carries WM_STATE, and each child of the root is its own client.
Window x11ClientOf(Display*, Window topLevel);

}
