#include "platform/capture/X11FrameSource.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/capture/X11ExtensionLock.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/capture/X11TopLevelWindow.h"
#include "platform/capture/X11WindowProperty.h"
#include "platform/log/Log.h"
#include "platform/media/core/BgraFramePool.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string_view>

namespace kestrovane {

namespace {

bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Everything that can be told wrong without asking the server, so that no request is made for a
// target that would only earn a BadWindow or BadMatch.
void validate(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration)
{
    if (configuration.width < 1 || configuration.height < 1 || configuration.width > BgraFramePool::maximumSide
        || configuration.height > BgraFramePool::maximumSide)
        failCapture(CaptureStreamError::invalidParameter, "The capture size is not a valid picture size.");
    if (!std::isfinite(filter.pointPixelScale) || filter.pointPixelScale <= 0)
        failCapture(CaptureStreamError::invalidParameter, "The capture scale is not a positive number.");
    if (configuration.sourceRect && (!isFinite(*configuration.sourceRect) || !(configuration.sourceRect->width > 0) || !(configuration.sourceRect->height > 0)))
        failCapture(CaptureStreamError::invalidParameter, "The capture rectangle is empty or not finite.");
    if (filter.style == CaptureContentFilter::Style::display && !filter.displayID)
        failCapture(CaptureStreamError::invalidParameter, "The capture names no display.");
    // Window identifiers are 29-bit resource ids.
    if (filter.style == CaptureContentFilter::Style::window && (!filter.windowID || *filter.windowID == 0 || *filter.windowID > 0x1FFFFFFFu))
        failCapture(CaptureStreamError::invalidParameter, "The capture names no window.");
}

// Whole pixels of a rectangle given in points: the origin rounded, the size rounded up.
int pixelOrigin(double points, double scale)
{
    return static_cast<int>(std::lround(points * scale));
}

int pixelLength(double points, double scale)
{
    return static_cast<int>(std::ceil(points * scale - 1e-6));
}

}

X11FrameSource::PixelRect X11FrameSource::PixelRect::intersection(const PixelRect& other) const
{
    const int left = std::max(x, other.x), top = std::max(y, other.y);
    const int right = std::min(x + width, other.x + other.width), bottom = std::min(y + height, other.y + other.height);
    if (right <= left || bottom <= top)
        return { left, top, 0, 0 };
    return { left, top, right - left, bottom - top };
}

X11FrameSource::X11FrameSource(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration, const std::string& displayName)
{
    validate(filter, configuration);
    // Under a Wayland compositor an X client sees only other X clients, never the screen itself.
    if (const char* session = std::getenv("XDG_SESSION_TYPE"); session && std::string_view(session) == "wayland")
        failCapture(CaptureStreamError::userDeclined, "This session's screen cannot be captured through X11.");
    m_display.reset(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!m_display)
        failCapture(CaptureStreamError::userDeclined, "The X server refused the connection.");
    m_errors = std::make_unique<X11ErrorTrap>(m_display.get());
    m_root = DefaultRootWindow(m_display.get());
    m_width = static_cast<int>(configuration.width);
    m_height = static_cast<int>(configuration.height);
    m_scale = filter.pointPixelScale;
    m_background = configuration.backgroundColor == CaptureStreamConfiguration::BackgroundColor::clear ? 0u : 0xFF000000u;
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(m_display.get(), &m_damageEventBase, &damageErrorBase))
        m_damageEventBase = -1;
    if (filter.style == CaptureContentFilter::Style::window)
        openWindowTarget(filter, configuration);
    else
        openDisplayTarget(filter, configuration);
}

X11FrameSource::~X11FrameSource()
{
    Display* display = m_display.get();
    if (!display || m_errors->connectionLost())
        return;
    if (m_damage)
        XDamageDestroy(display, m_damage);
    if (m_isWindow && m_pixmap != None && m_pixmap != m_topLevel)
        XFreePixmap(display, m_pixmap);
    if (m_isWindow && m_topLevel != None)
        XCompositeUnredirectWindow(display, m_topLevel, CompositeRedirectAutomatic);
    m_compositor.reset();
    m_image.reset();
    m_errors->takeError();
}

