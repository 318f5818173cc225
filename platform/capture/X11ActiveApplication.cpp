#include "platform/capture/X11ActiveApplication.h"

#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ErrorTrap.h"
#include "platform/capture/X11WindowProperty.h"
#include "platform/capture/X11WindowTexts.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>

namespace kestrovane {

namespace {

// Window ids and process ids are 32-bit; a property names one of each at most.
constexpr long singleItem = 1;
// A WM_CLASS longer than this is cut rather than trusted.
constexpr long classLongs = 64;

X11DisplayHandle openNamedDisplay(const std::string& displayName)
{
    return X11DisplayHandle(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
}

bool windowExists(Display* display, Window window, X11ErrorTrap& errors)
{
    XWindowAttributes attributes {};
    const Status status = XGetWindowAttributes(display, window, &attributes);
    return errors.takeError() == 0 && status != 0;
}

std::optional<std::int32_t> statedPid(Display* display, Window window)
{
    return X11WindowTexts::statedProcess(
        X11WindowProperty::read(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, singleItem).longs());
}

bool isRunning(std::int32_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::optional<std::string> classIdentifier(Display* display, Window window)
{
    return X11WindowTexts::applicationIdentifier(
        X11WindowTexts::classNames(X11WindowProperty::read(display, window, XA_WM_CLASS, XA_STRING, classLongs).text()));
}

}

std::optional<X11ActiveApplication> X11ActiveApplication::current(const std::string& displayName)
{
    const auto display = openNamedDisplay(displayName);
    if (!display)
        return std::nullopt;
    X11ErrorTrap errors(display.get());
    const Atom activeAtom = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False);
    const auto active = X11WindowProperty::read(display.get(), DefaultRootWindow(display.get()), activeAtom, XA_WINDOW, singleItem).longs();
    if (active.size() != 1 || active.front() == None || active.front() > 0xFFFFFFFFul)
        return std::nullopt;
    const auto window = static_cast<Window>(active.front());
    if (!windowExists(display.get(), window, errors))
        return std::nullopt;
    X11ActiveApplication application;
    application.window = static_cast<std::uint32_t>(window);
    application.pid = statedPid(display.get(), window);
    application.applicationID = classIdentifier(display.get(), window);
    // The window may have gone while it was read: then its properties answered nothing of worth.
    if (errors.takeError() != 0 || !windowExists(display.get(), window, errors))
        return std::nullopt;
    application.processRuns = application.pid && isRunning(*application.pid);
    return application;
}

bool X11ActiveApplication::activate(std::uint32_t window, const std::string& displayName)
{
    const auto display = openNamedDisplay(displayName);
    if (!display || window == 0)
        return false;
    X11ErrorTrap errors(display.get());
    if (!windowExists(display.get(), window, errors))
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // A pager's request, which a window manager grants without focus-stealing checks.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = None;
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display.get(), False);
    return errors.takeError() == 0;
}

}
