#include "platform/capture/X11ShareableContent.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ErrorTrap.h"
#include "platform/capture/X11ExtensionLock.h"
#include "platform/capture/X11ScreenReadability.h"
#include "platform/capture/X11TopLevelWindow.h"
#include "platform/capture/X11WindowProperty.h"
#include "platform/capture/X11WindowTexts.h"
#include "platform/text/UnicodeScalars.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>

namespace kestrovane {

namespace {

using DisplayHandle = X11DisplayHandle;
using Property = X11WindowProperty;

Property readProperty(Display* display, Window window, Atom name, Atom type)
{
    return X11WindowProperty::read(display, window, name, type);
}

// Names come from other programs: at most 64 KiB of one is read, and it is shown as UTF-8 whatever
// bytes it holds.
constexpr long maximumNameLongs = 64 * 1024 / 4;

Property readName(Display* display, Window window, Atom name, Atom type)
{
    return X11WindowProperty::read(display, window, name, type, maximumNameLongs);
}

class WindowReader {
public:
    explicit WindowReader(Display* display)
        : m_display(display)
    {
    }

    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    // The class and instance names of WM_CLASS (the instance first in the property, each ended by a
    // NUL); empty when the window has none.
    X11WindowTexts::ClassNames classNames(Window window) const
    {
        return X11WindowTexts::classNames(readName(m_display, window, XA_WM_CLASS, XA_STRING).text());
    }

    // The process of the client that made the window: what the server knows of the connection (X-Resource),
    // else what the client says of itself (_NET_WM_PID).
    std::optional<std::int64_t> pid(Window window) const
    {
        const X11ExtensionLock held;
        int eventBase = 0, errorBase = 0;
        if (XResQueryExtension(m_display, &eventBase, &errorBase)) {
            XResClientIdSpec spec { window, XRES_CLIENT_ID_PID_MASK };
            long count = 0;
            XResClientIdValue* values = nullptr;
            std::optional<std::int64_t> found;
            if (XResQueryClientIds(m_display, 1, &spec, &count, &values) == Success) {
                for (long index = 0; index < count && !found; ++index) {
                    if (const pid_t pid = XResGetClientPid(&values[index]); pid > 0)
                        found = pid;
                }
                XResClientIdsDestroy(count, values);
            }
            if (found)
                return found;
        }
        return X11WindowTexts::statedProcess(readProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL).longs());
    }

    // The application's name: the WM_CLASS class, else the command name of the process the client
    // says it runs in.
    std::optional<std::string> owner(Window window) const
    {
        if (auto name = classNames(window).className; !name.empty())
            return name;
        const auto pid = X11WindowTexts::statedProcess(readProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL).longs());
        if (!pid)
            return std::nullopt;
        std::ifstream comm("/proc/" + std::to_string(*pid) + "/comm");
        std::string name;
        if (!std::getline(comm, name) || name.empty())
            return std::nullopt;
        return UnicodeScalars::repaired(name);
    }

