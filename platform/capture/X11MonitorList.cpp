#include "platform/capture/X11MonitorList.h"

#include "platform/capture/X11DisplayHandle.h"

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

}
