#pragma once

#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

namespace kestrovane::fuzz {

// Readers that consult the user's preferences read an empty configuration folder of their own, so
// that fuzzing never reads, or sets aside, the preferences of the person running it. Made once per
// process, on first use.
inline void usePrivateConfiguration()
{
    struct Configuration {
        test::TemporaryDirectory folder;
        Paths::ScopedOverrides overrides { Paths::Overrides { .configHome = folder.path() } };
    };
    static const Configuration configuration;
}

}
