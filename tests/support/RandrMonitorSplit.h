#pragma once

// Include after gtest and Qt: Xlib's macros would break their headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace kestrovane::test {

// Splits the server's one screen into two RandR monitors side by side, through RandR 1.5's
// set-monitor request: the left one on the server's output, the right one without an output. False
// when the server refuses; the tests then run on one screen.
inline bool splitIntoTwoMonitors(const std::string& displayName, int width, int height)
{
    ::Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return false;
    int major = 0, minor = 0;
    bool split = false;
    if (XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        const Window root = DefaultRootWindow(display);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        if (resources && resources->noutput > 0) {
            RROutput output = resources->outputs[0];
            const auto monitor = [&](const char* name, int x, RROutput* outputs, int outputCount) {
                XRRMonitorInfo* info = XRRAllocateMonitor(display, outputCount);
                info->name = XInternAtom(display, name, False);
                info->primary = x == 0;
                info->x = x;
                info->y = 0;
                info->width = width / 2;
                info->height = height;
                info->mwidth = width / 8;
                info->mheight = height / 4;
                for (int index = 0; index < outputCount; ++index)
                    info->outputs[index] = outputs[index];
                XRRSetMonitor(display, root, info);
                XRRFreeMonitors(info);
            };
            monitor("LEFT", 0, &output, 1);
            monitor("RIGHT", width / 2, nullptr, 0);
            XSync(display, False);
            int count = 0;
            XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
            split = count == 2;
            XRRFreeMonitors(monitors);
        }
        if (resources)
            XRRFreeScreenResources(resources);
    }
    XCloseDisplay(display);
    return split;
}

}
