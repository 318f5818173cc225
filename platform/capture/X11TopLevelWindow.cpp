#include "platform/capture/X11TopLevelWindow.h"

#include "platform/capture/X11WindowProperty.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <vector>

namespace kestrovane {

namespace {

bool contains(const Window* windows, unsigned count, Window window)
{
    return std::find(windows, windows + count, window) != windows + count;
}

std::vector<Window> childrenOf(Display* display, Window window)
{
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) && children)
        found.assign(children, children + count);
    if (children)
        XFree(children);
    return found;
}

bool isManagedClient(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "WM_STATE", False);
    return X11WindowProperty::read(display, window, state, state, 2).format == 32;
}

// Frames hold their client a level or two down (a border, a title bar beside it); deeper windows are
// the client's own.
constexpr int deepestFrameNesting = 3;

std::optional<Window> managedClientBelow(Display* display, Window window, int depth)
{
    if (depth > deepestFrameNesting)
        return std::nullopt;
    const auto children = childrenOf(display, window);
    for (const Window child : children) {
        if (isManagedClient(display, child))
            return child;
    }
    for (const Window child : children) {
        if (auto client = managedClientBelow(display, child, depth + 1))
            return client;
    }
    return std::nullopt;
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
    if (std::find(clients.begin(), clients.end(), window) == clients.end() && !isManagedClient(display, window))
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

bool x11WindowManagerKeepsLists(Display* display, Window root)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto named = X11WindowProperty::read(display, root, check, XA_WINDOW, 1).longs();
    if (named.empty() || named.front() == None)
        return false;
    // A check window that is gone answers nothing: the request fails and the property reads empty.
    const auto self = X11WindowProperty::read(display, static_cast<Window>(named.front()), check, XA_WINDOW, 1).longs();
    return !self.empty() && self.front() == named.front();
}

Window x11ClientOf(Display* display, Window topLevel)
{
    if (isManagedClient(display, topLevel))
        return topLevel;
    return managedClientBelow(display, topLevel, 1).value_or(topLevel);
}

}
