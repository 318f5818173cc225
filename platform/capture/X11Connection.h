#pragma once

#include "platform/capture/X11DisplayHandle.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

// A connection to an X display that survives the server going away: Xlib's default reaction to a lost
// connection is to end the process, which a tracker must never do. Once lost, isLost() answers true
// and the owner stops using the connection.
class X11Connection {
public:
    X11Connection() = default;
    // A lost connection is left open: Xlib may still hold its lock from the failed call, and closing
    // it would wait for that lock forever. Its memory is what a lost server costs.
    ~X11Connection();
    X11Connection(X11Connection&&) = default;
    X11Connection& operator=(X11Connection&&) = default;

    // DISPLAY when the name is empty; an empty connection when the display cannot be reached.
    static X11Connection open(const std::string& displayName = {});

    Display* display() const { return m_display.get(); }

    struct PointerQuery {
        int rootX = 0;
        int rootY = 0;
        // The child of the window asked about that holds the pointer; None when there is none.
        Window child = None;
    };
    // Where the pointer is, relative to a window (the root window when None); none when the pointer is
    // on another screen or the connection is lost.
    std::optional<PointerQuery> queryPointer(Window = None) const;
    // Also once the connection's XCB side has seen it end, which Xlib learns only at its next call.
    bool isLost() const;

private:
    // Declared before the display, so that it outlives the handle's close.
    std::unique_ptr<std::atomic<bool>> m_lost;
    X11DisplayHandle m_display;
};

}
