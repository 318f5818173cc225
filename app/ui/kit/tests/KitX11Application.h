#pragma once

#include "tests/support/X11ApplicationEnvironment.h"

#include <gtest/gtest.h>

namespace kestrovane::test {

// The one private X server and X11 application of the kit's X11 test program, shared by its files.
struct KitX11Application {
    static inline X11ApplicationEnvironment* const instance
        = static_cast<X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new X11ApplicationEnvironment()));
};

}
