#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrovane::test {
namespace {

TEST(DaemonFixtureTests, DaemonsDieWithATestProgramThatCrashes)
{
    struct Case {
        const char* name;
        std::function<pid_t()> start;
    };
    const std::vector<Case> cases {
        { "X server", [] {
             auto* server = new PrivateXServer; // left running on purpose
             return server->started() ? server->serverProcess() : -1;
         } },
        { "message bus", [] {
             auto* bus = new PrivateMessageBus;
             return bus->started() ? bus->daemonProcess() : -1;
         } },
        { "sound server", [] {
             auto* sound = new PrivateSoundServer;
             return sound->started() ? sound->serverProcess() : -1;
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_TRUE(daemonEndsWithCrashedProgram(testCase.start));
    }
}

}
}
