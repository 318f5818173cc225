#pragma once

#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace kestrovane::test {

// A test on a private message bus of its own: it fails in CI and skips elsewhere where the bus cannot start.
class PrivateMessageBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (bus.started())
            return;
        if (runningInCI())
            FAIL() << "no private message bus";
        GTEST_SKIP() << "no private message bus";
    }

    PrivateMessageBus bus;
};

}