    std::optional<std::string> title(Window window) const
    {
        return X11WindowTexts::title(
            readName(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING")).text(), readName(m_display, window, XA_WM_NAME, XA_STRING).text());
    }

    // The window's type as its client ranks it first; none when it says nothing.
    std::optional<Atom> type(Window window) const
    {
        const auto types = readProperty(m_display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM).longs();
        if (types.empty())
            return std::nullopt;
        return types.front();
    }

    bool isOrdinary(std::optional<Atom> type) const
    {
        return !type || *type == atom("_NET_WM_WINDOW_TYPE_NORMAL") || *type == atom("_NET_WM_WINDOW_TYPE_DIALOG")
            || *type == atom("_NET_WM_WINDOW_TYPE_UTILITY");
    }

    bool isDesktop(std::optional<Atom> type) const { return type && *type == atom("_NET_WM_WINDOW_TYPE_DESKTOP"); }

    bool isHidden(Window window) const
    {
        const auto states = readProperty(m_display, window, atom("_NET_WM_STATE"), XA_ATOM).longs();
        return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_HIDDEN")) != states.end();
    }

    std::optional<double> alpha(Window window) const
    {
        const auto opacity = readProperty(m_display, window, atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL).longs();
        if (opacity.empty())
            return std::nullopt;
        return static_cast<double>(opacity.front() & 0xFFFFFFFFul) / 0xFFFFFFFFul;
    }

private:
    Display* m_display;
};

// The windows the window manager keeps in its stacking list, while one runs that keeps it. Otherwise (a
// bare X server, a window manager without the desktop's lists, or one that has ended and left its
// lists behind) the X server's own stacking: the mapped children of the root, bottom to top, each as
// the client it shows.
std::vector<unsigned long> topLevelWindows(Display* display, Window root, const WindowReader& reader)
{
    if (x11WindowManagerKeepsLists(display, root)) {
        const auto stacking = readProperty(display, root, reader.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
        if (stacking.format == 32)
            return stacking.longs();
    }
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<unsigned long> windows;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return windows;
    for (unsigned index = 0; index < count; ++index) {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, children[index], &attributes) && attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            windows.push_back(x11ClientOf(display, children[index]));
    }
    if (children)
        XFree(children);
    return windows;
}

}

void X11ShareableContent::addApplication(X11Application application)
{
    const auto known = std::find_if(applications.begin(), applications.end(), [&](const X11Application& listed) { return listed.pid == application.pid; });
    if (known == applications.end())
        applications.push_back(std::move(application));
}

namespace {

// The owner of a window that still exists, asked on a connection that traps errors.
std::optional<std::int64_t> liveOwner(Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes))
        return std::nullopt;
    return WindowReader(display).pid(window);
}

}

std::optional<std::int64_t> X11ShareableContent::liveWindowOwner(std::uint32_t windowID, const std::string& displayName)
{
    DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display || windowID == 0)
        return std::nullopt;
    // A client may close its window between our reading the list and asking about it; such errors
    // are noted for this connection alone instead of ending the process.
    const X11ErrorTrap errors(display.get());
    return liveOwner(display.get(), windowID);
}

std::optional<std::int64_t> X11ShareableContent::activeWindowOwner(const std::string& displayName)
{
    DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display)
        return std::nullopt;
    const X11ErrorTrap errors(display.get());
    // Only a window manager names an active window; without one there is none.
    const auto active = readProperty(display.get(), DefaultRootWindow(display.get()), WindowReader(display.get()).atom("_NET_ACTIVE_WINDOW"), XA_WINDOW).longs();
    if (active.empty() || active.front() == None || active.front() > 0xFFFFFFFFul)
        return std::nullopt;
    return liveOwner(display.get(), static_cast<Window>(active.front()));
}

namespace {

DisplayHandle openDisplay(const std::string& displayName)
{
    DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display)
        X11ScreenReadability::failUnreachable(displayName);
    return display;
}

// Where frames start: the primary display's top-left corner, whereas root coordinates start at the
// framebuffer's.
Point frameOrigin(const std::vector<X11Monitor>& displays)
{
    if (displays.empty())
        return {};
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const X11Monitor& monitor) { return monitor.primary; });
    const Rect& bounds = (primary == displays.end() ? displays.front() : *primary).bounds;
    return { bounds.x, bounds.y };
}

// Reads one window for the list, under the keys the list documents; what the window's owner is goes
// to the content's applications. None when the window is gone or no filter lets it through.
struct WindowEntryReader {
    Display* display;
    Window root;
    const WindowReader& reader;
    Point origin;
    double scale;
    bool excludingDesktopWindows;
    bool onScreenWindowsOnly;

