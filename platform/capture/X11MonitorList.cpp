#include "platform/capture/X11MonitorList.h"

#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ExtensionLock.h"

#include <X11/extensions/Xrandr.h>

namespace kestrovane::X11MonitorList {

std::vector<X11Monitor> read(const std::string& displayName)
{
    X11DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display)
        return {};
    return read(display.get());
}

std::vector<X11Monitor> read(Display* display)
{
    const X11ExtensionLock held;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return {};
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors)
        return {};
    std::vector<X11Monitor> list;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors[i];
        if (monitor.noutput < 1 || !monitor.outputs)
            continue;
        list.push_back({ static_cast<std::uint64_t>(monitor.outputs[0]), { static_cast<double>(monitor.x), static_cast<double>(monitor.y), static_cast<double>(monitor.width), static_cast<double>(monitor.height) },
            monitor.primary != 0 });
    }
    XRRFreeMonitors(monitors);
    return list;
}

std::optional<double> refreshRate(std::uint64_t outputID, const std::string& displayName)
{
    X11DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display)
        return std::nullopt;
    const X11ExtensionLock held;
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display.get(), &eventBase, &errorBase))
        return std::nullopt;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display.get(), DefaultRootWindow(display.get()));
    if (!resources)
        return std::nullopt;
    std::optional<double> rate;
    bool known = false;
    for (int i = 0; i < resources->noutput && !known; ++i)
        known = resources->outputs[i] == outputID;
    XRROutputInfo* output = known ? XRRGetOutputInfo(display.get(), resources, static_cast<RROutput>(outputID)) : nullptr;
    XRRCrtcInfo* crtc = output && output->crtc ? XRRGetCrtcInfo(display.get(), resources, output->crtc) : nullptr;
    for (int i = 0; crtc && i < resources->nmode; ++i) {
        const XRRModeInfo& mode = resources->modes[i];
        if (mode.id != crtc->mode)
            continue;
        const double total = static_cast<double>(mode.hTotal) * static_cast<double>(mode.vTotal);
        if (total > 0 && mode.dotClock > 0)
            rate = static_cast<double>(mode.dotClock) / total;
    }
    if (crtc)
        XRRFreeCrtcInfo(crtc);
    if (output)
        XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);
    return rate;
}

}
