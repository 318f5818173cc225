#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace kestrovane {

struct X11DisplayCloser {
    // Under the X11ExtensionLock: closing frees the display's entries in the extensions' shared tables.
    void operator()(Display*) const;
};
// A connection to an X display, closed when the handle goes away.
using X11DisplayHandle = std::unique_ptr<Display, X11DisplayCloser>;

}
