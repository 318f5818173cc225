#include "app/shell/recording/ScreenCapturePreflight.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/defaults/UserDefaults.h"

#include <X11/Xlib.h>

namespace kestrovane {

bool screenCaptureAllowedWithoutPrompt()
{
    // XWayland offers both extensions and shows none of the desktop: there the portal asks.
    if (ScreenCastPreferences::backend(UserDefaults::standard().get()) == CaptureBackend::portal)
        return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool allowed = XQueryExtension(display, "MIT-SHM", &opcode, &event, &error)
        && XQueryExtension(display, "Composite", &opcode, &event, &error);
    XCloseDisplay(display);
    return allowed;
}

}
