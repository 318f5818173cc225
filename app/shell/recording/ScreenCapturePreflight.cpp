#include "app/shell/recording/ScreenCapturePreflight.h"

#include "platform/capture/X11DisplayHandle.h"

#include <cstdlib>
#include <string_view>

namespace kestrovane {

bool screenCaptureAllowedWithoutPrompt()
{
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if (session && std::string_view(session) == "wayland")
        return false;
    const X11DisplayHandle connection(XOpenDisplay(nullptr));
    ::Display* display = connection.get();
    if (!display)
        return false;
    int opcode = 0;
    int event = 0;
    int error = 0;
    const bool allowed = XQueryExtension(display, "MIT-SHM", &opcode, &event, &error)
        && XQueryExtension(display, "Composite", &opcode, &event, &error);
    return allowed;
}

}
