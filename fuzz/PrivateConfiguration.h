#pragma once

#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

namespace kestrovane::fuzz {

// The preferences that readers consult: an empty suite in a folder of their own, so that fuzzing
// never reads, or sets aside, the preferences of the person running it. Made once per process, on
// first use.
inline const UserDefaults& privatePreferences()
{
    struct Configuration {
        test::TemporaryDirectory folder;
        UserDefaults preferences { folder / "standard.json" };
    };
    static const Configuration configuration;
    return configuration.preferences;
}

}
