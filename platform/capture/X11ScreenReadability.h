#pragma once

#include <memory>
#include <mutex>
#include <string>

// Xlib's display, named without Xlib's header and the macros it defines.
struct _XDisplay;

namespace kestrovane {

class X11KeptConnection;

// Whether the screen of a display can be read, for those that ask often: one pixel of the root window
// read, which is all the access X11 ever checks, on a connection kept between calls (X11KeptConnection)
// instead of a new one each time. The pixel is read on every call, so the answer is the server's now.
class X11ScreenReadability {
public:
    X11ScreenReadability();
    ~X11ScreenReadability();
    X11ScreenReadability(const X11ScreenReadability&) = delete;
    X11ScreenReadability& operator=(const X11ScreenReadability&) = delete;

    // Throws CaptureStreamError (displayUnavailable) as X11ShareableContent::read does: "No X display
    // could be reached…" when there is no display, "The X display's screen could not be read." when
    // its pixel cannot be read.
    void verify(const std::string& displayName = {});

    // The first of those errors, for the display named (DISPLAY when the name is empty).
    [[noreturn]] static void failUnreachable(const std::string& displayName);
    // Reads one pixel of the root window of the display open; throws the second error when it cannot.
    static void verifyRootPixel(_XDisplay*);

private:
    std::mutex m_lock;
    std::unique_ptr<X11KeptConnection> m_display;
};

}
