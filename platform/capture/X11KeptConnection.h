#pragma once

#include "platform/capture/X11Connection.h"

#include <memory>
#include <string>

namespace kestrovane {

// A connection to the display kept between the reads of one who asks often, for as long as it still
// reaches the server now serving that display: each use resolves the display's name again (DISPLAY
// when it is empty) and looks, without waiting, for the end a gone server leaves on the socket. A
// connection that names another display or has been lost is replaced by a new one; an unreachable
// display leaves an empty connection, tried again at the next use. Not thread-safe: its owner locks.
class X11KeptConnection {
public:
    struct Use {
        X11Connection& connection;
        // Opened by this use: what was learnt on the one before may no longer hold.
        bool opened = false;
    };

    Use use(const std::string& displayName = {});

private:
    std::string m_displayName;
    // Replaced through its destructor, which keeps a lost connection's display open.
    std::unique_ptr<X11Connection> m_connection;
};

}
