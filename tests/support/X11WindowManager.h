#pragma once

#include "tests/support/SpawnedProgram.h"
#include "tests/support/Patience.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <poll.h>

namespace kestrovane::test {

// openbox on the test's X server, ended with the object: for tests of how windows fare under a window
// manager.
class X11WindowManager {
public:
    X11WindowManager() : m_program({ "openbox", "--sm-disable" }) { }

    pid_t pid() const { return m_program.pid(); }

    // Whether the window manager answers from its event loop, within the patience. The stacking list it
    // puts on the root is not enough: openbox publishes it while starting, and may then read requests
    // into its client library's queue and sleep in poll until some later event wakes it, so a window
    // mapped in that moment stays unmapped. A frame-extents request is answered from the event loop
    // only, and handling it drains whatever was queued. The request is sent again while unanswered,
    // since it can itself be caught in that queue; each one wakes the loop.
    bool ready() const
    {
        if (pid() <= 0)
            return false;
        ::Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, probe, PropertyChangeMask);
        const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            XEvent message {};
            message.xclient.type = ClientMessage;
            message.xclient.window = probe;
            message.xclient.message_type = request;
            message.xclient.format = 32;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
            XFlush(display);
            answered = propertyChanges(display, probe, extents, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(250)));
        }
        XDestroyWindow(display, probe);
        XCloseDisplay(display);
        return answered;
    }

private:
    SpawnedProgram m_program;

    // Whether the window's property changed before the deadline.
    static bool propertyChanges(::Display* display, Window window, Atom property, std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == property)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd connection { ConnectionNumber(display), POLLIN, 0 };
            ::poll(&connection, 1, static_cast<int>(left));
        }
    }
};

}
