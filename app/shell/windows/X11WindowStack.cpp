#include "app/shell/windows/X11WindowStack.h"

#include "app/ui/kit/Utilities/X11WindowHints.h"
#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ErrorTrap.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace kestrovane {

namespace {

// The source of a request made by an application.
constexpr long fromApplication = 1;

}

struct X11WindowStack::Connection {
    ::Display* display;
    // A window may go away between two requests; its errors must not end the process.
    X11ErrorTrap trap;
    Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // The window-manager hints go over the same connection, so they keep their order with the rest.
    X11WindowHints hints { XGetXCBConnection(display), DefaultScreen(display) };

    explicit Connection(::Display* opened)
        : display(opened)
        , trap(opened)
    {
    }
    ~Connection() { X11DisplayCloser {}(display); }

    Window root() const { return DefaultRootWindow(display); }

    std::optional<XWindowAttributes> attributes(WindowID window)
    {
        XWindowAttributes attributes {};
        const Status status = XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
        if (trap.takeError() != 0 || status == 0)
            return std::nullopt;
        return attributes;
    }

    // A request to the window manager about one of our windows, as the window-manager hints define it.
    void sendToWindowManager(WindowID window, Atom type, long first, long second, long third)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        event.xclient.data.l[2] = third;
        event.xclient.data.l[3] = fromApplication;
        XSendEvent(display, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
};

X11WindowStack::X11WindowStack()
{
    if (::Display* display = XOpenDisplay(nullptr))
        m_connection = std::make_unique<Connection>(display);
}

X11WindowStack::~X11WindowStack() = default;

bool X11WindowStack::isAvailable() const
{
    return m_connection && !m_connection->trap.connectionLost();
}

bool X11WindowStack::anyViewable(const std::set<WindowID>& windows)
{
    if (!isAvailable())
        return false;
    // The round trip makes the server answer for everything sent before it.
    XSync(m_connection->display, False);
    return std::any_of(windows.begin(), windows.end(), [&](WindowID window) {
        const auto attributes = m_connection->attributes(window);
        return attributes && attributes->map_state == IsViewable;
    });
}

int X11WindowStack::level(WindowID window) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.window == window; });
    return found == m_entries.end() ? 0 : found->level;
}

void X11WindowStack::moveToTopOfItsLevel(WindowID window, int level)
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.window == window; });
    if (level > 0)
        m_entries.push_back({ window, level });
}

void X11WindowStack::setLevel(WindowID window, int level)
{
    if (!isAvailable())
        return;
    const int previous = this->level(window);
    moveToTopOfItsLevel(window, level);
    if ((previous > 0) != (level > 0))
        setStaysOnTop(window, level > 0);
    if (m_connection->attributes(window).value_or(XWindowAttributes {}).map_state == IsViewable) {
        XRaiseWindow(m_connection->display, static_cast<Window>(window));
        // Taken here, so that a window destroyed meanwhile is not blamed on the next request.
        if (m_connection->trap.takeError() == BadWindow) {
            forget(window);
            return;
        }
        raiseLevelsAbove(level);
    }
    XFlush(m_connection->display);
}

void X11WindowStack::setStaysOnTop(WindowID window, bool staysOnTop)
{
    m_connection->hints.setStaysOnTop(static_cast<X11WindowHints::WindowID>(window), staysOnTop);
}

void X11WindowStack::setSticky(WindowID window, bool sticky)
{
    if (!isAvailable())
        return;
    m_connection->hints.setOnAllDesktops(static_cast<X11WindowHints::WindowID>(window), sticky);
}

void X11WindowStack::raiseLevelsAbove(int level)
{
    std::vector<Entry> higher;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(higher), [&](const Entry& entry) { return entry.level > level; });
    std::stable_sort(higher.begin(), higher.end(), [](const Entry& left, const Entry& right) { return left.level < right.level; });
    for (const auto& entry : higher) {
        XRaiseWindow(m_connection->display, static_cast<Window>(entry.window));
        // A window destroyed since it was given its level leaves the stack.
        if (m_connection->trap.takeError() == BadWindow)
            forget(entry.window);
    }
}

void X11WindowStack::orderFrontRegardless(WindowID window)
{
    if (!isAvailable())
        return;
    const int level = this->level(window);
    moveToTopOfItsLevel(window, level);
    XMapRaised(m_connection->display, static_cast<Window>(window));
    if (m_connection->trap.takeError() == BadWindow) {
        forget(window);
        return;
    }
    raiseLevelsAbove(level);
    XFlush(m_connection->display);
}

void X11WindowStack::activate(WindowID window)
{
    if (!isAvailable())
        return;
    orderFrontRegardless(window);
    m_connection->sendToWindowManager(window, m_connection->activeWindow, fromApplication, CurrentTime, 0);
    XFlush(m_connection->display);
}

void X11WindowStack::forget(WindowID window)
{
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.window == window; });
}

}
