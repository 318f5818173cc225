#pragma once

#include <X11/Xlib.h>

namespace kestrovane {

// Keeps the errors of a capture connection from ending the process. Xlib's error handler is
// process-wide, so a connection registers here while it lives: its protocol errors (a window destroyed
// between two requests, a pixmap that no longer matches) are noted for it, and a lost connection sets
// its flag instead of calling exit(). Errors of other connections go to the handler installed before.
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display*);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // The code of the last protocol error since the previous call, 0 when there was none. Syncs first,
    // so errors of the requests made so far have arrived.
    int takeError();
    bool connectionLost() const;

private:
    Display* m_display;
};

}
