#include "platform/capture/X11ExclusionCompositor.h"

#include "platform/capture/X11WindowProperty.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>

namespace kestrovane {

namespace {

// The child of the root that holds the window: its window-manager frame, or the window itself.
Window topLevelOf(Display* display, Window root, Window window)
{
    for (Window current = window;;) {
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return current;
        current = parent;
    }
}

// The top-level windows from the bottom of the stack to the top.
std::vector<Window> stackingOrder(Display* display, Window root)
{
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return {};
    std::vector<Window> windows(children, children + count);
    if (children)
        XFree(children);
    return windows;
}

}

X11ExclusionCompositor::X11ExclusionCompositor(Display* display, Window root, const std::vector<std::uint64_t>& excludedWindows,
    const std::vector<std::int64_t>& excludedProcesses, int x, int y, int width, int height, std::uint32_t background)
    : m_display(display)
    , m_root(root)
    , m_excludedProcesses(excludedProcesses)
    , m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_background(background)
{
    int eventBase = 0, errorBase = 0;
    if (width <= 0 || height <= 0 || !XCompositeQueryExtension(display, &eventBase, &errorBase) || !XRenderQueryExtension(display, &eventBase, &errorBase))
        return;
    const int screen = DefaultScreen(display);
    XRenderPictFormat* format = XRenderFindVisualFormat(display, DefaultVisual(display, screen));
    if (!format)
        return;
    for (const auto window : excludedWindows) {
        if (const Window topLevel = topLevelOf(display, root, static_cast<Window>(window)); topLevel != None)
            m_excludedWindows.push_back(topLevel);
    }
    // Automatic redirection: the server still paints the screen, and every top-level window also
    // keeps its own pixmap, which the composition reads.
    XCompositeRedirectSubwindows(display, root, CompositeRedirectAutomatic);
    // Property changes tell of another wallpaper.
    XSelectInput(display, root, SubstructureNotifyMask | PropertyChangeMask);
    m_wallpaperAtom = XInternAtom(display, "_XROOTPMAP_ID", False);
    m_target = XCreatePixmap(display, root, static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(DefaultDepth(display, screen)));
    m_targetPicture = XRenderCreatePicture(display, m_target, format, 0, nullptr);
    // The screen as it is painted, windows included.
    XRenderPictureAttributes inferiors {};
    inferiors.subwindow_mode = IncludeInferiors;
    m_rootPicture = XRenderCreatePicture(display, root, format, CPSubwindowMode, &inferiors);
}

X11ExclusionCompositor::~X11ExclusionCompositor()
{
    if (m_target == None)
        return;
    while (!m_layers.empty())
        release(m_layers.begin()->first);
    releaseWallpaper();
    XRenderFreePicture(m_display, m_rootPicture);
    XRenderFreePicture(m_display, m_targetPicture);
    XFreePixmap(m_display, m_target);
    XSelectInput(m_display, m_root, NoEventMask);
    XCompositeUnredirectSubwindows(m_display, m_root, CompositeRedirectAutomatic);
}

bool X11ExclusionCompositor::isExcluded(Window topLevel) const
{
    if (std::find(m_excludedWindows.begin(), m_excludedWindows.end(), topLevel) != m_excludedWindows.end())
        return true;
    if (m_excludedProcesses.empty())
        return false;
    const auto pid = X11WindowProperty::read(m_display, topLevel, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 1).longs();
    return !pid.empty() && std::find(m_excludedProcesses.begin(), m_excludedProcesses.end(), static_cast<std::int64_t>(pid.front())) != m_excludedProcesses.end();
}

X11ExclusionCompositor::Layer* X11ExclusionCompositor::layer(Window topLevel, const XWindowAttributes& attributes)
{
    auto [entry, inserted] = m_layers.try_emplace(topLevel);
    Layer& found = entry->second;
    if (inserted)
        found.excluded = isExcluded(topLevel);
    if (!found.excluded && found.picture == None) {
        XRenderPictFormat* format = XRenderFindVisualFormat(m_display, attributes.visual);
        if (!format)
            return nullptr;
        found.pixmap = XCompositeNameWindowPixmap(m_display, topLevel);
        found.picture = XRenderCreatePicture(m_display, found.pixmap, format, 0, nullptr);
        found.opaque = attributes.depth != 32;
    }
    return &found;
}

void X11ExclusionCompositor::release(Window topLevel)
{
    auto found = m_layers.find(topLevel);
    if (found == m_layers.end())
        return;
    if (found->second.picture != None)
        XRenderFreePicture(m_display, found->second.picture);
    if (found->second.pixmap != None)
        XFreePixmap(m_display, found->second.pixmap);
    m_layers.erase(found);
}

Picture X11ExclusionCompositor::wallpaper()
{
    if (m_wallpaperRead)
        return m_wallpaper;
    m_wallpaperRead = true;
    const auto published = X11WindowProperty::read(m_display, m_root, m_wallpaperAtom, XA_PIXMAP, 1).longs();
    if (published.empty() || published.front() == None)
        return None;
    // The desktop's own pixmap, of the screen's depth; one no longer there fails in the caller's error
    // trap, and the background colour shows.
    XRenderPictFormat* format = XRenderFindVisualFormat(m_display, DefaultVisual(m_display, DefaultScreen(m_display)));
    if (!format)
        return None;
    XRenderPictureAttributes tiled {};
    tiled.repeat = RepeatNormal;
    m_wallpaper = XRenderCreatePicture(m_display, static_cast<Pixmap>(published.front()), format, CPRepeat, &tiled);
    return m_wallpaper;
}

void X11ExclusionCompositor::releaseWallpaper()
{
    if (m_wallpaper != None)
        XRenderFreePicture(m_display, m_wallpaper);
    m_wallpaper = None;
    m_wallpaperRead = false;
}

bool X11ExclusionCompositor::excludedWindowShows()
{
    for (const Window window : stackingOrder(m_display, m_root)) {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        const Layer* entry = layer(window, attributes);
        if (!entry || !entry->excluded)
            continue;
        const int right = attributes.x + attributes.width + 2 * attributes.border_width;
        const int bottom = attributes.y + attributes.height + 2 * attributes.border_width;
        if (attributes.x < m_x + m_width && right > m_x && attributes.y < m_y + m_height && bottom > m_y)
            return true;
    }
    return false;
}

// What the screen shows, but for the places where a window left out shows: there, the other windows
// in stacking order over the wallpaper or the background colour. Everything else, the desktop's own background too,
// stays as the screen has it.
Pixmap X11ExclusionCompositor::compose()
{
    auto& shown = m_shown;
    auto& covered = m_covered;
    shown.clear();
    covered.clear();
    for (const Window window : stackingOrder(m_display, m_root)) {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable || attributes.c_class == InputOnly)
            continue;
        const Layer* entry = layer(window, attributes);
        if (!entry)
            continue;
        if (!entry->excluded) {
            shown.push_back({ window, attributes });
            continue;
        }
        const int left = std::max(attributes.x - m_x, 0), top = std::max(attributes.y - m_y, 0);
        const int right = std::min(attributes.x + attributes.width + 2 * attributes.border_width - m_x, m_width);
        const int bottom = std::min(attributes.y + attributes.height + 2 * attributes.border_width - m_y, m_height);
        if (right > left && bottom > top)
            covered.push_back({ static_cast<short>(left), static_cast<short>(top), static_cast<unsigned short>(right - left),
                static_cast<unsigned short>(bottom - top) });
    }
    XRenderComposite(m_display, PictOpSrc, m_rootPicture, None, m_targetPicture, m_x, m_y, 0, 0, 0, 0, static_cast<unsigned>(m_width),
        static_cast<unsigned>(m_height));
    if (covered.empty())
        return m_target;
    XRenderSetPictureClipRectangles(m_display, m_targetPicture, 0, 0, covered.data(), static_cast<int>(covered.size()));
    const auto channel = [](std::uint32_t value, int shift) { return static_cast<unsigned short>(((value >> shift) & 0xFF) * 0x101); };
    const XRenderColor background { channel(m_background, 16), channel(m_background, 8), channel(m_background, 0), channel(m_background, 24) };
    XRenderFillRectangle(m_display, PictOpSrc, m_targetPicture, &background, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    if (const Picture paper = wallpaper(); paper != None)
        XRenderComposite(m_display, PictOpSrc, paper, None, m_targetPicture, m_x, m_y, 0, 0, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    for (const auto& [window, attributes] : shown) {
        const Layer* entry = layer(window, attributes);
        if (!entry || entry->picture == None)
            continue;
        const int outerWidth = attributes.width + 2 * attributes.border_width, outerHeight = attributes.height + 2 * attributes.border_width;
        XRenderComposite(m_display, entry->opaque ? PictOpSrc : PictOpOver, entry->picture, None, m_targetPicture, 0, 0, 0, 0, attributes.x - m_x,
            attributes.y - m_y, static_cast<unsigned>(outerWidth), static_cast<unsigned>(outerHeight));
    }
    XRenderPictureAttributes unclipped {};
    unclipped.clip_mask = None;
    XRenderChangePicture(m_display, m_targetPicture, CPClipMask, &unclipped);
    return m_target;
}

void X11ExclusionCompositor::handle(const XEvent& event)
{
    switch (event.type) {
    case ConfigureNotify:
        release(event.xconfigure.window);
        break;
    case MapNotify:
        release(event.xmap.window);
        break;
    case UnmapNotify:
        release(event.xunmap.window);
        break;
    case DestroyNotify:
        release(event.xdestroywindow.window);
        break;
    case PropertyNotify:
        if (event.xproperty.window == m_root && event.xproperty.atom == m_wallpaperAtom)
            releaseWallpaper();
        break;
    default:
        break;
    }
}

}
