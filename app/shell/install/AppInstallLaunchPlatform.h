#pragma once

#include "app/setup/AppInstallLaunchCoordinator.h"

#include <functional>

namespace kestrovane {

// What the running application does for the install launch coordinator: the copying alert box, the
// modal alerts, the file manager, the desktop's folder handler and the process arguments. A quit is
// asked of `terminate`, which answers false when the quit was refused.
AppInstallLaunchCoordinator::Platform appInstallLaunchPlatform(std::function<bool()> terminate);

// Opens a local folder with the desktop's folder handler; other addresses are left alone.
void openInstallFolder(const Url& folder);

}