    std::optional<nlohmann::json> entry(Window window, X11ShareableContent& content) const
    {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, window, &attributes))
            return std::nullopt;
        const bool onScreen = attributes.map_state == IsViewable && !reader.isHidden(window);
        const auto type = reader.type(window);
        if ((onScreenWindowsOnly && !onScreen) || (excludingDesktopWindows && reader.isDesktop(type)))
            return std::nullopt;
        int rootX = 0, rootY = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child))
            return std::nullopt;
        // The frame the window manager draws around the client is part of what a window capture grabs.
        auto extents = readProperty(display, window, reader.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL).longs();
        extents.resize(4, 0);
        const double left = static_cast<double>(extents[0]), right = static_cast<double>(extents[1]);
        const double top = static_cast<double>(extents[2]), bottom = static_cast<double>(extents[3]);
        nlohmann::json entry {
            { "number", static_cast<std::uint32_t>(window) },
            { "bounds", { { "X", (rootX - left - origin.x) / scale }, { "Y", (rootY - top - origin.y) / scale },
                { "Width", (attributes.width + left + right) / scale }, { "Height", (attributes.height + top + bottom) / scale } } },
            { "layer", reader.isOrdinary(type) ? 0 : 1 },
            { "onScreen", onScreen },
        };
        const auto pid = reader.pid(window);
        const auto owner = reader.owner(window);
        if (owner)
            entry["owner"] = *owner;
        if (pid) {
            entry["pid"] = *pid;
            content.addApplication({ *pid, owner.value_or(std::string()), reader.classNames(window).instance });
        }
        if (reader.isDesktop(type))
            entry["desktop"] = true;
        if (auto title = reader.title(window))
            entry["title"] = *title;
        if (auto alpha = reader.alpha(window))
            entry["alpha"] = *alpha;
        return entry;
    }
};

// The display, once one pixel of its root window was read: all the access X11 ever checks.
DisplayHandle openReadableDisplay(const std::string& displayName)
{
    auto display = openDisplay(displayName);
    X11ScreenReadability::verifyRootPixel(display.get());
    return display;
}

// The monitors and the stacked windows of an open display.
X11ShareableContent listContent(DisplayHandle display, bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale)
{
    const Window root = DefaultRootWindow(display.get());

    // A client may close its window between our reading the list and asking about it; such errors
    // are noted for this connection alone instead of ending the process.
    const X11ErrorTrap errors(display.get());
    const WindowReader reader(display.get());
    auto stacking = topLevelWindows(display.get(), root, reader);
    // The stacking order runs bottom to top; callers read front to back.
    std::reverse(stacking.begin(), stacking.end());
    X11ShareableContent content;
    content.displays = X11MonitorList::read(display.get());
    const WindowEntryReader entries { display.get(), root, reader, frameOrigin(content.displays), pointScale > 0 ? pointScale : 1,
        excludingDesktopWindows, onScreenWindowsOnly };
    for (const unsigned long client : stacking) {
        if (auto entry = entries.entry(client, content))
            content.windows.push_back(std::move(*entry));
    }
    return content;
}

}

X11ShareableContent X11ShareableContent::read(bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale, const std::string& displayName)
{
    return listContent(openReadableDisplay(displayName), excludingDesktopWindows, onScreenWindowsOnly, pointScale);
}

X11ShareableContent X11ShareableContent::list(bool excludingDesktopWindows, bool onScreenWindowsOnly, double pointScale, const std::string& displayName)
{
    return listContent(openDisplay(displayName), excludingDesktopWindows, onScreenWindowsOnly, pointScale);
}

std::vector<nlohmann::json> X11ShareableContent::windowList(std::uint32_t windowID, double pointScale, const std::string& displayName)
{
    auto display = openDisplay(displayName);
    std::vector<nlohmann::json> list;
    if (windowID == 0)
        return list;
    // The window may be gone already, or go while it is read: its BadWindow is this connection's
    // alone, and the list is then empty.
    const X11ErrorTrap errors(display.get());
    const WindowReader reader(display.get());
    X11ShareableContent content;
    content.displays = X11MonitorList::read(display.get());
    const WindowEntryReader entries { display.get(), DefaultRootWindow(display.get()), reader, frameOrigin(content.displays),
        pointScale > 0 ? pointScale : 1, false, false };
    if (auto entry = entries.entry(windowID, content))
        list.push_back(std::move(*entry));
    return list;
}

}
