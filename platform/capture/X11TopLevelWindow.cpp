#include "platform/capture/X11TopLevelWindow.h"

#include "platform/capture/X11WindowProperty.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace kestrovane {

namespace {

bool contains(const Window* windows, unsigned count, Window window)
{
    return std::find(windows, windows + count, window) != windows + count;
}

}

std::optional<Window> x11TopLevelFrame(Display* display, Window root, Window window)
{
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        const bool topLevel = contains(children, count, window);
        XFree(children);
        if (topLevel)
            return window;
    }
    const auto clients = X11WindowProperty::read(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW).longs();
    if (std::find(clients.begin(), clients.end(), window) == clients.end())
        return std::nullopt;
    for (Window current = window;;) {
        children = nullptr;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return current;
        current = parent;
    }
}

}
