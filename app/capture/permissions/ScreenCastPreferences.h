#pragma once

#include "app/capture/permissions/ScreenCaptureAccess.h"
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/ScreenCastSession.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// What the standard preferences keep of the screen casts of a Wayland desktop: the capture backend a
// user may force, a restore token for each source type (so that the portal's dialog appears once per
// target, as far as the desktop allows) and what the user last answered the dialog.
struct ScreenCastPreferences {
    static constexpr const char* monitorRestoreTokenKey = "capture.screenCast.restoreToken.monitor";
    static constexpr const char* windowRestoreTokenKey = "capture.screenCast.restoreToken.window";
    // "granted" or "denied"; absent until the first answer.
    static constexpr const char* permissionKey = "capture.screenCast.permission";

    // KESTROVANE_CAPTURE_BACKEND, else the stored "capture.backend", else the session's.
    static CaptureBackend backend(const DefaultsReading*);
    // The tokens and answers kept in `defaults`; a failed write is logged and the token kept in memory
    // by the preferences until the next write.
    static ScreenCastGrantStore grantStore(std::shared_ptr<UserDefaults> defaults);
    // Not determined until the first grant; denied after the user refused the dialog; granted after a grant,
    // and where a restore token is kept without an answer.
    static ScreenCapturePermissionStatus permissionStatus(const DefaultsReading&);
};

}
