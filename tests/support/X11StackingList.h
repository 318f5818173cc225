#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace kestrovane::test {

// Publishes the stacking list, bottom first, as a running window manager keeps it on the root, with the
// check window (_NET_SUPPORTING_WM_CHECK, naming itself) that tells a live manager from one that has
// ended. The check window is made once on a connection of its own and outlives it, so that the list is
// taken as live for the rest of the server's life, whichever connection the caller closes.
inline void publishStackingList(const std::vector<unsigned long>& bottomFirst)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const Window root = DefaultRootWindow(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Window checkWindow = None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data && count == 1)
        checkWindow = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    if (checkWindow == None) {
        XSetCloseDownMode(display, RetainPermanent);
        checkWindow = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
        const unsigned long self = checkWindow;
        for (const Window named : { checkWindow, root })
            XChangeProperty(display, named, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&self), 1);
    }
    XChangeProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(bottomFirst.data()), static_cast<int>(bottomFirst.size()));
    XSync(display, False);
    XCloseDisplay(display);
}

}
