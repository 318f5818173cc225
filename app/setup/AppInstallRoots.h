#pragma once

#include "platform/fs/Url.h"

#include <string_view>

namespace kestrovane {

// The two folders a self-contained install tree may be moved into: the system one, where add-on
// application trees live on this machine, and the folder "Applications" in the user's home folder.
// Every place that needs them asks here, so a test can stand in folders of its own for the system one.
struct AppInstallRoots {
    static constexpr std::string_view standardSystemRootPath = "/opt";
    static constexpr std::string_view userRootName = "Applications";
    // The link a distribution image carries beside the tree, leading to the system root.
    static constexpr std::string_view imageLinkName = "Applications";

    // A file URL of an absolute folder, without a trailing slash.
    Url systemRoot = Url::fileUrl(standardSystemRootPath);

    // The user root of a home folder, standardized.
    static Url userRoot(const Url& homeDirectory);
    static const AppInstallRoots& standard();

    bool operator==(const AppInstallRoots&) const = default;
};

}
