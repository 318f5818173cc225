#include "platform/capture/X11KeptConnection.h"

#include <poll.h>

namespace kestrovane {

namespace {

// A server gone since the last request leaves its socket readable at its end: reading what waits
// there, without blocking, marks the connection lost. A kept connection selects no events, so whatever
// the server sent unasked (a mapping change goes to every client) is dropped.
void readWithoutWaiting(X11Connection& connection)
{
    Display* display = connection.display();
    pollfd socket { .fd = ConnectionNumber(display), .events = POLLIN, .revents = 0 };
    if (poll(&socket, 1, 0) <= 0)
        return;
    while (!connection.isLost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

}

X11KeptConnection::Use X11KeptConnection::use(const std::string& displayName)
{
    const char* named = XDisplayName(displayName.empty() ? nullptr : displayName.c_str());
    const std::string resolved = named ? named : "";
    // Looked at before it is let go too: a connection found lost is left open, not closed on a
    // server that is gone.
    if (m_connection && !m_connection->isLost()) {
        readWithoutWaiting(*m_connection);
        if (!m_connection->isLost() && resolved == m_displayName)
            return { *m_connection, false };
    }
    m_connection.reset();
    m_displayName = resolved;
    m_connection = std::make_unique<X11Connection>(X11Connection::open(resolved));
    return { *m_connection, true };
}

}
