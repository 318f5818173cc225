#pragma once

#include "platform/capture/X11KeptConnection.h"

#include <X11/Xlib.h>

#include <mutex>
#include <string>

namespace kestrovane {

// Whether the screen of a display can be read, for those that ask often: one pixel of the root window
// read, which is all the access X11 ever checks, on a connection kept between calls (X11KeptConnection)
// instead of a new one each time. The pixel is read on every call, so the answer is the server's now.
class X11ScreenReadability {
public:
    // Throws CaptureStreamError (displayUnavailable) as X11ShareableContent::read does: "No X display
    // could be reached…" when there is no display, "The X display's screen could not be read." when
    // its pixel cannot be read.
    void verify(const std::string& displayName = {});

    // The first of those errors, for the display named (DISPLAY when the name is empty).
    [[noreturn]] static void failUnreachable(const std::string& displayName);
    // Reads one pixel of the root window of the display open; throws the second error when it cannot.
    static void verifyRootPixel(Display*);

private:
    std::mutex m_lock;
    X11KeptConnection m_display;
};

}
