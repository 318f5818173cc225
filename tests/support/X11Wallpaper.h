#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>

namespace kestrovane::test {

// A wallpaper of one colour on the test's X server, published as a desktop's wallpaper setter publishes
// one: a pixmap that is the root's background and is named in the root's _XROOTPMAP_ID, which compositing
// managers draw under the windows. The pixmap is the object's connection's: it lasts while the object does.
class X11Wallpaper {
public:
    explicit X11Wallpaper(std::uint32_t colour) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        const Window root = DefaultRootWindow(m_display);
        const Pixmap paper = XCreatePixmap(m_display, root, 16, 16, static_cast<unsigned>(DefaultDepth(m_display, DefaultScreen(m_display))));
        GC context = XCreateGC(m_display, paper, 0, nullptr);
        XSetForeground(m_display, context, colour);
        XFillRectangle(m_display, paper, context, 0, 0, 16, 16);
        XFreeGC(m_display, context);
        XSetWindowBackgroundPixmap(m_display, root, paper);
        XClearWindow(m_display, root);
        XChangeProperty(m_display, root, XInternAtom(m_display, "_XROOTPMAP_ID", False), XA_PIXMAP, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&paper), 1);
        XSync(m_display, False);
    }
    ~X11Wallpaper()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    X11Wallpaper(const X11Wallpaper&) = delete;
    X11Wallpaper& operator=(const X11Wallpaper&) = delete;

    bool published() const { return m_display != nullptr; }

private:
    Display* m_display;
};

}
