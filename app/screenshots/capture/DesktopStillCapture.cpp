#include "app/screenshots/capture/DesktopStillCapture.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/capture/PortalStillCapture.h"
#include "platform/capture/X11StillCapture.h"
#include "platform/defaults/UserDefaults.h"

namespace kestrovane {

DesktopStillCapture DesktopStillCapture::make(std::function<double()> pointScale, const std::string& displayName)
{
    const auto defaults = UserDefaults::standard();
    const auto backend = ScreenCastPreferences::backend(defaults.get());
    if (backend == CaptureBackend::portal) {
        return { std::make_shared<PortalStillCapture>(PortalStillCapture::Environment {
                     .grants = ScreenCastPreferences::grantStore(defaults),
                     // XWayland's listing: its outputs are the desktop's displays. Its root window has no contents to
                     // read, which the listing of the X11 backend checks first.
                     .content = [pointScale, displayName] {
                         const double scale = pointScale ? pointScale() : 1;
                         return X11ShareableContent::list(false, false, scale > 0 ? scale : 1, displayName);
                     },
                 }),
            backend };
    }
    return { std::make_shared<X11StillCapture>(X11StillCapture::Environment { .pointScale = std::move(pointScale), .displayName = displayName }), backend };
}

}
