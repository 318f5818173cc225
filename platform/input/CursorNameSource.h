#pragma once


#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class X11Connection;

// What the X server shows at the pointer: the name of the cursor image on screen (XFixes 2 or later),
// and the process that owns the top-level window under the pointer. One connection, for one strand.
class CursorNameSource {
public:
    ~CursorNameSource();
    CursorNameSource(const CursorNameSource&) = delete;
    CursorNameSource& operator=(const CursorNameSource&) = delete;

    // None when the display (DISPLAY when the name is empty) cannot be reached or lacks XFixes 2.
    static std::unique_ptr<CursorNameSource> open(const std::string& displayName = {});
    // Whether open would answer a source on that connection's display (it has XFixes 2); the connection
    // stays open.
    static bool isAvailable(const X11Connection&);

    // Such as "left_ptr" or "xterm"; none for an unnamed cursor or a lost connection.
    std::optional<std::string> cursorName() const;

    // The process identifier the top-level window under the pointer publishes (_NET_WM_PID on it or on
    // its client window below a window manager's frame); none when there is no such window or it
    // publishes none.
    std::optional<int> pointerWindowProcessID() const;

private:
    explicit CursorNameSource(X11Connection);

    std::unique_ptr<X11Connection> m_connection;
};

}
