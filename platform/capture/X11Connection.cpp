#include "platform/capture/X11Connection.h"

#include <X11/Xlib-xcb.h>

#include <mutex>
#include <vector>

namespace kestrovane {

namespace {

// Xlib's default handler ends the process itself; this one leaves the decision to each connection's
// exit handler, which for connections other than ours is still Xlib's exit.
int returnFromIOError(Display*)
{
    return 0;
}

void noteConnectionLost(Display*, void* lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

}

X11Connection::~X11Connection()
{
    if (!m_display || !isLost())
        return;
    // Kept where the process can still reach them, for the life of the process.
    static std::mutex lock;
    static auto* abandoned = new std::vector<Display*>();
    std::lock_guard guard(lock);
    abandoned->push_back(m_display.release());
}

bool X11Connection::isLost() const
{
    return !m_lost || m_lost->load() || xcb_connection_has_error(XGetXCBConnection(m_display.get()));
}

X11Connection X11Connection::open(const std::string& displayName)
{
    static std::once_flag replaced;
    std::call_once(replaced, [] { XSetIOErrorHandler(returnFromIOError); });
    X11Connection connection;
    connection.m_display.reset(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!connection.m_display)
        return connection;
    connection.m_lost = std::make_unique<std::atomic<bool>>(false);
    XSetIOErrorExitHandler(connection.m_display.get(), noteConnectionLost, connection.m_lost.get());
    return connection;
}

std::optional<X11Connection::PointerQuery> X11Connection::queryPointer(Window window) const
{
    if (isLost())
        return std::nullopt;
    Display* connection = display();
    Window root = None;
    PointerQuery query;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    const Window asked = window == None ? DefaultRootWindow(connection) : window;
    if (!XQueryPointer(connection, asked, &root, &query.child, &query.rootX, &query.rootY, &windowX, &windowY, &mask) || isLost())
        return std::nullopt;
    return query;
}

}
