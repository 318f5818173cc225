#pragma once

#include "app/setup/AppInstallProbe.h"

#include <optional>
#include <string>

namespace kestrovane {

// What the volume under a path says about itself. All three come from one reading: when any part of
// it fails, none is known.
struct AppInstallVolumeFacts {
    std::string volumeRoot; // the mount point, links resolved
    bool isLocal = false;
    bool isReadOnly = false;

    // For an absolute path without symbolic links.
    static std::optional<AppInstallVolumeFacts> read(const std::string& path, const AppInstallProbe::SystemTables&);
};

}
