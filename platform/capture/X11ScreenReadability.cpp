#include "platform/capture/X11ScreenReadability.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11KeptConnection.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace kestrovane {

namespace {

[[noreturn]] void failUnreadable()
{
    failCapture(CaptureStreamError::displayUnavailable, "The X display's screen could not be read.");
}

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
    ask(displayName).verify();
}

X11ScreenReadability::Question X11ScreenReadability::ask(const std::string& displayName)
{
    return Question(*this, displayName);
}

// The same request as XGetImage's, sent through the connection's XCB side, which hands the reply, or
// the error, to whoever asks for it by its number, whenever that is.
X11ScreenReadability::Question::Question(X11ScreenReadability& readability, std::string displayName)
    : m_readability(&readability)
    , m_guard(readability.m_lock)
    , m_displayName(std::move(displayName))
{
    const auto kept = readability.m_display->use(m_displayName);
    m_opened = kept.opened;
    Display* display = kept.connection.display();
    if (!display)
        return;
    m_connection = &kept.connection;
    xcb_connection_t* connection = XGetXCBConnection(display);
    m_sequence = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, DefaultRootWindow(display), 0, 0, 1, 1, ~0u).sequence;
    xcb_flush(connection);
}

X11ScreenReadability::Question::Question(Question&& other) noexcept
    : m_readability(other.m_readability)
    , m_guard(std::move(other.m_guard))
    , m_displayName(std::move(other.m_displayName))
    , m_connection(other.m_connection)
    , m_opened(other.m_opened)
    , m_sequence(std::exchange(other.m_sequence, std::nullopt))
{
}

X11ScreenReadability::Question::~Question()
{
    if (m_sequence)
        xcb_discard_reply(XGetXCBConnection(m_connection->display()), *m_sequence);
}

void X11ScreenReadability::Question::verify()
{
    // Whatever the answer, the readability is free again once it is known.
    const auto guard = std::move(m_guard);
    if (!m_connection)
        failUnreachable(m_displayName);
    const auto sequence = std::exchange(m_sequence, std::nullopt);
    xcb_generic_error_t* error = nullptr;
    auto* reply = sequence ? xcb_get_image_reply(XGetXCBConnection(m_connection->display()), xcb_get_image_cookie_t { *sequence }, &error) : nullptr;
    std::free(error);
    if (reply) {
        std::free(reply);
        return;
    }
    if (m_opened || !m_connection->isLost())
        failUnreadable();
    // The server went away after the use looked: the answer is what a new connection finds now, as
    // for a caller that opens one per call.
    verifyOn(m_readability->m_display->use(m_displayName).connection, m_displayName);
}

void X11ScreenReadability::failUnreachable(const std::string& displayName)
{
    failCapture(CaptureStreamError::displayUnavailable,
        "No X display could be reached" + (displayName.empty() ? std::string() : " at " + displayName) + ".");
}

void X11ScreenReadability::verifyRootPixel(_XDisplay* display)
{
    if (!readsRootPixel(display))
        failUnreadable();
}

}
