#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// A second client of the test's X server: it makes the windows the code under test works on, reads
// back their stacking, and can stand in for a window manager that only listens.
class X11TestClient {
public:
    X11TestClient() : m_display(XOpenDisplay(nullptr)) { }
    ~X11TestClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    X11TestClient(const X11TestClient&) = delete;
    X11TestClient& operator=(const X11TestClient&) = delete;

    ::Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    Window window(bool mapped, Window parent = None)
    {
        const Window window = XCreateSimpleWindow(m_display, parent == None ? root() : parent, 10, 10, 100, 80, 0, 0, 0);
        if (mapped)
            XMapWindow(m_display, window);
        XSync(m_display, False);
        return window;
    }
    void unmap(Window window)
    {
        XUnmapWindow(m_display, window);
        XSync(m_display, False);
    }
    void destroy(Window window)
    {
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }

    // The root's children among the given windows, bottom first.
    std::vector<Window> stacking(const std::vector<Window>& among)
    {
        XSync(m_display, False);
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> order;
        if (XQueryTree(m_display, root(), &rootReturn, &parent, &children, &count)) {
            for (unsigned index = 0; index < count; ++index) {
                for (Window window : among) {
                    if (children[index] == window)
                        order.push_back(window);
                }
            }
        }
        if (children)
            XFree(children);
        return order;
    }

    // The given windows in the order of the root's children that hold them (each window itself, or the
    // frame a window manager put it in), bottom first; a window not on the root, or gone, is left out.
    std::vector<Window> stackingOfTopLevels(const std::vector<Window>& among)
    {
        std::vector<Window> topLevels;
        for (Window window : among)
            topLevels.push_back(topLevelOf(window));
        const auto order = stacking(topLevels);
        std::vector<Window> result;
        for (std::size_t position = 0; position < order.size(); ++position) {
            if (std::find(order.begin(), order.begin() + position, order[position]) != order.begin() + position)
                continue;
            for (std::size_t index = 0; index < among.size(); ++index) {
                if (topLevels[index] == order[position])
                    result.push_back(among[index]);
            }
        }
        return result;
    }

    // The root's child that holds the window; None for a window that does not exist.
    Window topLevelOf(Window window)
    {
        const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        Window current = window;
        while (current != None) {
            Window rootReturn = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            const Status found = XQueryTree(m_display, current, &rootReturn, &parent, &children, &count);
            if (children)
                XFree(children);
            if (!found) {
                current = None;
                break;
            }
            if (parent == rootReturn)
                break;
            current = parent;
        }
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return current;
    }

    // From now on, requests to the window manager come to this client.
    void actAsWindowManager()
    {
        XSelectInput(m_display, root(), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display, False);
    }

    // The client messages the window manager has received, in order. Whoever sent them must have
    // had a round trip with the server first, so that they are all delivered.
    std::vector<XClientMessageEvent> drainClientMessages()
    {
        XSync(m_display, False);
        std::vector<XClientMessageEvent> messages;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage)
                messages.push_back(event.xclient);
        }
        return messages;
    }

    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    // The items of a window's 32-bit property; empty without it.
    std::vector<unsigned long> property32(Window window, const char* name)
    {
        XSync(m_display, False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        if (XGetWindowProperty(m_display, window, atom(name), 0, 64, False, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
            && data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return items;
    }

    // The atoms of a window's _NET_WM_STATE.
    std::vector<Atom> netWMState(Window window)
    {
        const auto items = property32(window, "_NET_WM_STATE");
        return { items.begin(), items.end() };
    }

    // The window's depth in bits; 0 for a window that does not exist.
    int depth(Window window)
    {
        XWindowAttributes attributes {};
        const auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        const Status found = XGetWindowAttributes(m_display, window, &attributes);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return found ? attributes.depth : 0;
    }

private:
    ::Display* m_display;
};

}
