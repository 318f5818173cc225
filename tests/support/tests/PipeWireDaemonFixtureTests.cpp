#include "tests/support/ChildProcess.h"
#include "tests/support/PrivatePipeWire.h"

#include <gtest/gtest.h>

namespace kestrovane::test {
namespace {

// Apart from the other fixtures' program, which must not load a Wayland client library.
TEST(DaemonFixtureTests, ThePipeWireSessionDiesWithATestProgramThatCrashes)
{
    EXPECT_TRUE(daemonEndsWithCrashedProgram([] {
        auto* pipeWire = new PrivatePipeWire; // left running on purpose
        return pipeWire->started() ? pipeWire->daemonProcess() : -1;
    }));
}

}
}
