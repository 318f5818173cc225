#pragma once

#include "app/shell/recording/PermissionProbeBinding.h"
#include "app/state/welcome/WelcomePermissionRequests.h"

#include <functional>
#include <memory>
#include <string_view>

namespace kestrovane {

class ScreenRecorder;

// What the welcome flow's permission rows read and open on this desktop: the capture permission
// gate's questions, the screen recorder's published status with its probe (held weakly: a recorder
// gone reads as not determined and its probe completes at once), and the settings action, which shows
// the installed help on granting a capture permission by default. Where the recorder asks the desktop
// (the portal's dialog), the screen recording row's request is that dialog. Main thread only.
WelcomePermissionRequests::Platform welcomePermissionPlatform(const std::shared_ptr<ScreenRecorder>&,
    std::function<void(std::string_view path)> openSystemSettings = {}, PermissionProbe = applicationPermissionProbe());

}
