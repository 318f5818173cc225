#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace kestrovane {

struct X11DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
// A connection to an X display, closed when the handle goes away.
using X11DisplayHandle = std::unique_ptr<Display, X11DisplayCloser>;

}
