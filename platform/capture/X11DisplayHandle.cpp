#include "platform/capture/X11DisplayHandle.h"

#include "platform/capture/X11ExtensionLock.h"

namespace kestrovane {

void X11DisplayCloser::operator()(Display* display) const
{
    const X11ExtensionLock held;
    XCloseDisplay(display);
}

}
