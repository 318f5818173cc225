#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace kestrovane {

// The window-manager hints (EWMH) of our windows on an X11 desktop: staying above ordinary windows
// (_NET_WM_STATE_ABOVE) and showing on every workspace (_NET_WM_STATE_STICKY with _NET_WM_DESKTOP
// 0xFFFFFFFF). On a window that is not mapped a hint goes into its properties, which the window manager
// reads as it maps the window; on a mapped one it is a request to the window manager, which may not
// listen (without a window manager nothing changes). A window that is gone is passed over. Main
// thread only.
class X11WindowHints {
public:
    using WindowID = std::uint32_t;
    // The desktop number that stands for every desktop.
    static constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

    // Over a connection that the caller keeps open, for windows of that screen.
    X11WindowHints(xcb_connection_t*, int screenNumber);
    ~X11WindowHints();
    X11WindowHints(const X11WindowHints&) = delete;
    X11WindowHints& operator=(const X11WindowHints&) = delete;

    // Over the toolkit's own connection while the application runs on X11 (it lives as long as the
    // application object); none on another platform, as offscreen.
    static X11WindowHints* application();

    void setStaysOnTop(WindowID, bool);
    // On every desktop, or back on the current one.
    void setOnAllDesktops(WindowID, bool);
    // Left out of task bars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER), or listed again.
    void setSkipsTaskbarAndPager(WindowID, bool);

    // What the window's properties say now, after a round trip.
    std::vector<std::uint32_t> states(WindowID) const;
    std::optional<std::uint32_t> desktop(WindowID) const;
    std::uint32_t aboveAtom() const;
    std::uint32_t stickyAtom() const;
    std::uint32_t skipTaskbarAtom() const;
    std::uint32_t skipPagerAtom() const;

private:
    struct Connection;

    // Adds or removes one _NET_WM_STATE atom.
    void setState(WindowID, std::uint32_t atom, bool);
    void setDesktop(WindowID, bool allOfThem);
    // Whether the window exists and whether it is mapped.
    std::optional<bool> isMapped(WindowID) const;

    std::unique_ptr<Connection> m_connection;
};

}