void X11FrameSource::openDisplayTarget(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration)
{
    m_outputID = *filter.displayID;
    const auto monitors = X11MonitorList::read(m_display.get());
    const auto monitor = std::find_if(monitors.begin(), monitors.end(), [&](const X11Monitor& candidate) { return candidate.outputID == m_outputID; });
    if (monitor == monitors.end())
        failCapture(CaptureStreamError::displayUnavailable, "The display is no longer connected.");
    m_monitor = { static_cast<int>(monitor->bounds.x), static_cast<int>(monitor->bounds.y), static_cast<int>(monitor->bounds.width),
        static_cast<int>(monitor->bounds.height) };
    const X11ExtensionLock held;
    int randrErrorBase = 0;
    if (XRRQueryExtension(m_display.get(), &m_randrEventBase, &randrErrorBase))
        XRRSelectInput(m_display.get(), m_root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else
        m_randrEventBase = -1;

    m_content = m_monitor;
    if (const auto& source = configuration.sourceRect)
        m_content = { m_monitor.x + pixelOrigin(source->x, m_scale), m_monitor.y + pixelOrigin(source->y, m_scale), pixelLength(source->width, m_scale),
            pixelLength(source->height, m_scale) };
    m_content.width = std::min(m_content.width, m_width);
    m_content.height = std::min(m_content.height, m_height);
    // Only pixels inside the display are asked for; the rest of an area is background.
    m_grabbed = m_content.intersection(m_monitor);

    Display* display = m_display.get();
    const int screen = DefaultScreen(display);
    if (!m_grabbed.empty()) {
        makeImage(DefaultVisual(display, screen), DefaultDepth(display, screen));
    }
    if (m_damageEventBase >= 0)
        m_damage = XDamageCreate(display, m_root, XDamageReportNonEmpty);
    m_filterExcludedWindows = filter.excludedWindows;
    m_excludedApplications = filter.excludedApplications;
    openExclusion();
}

void X11FrameSource::openExclusion()
{
    const auto& published = CaptureSurfaceExclusions::shared();
    m_exclusionVersion = published.version();
    const auto windows = published.joined(m_filterExcludedWindows);
    m_compositor.reset();
    if (windows.empty() && m_excludedApplications.empty())
        return;
    m_compositor = std::make_unique<X11ExclusionCompositor>(m_display.get(), m_root, windows, m_excludedApplications, m_grabbed.x, m_grabbed.y,
        m_grabbed.width, m_grabbed.height, m_background);
    if (m_compositor->available())
        return;
    m_compositor.reset();
    static std::once_flag logged;
    std::call_once(logged, [] {
        Log("CaptureStream").error("Composite or XRender is not available; captures of the screen may show windows they should leave out");
    });
}

void X11FrameSource::openWindowTarget(const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration)
{
    Display* display = m_display.get();
    m_isWindow = true;
    m_window = static_cast<Window>(*filter.windowID);
    m_windowSourceRect = configuration.sourceRect;

    // The window must be a child of the root or a client the window manager lists; only then is it
    // asked about, and its frame is what is captured.
    const auto topLevel = x11TopLevelFrame(display, m_root, m_window);
    if (!topLevel)
        failCapture(CaptureStreamError::invalidParameter, "The window is not a live top-level window.");
    m_topLevel = *topLevel;

    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, m_topLevel, &attributes))
        failCapture(CaptureStreamError::invalidParameter, "The window is not a live top-level window.");
    m_forceOpaque = attributes.depth != 32;

    const auto margins = X11WindowProperty::read(display, m_window, XInternAtom(display, "_GTK_FRAME_EXTENTS", False), XA_CARDINAL, 4).longs();
    if (margins.size() == 4) {
        const auto within = [&](unsigned long value, int side) { return static_cast<long>(value) >= 0 && static_cast<long>(value) < side / 2; };
        if (within(margins[0], attributes.width) && within(margins[1], attributes.width) && within(margins[2], attributes.height)
            && within(margins[3], attributes.height))
            m_gtkMargins = { static_cast<long>(margins[0]), static_cast<long>(margins[1]), static_cast<long>(margins[2]), static_cast<long>(margins[3]) };
    }

    int compositeEvent = 0, compositeError = 0, major = 0, minor = 2;
    const bool composite = XCompositeQueryExtension(display, &compositeEvent, &compositeError) && XCompositeQueryVersion(display, &major, &minor)
        && (major > 0 || minor >= 2);
    XSelectInput(display, m_topLevel, StructureNotifyMask);
    if (composite)
        XCompositeRedirectWindow(display, m_topLevel, CompositeRedirectAutomatic);
    else
        m_pixmap = m_topLevel;
    if (m_damageEventBase >= 0)
        m_damage = XDamageCreate(display, m_topLevel, XDamageReportNonEmpty);
    if (m_errors->takeError())
        throwIfLost();
    resolveWindowGeometry();
    nameWindowPixmap();
}

