#pragma once

#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace kestrovane::test {

// Maps a window that shows the named text cursor ("xterm"), as a terminal or an editor does, and
// waits until the server has it. Tests that call it link Xfixes.
inline Window showTextCursorWindow(Display* display, int x, int y, unsigned width, unsigned height)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
    const Cursor text = XCreateFontCursor(display, XC_xterm);
    XFixesSetCursorName(display, text, "xterm");
    XDefineCursor(display, window, text);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

}
