#pragma once

#include "platform/process/OwnedChild.h"

#include <gtest/gtest.h>

#include <poll.h>

namespace kestrovane::test {

// Waits up to 30 s until the child has ended, as its pidfd reports; a child still running fails the case.
inline void waitForEnd(OwnedChild& child)
{
    pollfd watch { .fd = child.pidfd(), .events = POLLIN, .revents = 0 };
    ASSERT_EQ(::poll(&watch, 1, 30'000), 1);
}

}