void X11FrameSource::resolveWindowGeometry()
{
    Display* display = m_display.get();
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, m_topLevel, &attributes)) {
        throwIfLost();
        failCapture(CaptureStreamError::captureSourceLost, "The captured window was closed.");
    }
    m_mapped = attributes.map_state == IsViewable;
    // The top-level window is a child of the root, so its place is in root coordinates. The root's
    // size is asked for again, as RandR may have changed it since the last look.
    Window root = None;
    int rootX = 0, rootY = 0;
    unsigned rootWidth = 0, rootHeight = 0, rootBorder = 0, rootDepth = 0;
    if (XGetGeometry(display, m_root, &root, &rootX, &rootY, &rootWidth, &rootHeight, &rootBorder, &rootDepth)) {
        const PixelRect placed { attributes.x, attributes.y, attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width };
        m_onScreen = !placed.intersection({ 0, 0, static_cast<int>(rootWidth), static_cast<int>(rootHeight) }).empty();
    }
    m_windowBounds = { 0, 0, attributes.width, attributes.height };
    const auto [left, right, top, bottom] = m_gtkMargins;
    m_content = { static_cast<int>(left), static_cast<int>(top), attributes.width - static_cast<int>(left + right),
        attributes.height - static_cast<int>(top + bottom) };
    if (m_windowSourceRect)
        m_content = { m_content.x + pixelOrigin(m_windowSourceRect->x, m_scale), m_content.y + pixelOrigin(m_windowSourceRect->y, m_scale),
            pixelLength(m_windowSourceRect->width, m_scale), pixelLength(m_windowSourceRect->height, m_scale) };
    m_content.width = std::min(m_content.width, m_width);
    m_content.height = std::min(m_content.height, m_height);
    m_grabbed = m_content.intersection(m_windowBounds);
    // A new segment only when the window's size changed, not per frame.
    if (!m_grabbed.empty() && (!m_image || m_image->width() != m_grabbed.width || m_image->height() != m_grabbed.height)) {
        makeImage(attributes.visual, attributes.depth);
    }
}

void X11FrameSource::makeImage(Visual* visual, int depth)
{
    m_image = std::make_unique<X11ShmImage>(m_display.get(), visual, depth, m_grabbed.width, m_grabbed.height);
    if (!m_image->valid())
        failCapture(CaptureStreamError::displayUnavailable, "The X server offers no shared-memory images.");
    // Pixels are copied as they come, four bytes each: a depth-24 screen reads as BGRX.
    if (m_image->bitsPerPixel() != 32)
        failCapture(CaptureStreamError::displayUnavailable, "Only screens with 32-bit pixels can be captured.");
}

void X11FrameSource::nameWindowPixmap()
{
    if (m_pixmap == m_topLevel && m_pixmap != None)
        return;
    Display* display = m_display.get();
    if (m_pixmap != None)
        XFreePixmap(display, m_pixmap);
    m_pixmap = None;
    // The pixmap of an unmapped window cannot be named; it is named again when the window maps.
    if (!m_mapped)
        return;
    m_pixmap = XCompositeNameWindowPixmap(display, m_topLevel);
    if (m_errors->takeError()) {
        throwIfLost();
        m_pixmap = None;
    }
}

void X11FrameSource::throwIfLost() const
{
    if (m_errors->connectionLost())
        failCapture(CaptureStreamError::captureSourceLost, "The connection to the X display was lost.");
}

bool X11FrameSource::monitorStillMatches() const
{
    const auto monitors = X11MonitorList::read(m_display.get());
    return std::any_of(monitors.begin(), monitors.end(), [&](const X11Monitor& monitor) {
        return monitor.outputID == m_outputID && monitor.bounds == Rect { static_cast<double>(m_monitor.x), static_cast<double>(m_monitor.y),
                   static_cast<double>(m_monitor.width), static_cast<double>(m_monitor.height) };
    });
}

void X11FrameSource::handleEvents()
{
    Display* display = m_display.get();
    // RandR's events are read through its table of displays.
    const X11ExtensionLock held;
    while (!m_errors->connectionLost() && XPending(display) > 0) {
        XEvent event {};
        XNextEvent(display, &event);
        if (m_compositor)
            m_compositor->handle(event);
        if (m_damageEventBase >= 0 && event.type == m_damageEventBase + XDamageNotify) {
            m_damaged = true;
            continue;
        }
        if (m_randrEventBase >= 0 && (event.type == m_randrEventBase + RRScreenChangeNotify || event.type == m_randrEventBase + RRNotify)) {
            XRRUpdateConfiguration(&event);
            if (!monitorStillMatches())
                failCapture(CaptureStreamError::systemStopped, "The captured display was reconfigured.");
            continue;
        }
        switch (event.type) {
        case DestroyNotify:
            if (event.xdestroywindow.window == m_topLevel)
                failCapture(CaptureStreamError::captureSourceLost, "The captured window was closed.");
            break;
        case UnmapNotify:
            if (event.xunmap.window == m_topLevel)
                m_mapped = false;
            break;
        case MapNotify:
        case ConfigureNotify:
            // A resized or remapped window has a new pixmap.
            m_needsPixmap = true;
            m_damaged = true;
            break;
        default:
            break;
        }
    }
    throwIfLost();
}

