#pragma once

#include "tests/support/Patience.h"
#include "tests/support/SpawnedProgram.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace kestrovane::test {

// xcompmgr on the test's X server, ended with the object: a desktop whose windows a compositing
// manager draws, translucent parts and all. xcompmgr draws with XRender alone, which Xvfb has; a
// compositor of OpenGL would want a GPU the machines of the tests do not have.
class X11CompositingManager {
public:
    X11CompositingManager() : m_program({ "xcompmgr", "-n" }) { }

    pid_t pid() const { return m_program.pid(); }

    // Whether it holds the screen's compositing-manager selection within the patience: the one sign a
    // client (ours among them) reads to know that its windows are composited.
    bool ready() const
    {
        if (pid() <= 0)
            return false;
        ::Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        bool owned = false;
        while (!(owned = XGetSelectionOwner(display, selection) != 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XCloseDisplay(display);
        return owned;
    }

private:
    SpawnedProgram m_program;
};

}
