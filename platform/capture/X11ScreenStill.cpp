#include "platform/capture/X11ScreenStill.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ErrorTrap.h"
#include "platform/capture/X11ExclusionCompositor.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/capture/X11TopLevelWindow.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string_view>

namespace kestrovane {

namespace {

constexpr int maximumSide = 16384;

struct Connection {
    X11DisplayHandle display;
    std::unique_ptr<X11ErrorTrap> errors;
};

Connection open(const std::string& displayName)
{
    // Under a Wayland compositor an X client sees only other X clients, never the screen itself.
    if (const char* session = std::getenv("XDG_SESSION_TYPE"); session && std::string_view(session) == "wayland")
        failCapture(CaptureStreamError::userDeclined, "This session's screen cannot be captured through X11.");
    Connection connection;
    connection.display.reset(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!connection.display)
        failCapture(CaptureStreamError::userDeclined, "The X server refused the connection.");
    connection.errors = std::make_unique<X11ErrorTrap>(connection.display.get());
    return connection;
}

struct ImageCloser {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using XImageHandle = std::unique_ptr<XImage, ImageCloser>;

// Copies 32-bit pixels of an X image into the picture at (left, top); a depth below 32 holds no alpha.
void copyInto(QImage& picture, const XImage& source, int left, int top, bool opaque)
{
    if (source.bits_per_pixel != 32)
        failCapture(CaptureStreamError::displayUnavailable, "Only screens with 32-bit pixels can be captured.");
    for (int y = 0; y < source.height; ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(source.data + std::ptrdiff_t(y) * source.bytes_per_line);
        auto* to = reinterpret_cast<std::uint32_t*>(picture.scanLine(top + y)) + left;
        if (opaque)
            std::transform(from, from + source.width, to, [](std::uint32_t pixel) { return pixel | 0xFF000000u; });
        else
            std::memcpy(to, from, std::size_t(source.width) * sizeof(std::uint32_t));
    }
}

// Waits for the first damage report of the window, up to the wait.
void waitForDamage(Display* display, int damageEventBase, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify)
                return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd descriptor { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

}

QImage X11ScreenStill::rootRectangle(const Rect& pixels, const std::string& displayName)
{
    return rootRectangleWithout(pixels, {}, {}, displayName);
}

QImage X11ScreenStill::rootRectangleWithout(const Rect& pixels, const std::vector<std::uint64_t>& excludedWindows,
    const std::vector<std::int64_t>& excludedProcesses, const std::string& displayName)
{
    const Rect rect = pixels.standardized();
    if (!(rect.width >= 1) || !(rect.height >= 1) || rect.width > maximumSide || rect.height > maximumSide || !std::isfinite(rect.x)
        || !std::isfinite(rect.y) || std::abs(rect.x) > 1e9 || std::abs(rect.y) > 1e9)
        failCapture(CaptureStreamError::invalidParameter, "The rectangle is not a picture size.");
    auto connection = open(displayName);
    Display* display = connection.display.get();
    const Window root = DefaultRootWindow(display);
    const int left = static_cast<int>(std::floor(rect.x)), top = static_cast<int>(std::floor(rect.y));
    const int width = static_cast<int>(std::round(rect.width)), height = static_cast<int>(std::round(rect.height));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        failCapture(CaptureStreamError::invalidParameter, "The rectangle is too large to hold.");
    picture.fill(Qt::transparent);

    // While a window to leave out shows over the rectangle, the pixels come from a composition of the
    // other windows rather than from the screen; the composition's origin is the rectangle's.
    Drawable source = root;
    int sourceLeft = 0, sourceTop = 0;
    std::unique_ptr<X11ExclusionCompositor> compositor;
    if (!excludedWindows.empty() || !excludedProcesses.empty()) {
        compositor = std::make_unique<X11ExclusionCompositor>(display, root, excludedWindows, excludedProcesses, left, top, width, height, 0u);
        XSync(display, False);
        if (compositor->available() && compositor->excludedWindowShows()) {
            source = compositor->compose();
            sourceLeft = left;
            sourceTop = top;
        }
        connection.errors->takeError();
    }

    bool onScreen = false;
    for (const auto& monitor : X11MonitorList::read(display)) {
        const int x0 = std::max(left, static_cast<int>(monitor.bounds.x)), y0 = std::max(top, static_cast<int>(monitor.bounds.y));
        const int x1 = std::min(left + width, static_cast<int>(monitor.bounds.maxX())), y1 = std::min(top + height, static_cast<int>(monitor.bounds.maxY()));
        if (x1 <= x0 || y1 <= y0)
            continue;
        XImageHandle image(XGetImage(display, source, x0 - sourceLeft, y0 - sourceTop, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap));
        if (!image) {
            connection.errors->takeError();
            failCapture(CaptureStreamError::systemStopped, "The screen could not be read.");
        }
        copyInto(picture, *image, x0 - left, y0 - top, true);
        onScreen = true;
    }
    if (!onScreen)
        failCapture(CaptureStreamError::invalidParameter, "The rectangle lies on no screen.");
    return picture;
}

QImage X11ScreenStill::window(std::uint32_t windowID, std::chrono::milliseconds repaintWait, const std::string& displayName)
{
    // Window identifiers are 29-bit resource ids.
    if (windowID == 0 || windowID > 0x1FFFFFFFu)
        failCapture(CaptureStreamError::invalidParameter, "The capture names no window.");
    auto connection = open(displayName);
    Display* display = connection.display.get();
    auto& errors = *connection.errors;
    const Window root = DefaultRootWindow(display);
    const auto frame = x11TopLevelFrame(display, root, windowID);
    XWindowAttributes attributes {};
    if (!frame || !XGetWindowAttributes(display, *frame, &attributes) || errors.takeError())
        failCapture(CaptureStreamError::invalidParameter, "The window is not a live top-level window.");
    if (attributes.map_state != IsViewable)
        failCapture(CaptureStreamError::invalidParameter, "The window is not on screen.");

    int compositeEvent = 0, compositeError = 0, major = 0, minor = 2;
    const bool composite = XCompositeQueryExtension(display, &compositeEvent, &compositeError) && XCompositeQueryVersion(display, &major, &minor)
        && (major > 0 || minor >= 2);
    Drawable drawable = *frame;
    Pixmap pixmap = None;
    bool redirected = false;
    if (composite) {
        // Naming the pixmap of a window nobody redirects is a BadMatch: then it is redirected here,
        // and its covered parts exist only once it has repainted into the new pixmap.
        pixmap = XCompositeNameWindowPixmap(display, *frame);
        if (errors.takeError()) {
            int damageEvent = 0, damageError = 0;
            const bool damage = XDamageQueryExtension(display, &damageEvent, &damageError);
            const Damage repaints = damage ? XDamageCreate(display, *frame, XDamageReportNonEmpty) : 0;
            XCompositeRedirectWindow(display, *frame, CompositeRedirectAutomatic);
            redirected = true;
            pixmap = XCompositeNameWindowPixmap(display, *frame);
            if (errors.takeError())
                pixmap = None;
            if (damage) {
                waitForDamage(display, damageEvent, repaintWait);
                XDamageDestroy(display, repaints);
            }
        }
        if (pixmap != None)
            drawable = pixmap;
    }
    XImageHandle image(XGetImage(display, drawable, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap));
    const bool failed = errors.takeError() != 0 || !image;
    if (pixmap != None)
        XFreePixmap(display, pixmap);
    if (redirected)
        XCompositeUnredirectWindow(display, *frame, CompositeRedirectAutomatic);
    errors.takeError();
    if (failed)
        failCapture(CaptureStreamError::invalidParameter, "The window could not be read; it may have closed.");
    QImage picture(image->width, image->height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        failCapture(CaptureStreamError::invalidParameter, "The window is too large to hold.");
    copyInto(picture, *image, 0, 0, attributes.depth != 32);
    return picture;
}

}