CaptureFrameStatus X11FrameSource::grab(BgraFrame& frame)
{
    throwIfLost();
    handleEvents();
    if (m_isWindow && m_needsPixmap) {
        resolveWindowGeometry();
        nameWindowPixmap();
        m_needsPixmap = false;
    }
    if (m_isWindow && (!m_mapped || !m_onScreen || m_pixmap == None))
        return CaptureFrameStatus::suspended;
    if (m_grabbed.empty())
        return CaptureFrameStatus::blank;
    // The application put its windows out of the capture, or back: the picture changes without damage.
    if (!m_isWindow && CaptureSurfaceExclusions::shared().version() != m_exclusionVersion) {
        openExclusion();
        m_damaged = true;
    }
    if (!m_damaged)
        return CaptureFrameStatus::idle;
    m_damaged = m_damage == 0;
    if (m_damage)
        XDamageSubtract(m_display.get(), m_damage, None, None);
    if (!grabPixels()) {
        throwIfLost();
        m_errors->takeError();
        if (!m_isWindow)
            failCapture(CaptureStreamError::systemStopped, "The captured display could not be read.");
        // Destroyed or resized between two requests: the events that follow tell which.
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(m_display.get(), m_topLevel, &attributes)) {
            throwIfLost();
            failCapture(CaptureStreamError::captureSourceLost, "The captured window was closed.");
        }
        m_needsPixmap = true;
        m_damaged = true;
        return attributes.map_state == IsViewable ? CaptureFrameStatus::idle : CaptureFrameStatus::suspended;
    }
    copyInto(frame);
    return CaptureFrameStatus::complete;
}

bool X11FrameSource::hasChangedSinceLastPicture()
{
    throwIfLost();
    handleEvents();
    return m_damaged || (!m_isWindow && CaptureSurfaceExclusions::shared().version() != m_exclusionVersion);
}

bool X11FrameSource::waitForChange(std::chrono::steady_clock::time_point until, int wake)
{
    for (;;) {
        if (hasChangedSinceLastPicture())
            return true;
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout { static_cast<time_t>(seconds.count()), static_cast<long>(std::chrono::nanoseconds(left - seconds).count()) };
        pollfd descriptors[] = { { ConnectionNumber(m_display.get()), POLLIN, 0 }, { wake, POLLIN, 0 } };
        const int ready = ::ppoll(descriptors, wake >= 0 ? 2 : 1, &timeout, nullptr);
        if (ready > 0 && wake >= 0 && (descriptors[1].revents & POLLIN))
            return hasChangedSinceLastPicture();
    }
}

bool X11FrameSource::grabPixels()
{
    if (m_isWindow)
        return m_image->grab(m_pixmap, m_grabbed.x, m_grabbed.y);
    if (m_compositor && m_compositor->excludedWindowShows())
        return m_image->grab(m_compositor->compose(), 0, 0);
    return m_image->grab(m_root, m_grabbed.x, m_grabbed.y);
}

void X11FrameSource::copyInto(BgraFrame& frame) const
{
    const int left = m_grabbed.x - m_content.x, top = m_grabbed.y - m_content.y;
    const int width = std::min(frame.width, m_width), height = std::min(frame.height, m_height);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(frame.row(y));
        const int sourceRow = y - top;
        if (m_grabbed.empty() || sourceRow < 0 || sourceRow >= m_grabbed.height) {
            std::fill(row, row + width, m_background);
            continue;
        }
        const int copied = std::min(m_grabbed.width, width - left);
        std::fill(row, row + left, m_background);
        const auto* source = reinterpret_cast<const std::uint32_t*>(m_image->row(sourceRow));
        if (m_forceOpaque)
            std::transform(source, source + copied, row + left, [](std::uint32_t pixel) { return pixel | 0xFF000000u; });
        else
            std::memcpy(row + left, source, static_cast<std::size_t>(copied) * sizeof(std::uint32_t));
        std::fill(row + left + copied, row + width, m_background);
    }
}

}
