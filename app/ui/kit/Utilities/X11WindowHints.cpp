#include "app/ui/kit/Utilities/X11WindowHints.h"

#include <QGuiApplication>
#include <QObject>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <cstdlib>

namespace kestrovane {

namespace {

// The hints of the toolkit's connection, owned by the application object so that they never outlive
// the connection.
class ApplicationHints final : public QObject {
public:
    ApplicationHints(xcb_connection_t* connection, int screen, QObject* application)
        : QObject(application)
        , hints(connection, screen)
    {
        setObjectName("kestrovaneX11WindowHints");
    }
    X11WindowHints hints;
};

// A checked request's error, if any, is dropped: the window may be gone, which is no fault here.
void discardError(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    std::free(xcb_request_check(connection, cookie));
}

// Where a reply's error goes: taken and dropped, never to the toolkit's event queue.
class DroppedError {
public:
    DroppedError() = default;
    DroppedError(const DroppedError&) = delete;
    DroppedError& operator=(const DroppedError&) = delete;
    ~DroppedError() { std::free(m_error); }
    operator xcb_generic_error_t**() { return &m_error; }

private:
    xcb_generic_error_t* m_error = nullptr;
};

}

struct X11WindowHints::Connection {
    xcb_connection_t* connection;
    int screen;
    xcb_ewmh_connection_t ewmh {};
    bool hasAtoms = false;

    Connection(xcb_connection_t* opened, int screenNumber)
        : connection(opened)
        , screen(screenNumber)
    {
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh);
        hasAtoms = cookies && xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
    }
    ~Connection()
    {
        if (hasAtoms)
            xcb_ewmh_connection_wipe(&ewmh);
    }
};

X11WindowHints::X11WindowHints(xcb_connection_t* connection, int screenNumber)
    : m_connection(std::make_unique<Connection>(connection, screenNumber))
{
}

X11WindowHints::~X11WindowHints() = default;

X11WindowHints* X11WindowHints::application()
{
    auto* application = QCoreApplication::instance();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!application || !x11 || !x11->connection())
        return nullptr;
    auto* holder = application->findChild<ApplicationHints*>("kestrovaneX11WindowHints", Qt::FindDirectChildrenOnly);
    if (!holder) {
        // Qt's windows are on the default screen of its display.
        holder = new ApplicationHints(x11->connection(), 0, application);
    }
    return holder->hints.m_connection->hasAtoms ? &holder->hints : nullptr;
}

std::optional<bool> X11WindowHints::isMapped(WindowID window) const
{
    auto* connection = m_connection->connection;
    auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), DroppedError());
    if (!attributes)
        return std::nullopt;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    return mapped;
}

void X11WindowHints::setStaysOnTop(WindowID window, bool staysOnTop)
{
    setState(window, aboveAtom(), staysOnTop);
}

void X11WindowHints::setOnAllDesktops(WindowID window, bool onAll)
{
    setState(window, stickyAtom(), onAll);
    setDesktop(window, onAll);
}

void X11WindowHints::setSkipsTaskbarAndPager(WindowID window, bool skips)
{
    setState(window, skipTaskbarAtom(), skips);
    setState(window, skipPagerAtom(), skips);
}

void X11WindowHints::setState(WindowID window, std::uint32_t atom, bool on)
{
    auto& connection = *m_connection;
    const auto mapped = isMapped(window);
    if (!mapped)
        return;
    if (*mapped) {
        xcb_ewmh_request_change_wm_state(&connection.ewmh, connection.screen, window, on ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE, atom,
            0, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
        xcb_flush(connection.connection);
        return;
    }
    auto atoms = states(window);
    std::erase(atoms, atom);
    if (on)
        atoms.push_back(atom);
    discardError(connection.connection, xcb_ewmh_set_wm_state_checked(&connection.ewmh, window, static_cast<std::uint32_t>(atoms.size()), atoms.data()));
}

// Window managers keep a window on every desktop by its desktop number as well as by the sticky state;
// some heed only one of the two. Taken off every desktop, a window goes to the current one.
void X11WindowHints::setDesktop(WindowID window, bool allOfThem)
{
    auto& connection = *m_connection;
    const auto mapped = isMapped(window);
    if (!mapped)
        return;
    std::uint32_t current = 0;
    if (!allOfThem)
        xcb_ewmh_get_current_desktop_reply(&connection.ewmh, xcb_ewmh_get_current_desktop(&connection.ewmh, connection.screen), &current, DroppedError());
    const std::uint32_t desktop = allOfThem ? allDesktops : current;
    if (*mapped) {
        xcb_ewmh_request_change_wm_desktop(&connection.ewmh, connection.screen, window, desktop, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
        xcb_flush(connection.connection);
    } else if (allOfThem) {
        discardError(connection.connection, xcb_ewmh_set_wm_desktop_checked(&connection.ewmh, window, desktop));
    } else {
        discardError(connection.connection, xcb_delete_property_checked(connection.connection, window, connection.ewmh._NET_WM_DESKTOP));
    }
}

std::vector<std::uint32_t> X11WindowHints::states(WindowID window) const
{
    auto& connection = *m_connection;
    xcb_ewmh_get_atoms_reply_t reply {};
    if (!xcb_ewmh_get_wm_state_reply(&connection.ewmh, xcb_ewmh_get_wm_state(&connection.ewmh, window), &reply, DroppedError()))
        return {};
    std::vector<std::uint32_t> atoms(reply.atoms, reply.atoms + reply.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&reply);
    return atoms;
}

std::optional<std::uint32_t> X11WindowHints::desktop(WindowID window) const
{
    auto& connection = *m_connection;
    std::uint32_t desktop = 0;
    if (!xcb_ewmh_get_wm_desktop_reply(&connection.ewmh, xcb_ewmh_get_wm_desktop(&connection.ewmh, window), &desktop, DroppedError()))
        return std::nullopt;
    return desktop;
}

std::uint32_t X11WindowHints::aboveAtom() const
{
    return m_connection->ewmh._NET_WM_STATE_ABOVE;
}

std::uint32_t X11WindowHints::stickyAtom() const
{
    return m_connection->ewmh._NET_WM_STATE_STICKY;
}

std::uint32_t X11WindowHints::skipTaskbarAtom() const
{
    return m_connection->ewmh._NET_WM_STATE_SKIP_TASKBAR;
}

std::uint32_t X11WindowHints::skipPagerAtom() const
{
    return m_connection->ewmh._NET_WM_STATE_SKIP_PAGER;
}

}
