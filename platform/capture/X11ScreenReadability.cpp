#include "platform/capture/X11ScreenReadability.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11KeptConnection.h"

#include <X11/Xutil.h>

namespace kestrovane {

namespace {

bool readsRootPixel(Display* display)
{
    XImage* pixel = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (!pixel)
        return false;
    XDestroyImage(pixel);
    return true;
}

void verifyOn(const X11Connection& connection, const std::string& displayName)
{
    if (!connection.display())
        X11ScreenReadability::failUnreachable(displayName);
    X11ScreenReadability::verifyRootPixel(connection.display());
}

}

X11ScreenReadability::X11ScreenReadability()
    : m_display(std::make_unique<X11KeptConnection>())
{
}

X11ScreenReadability::~X11ScreenReadability() = default;

void X11ScreenReadability::verify(const std::string& displayName)
{
    std::lock_guard guard(m_lock);
    const auto kept = m_display->use(displayName);
    try {
        verifyOn(kept.connection, displayName);
        return;
    } catch (const CaptureStreamError&) {
        if (kept.opened || !kept.connection.isLost())
            throw;
    }
    // The server went away after the use looked: the answer is what a new connection finds now, as
    // for a caller that opens one per call.
    verifyOn(m_display->use(displayName).connection, displayName);
}

void X11ScreenReadability::failUnreachable(const std::string& displayName)
{
    failCapture(CaptureStreamError::displayUnavailable,
        "No X display could be reached" + (displayName.empty() ? std::string() : " at " + displayName) + ".");
}

void X11ScreenReadability::verifyRootPixel(_XDisplay* display)
{
    if (!readsRootPixel(display))
        failCapture(CaptureStreamError::displayUnavailable, "The X display's screen could not be read.");
}

}
