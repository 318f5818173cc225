#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// What the installed application says about itself: its marketing version and its build number.
// Both come from the build configuration; a value can be missing (a test stands in a bundle without
// one), and readers supply their own fallback.
struct ApplicationBundleInfo {
    std::optional<std::string> shortVersionString;
    std::optional<std::string> bundleVersion;

    // The running application's own values.
    static const ApplicationBundleInfo& main();
};

}
