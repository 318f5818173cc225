#include "platform/power/SleepInhibitor.h"

#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestLoginManager.h"

#include "tests/support/Patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kestrovane::sleepInhibitorTests {

using namespace kestrovane::test;

TEST(SleepInhibitorTests, HoldsABlockForIdleAndSleepUntilItGoesAway)
{
    PrivateMessageBus bus;
    if (!bus.started()) {
        if (runningInCI())
            FAIL() << "dbus-daemon did not start";
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    TestLoginManager loginManager(bus.address());
    {
        auto inhibitor = SleepInhibitor::take("Kestrovane", "Generating captions", bus.address());
        EXPECT_TRUE(inhibitor->isHeld());
        auto held = loginManager.heldInhibitors();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].what, "idle:sleep");
        EXPECT_EQ(held[0].mode, "block");
    }
    // The bus daemon and the manager's sent reply hold copies of the inhibitor for a moment longer.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!loginManager.heldInhibitors().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(loginManager.heldInhibitors().empty());
}

TEST(SleepInhibitorTests, WithoutALoginManagerNothingIsHeldAndNothingFails)
{
    PrivateMessageBus bus;
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::string address;
    };
    std::vector<Case> cases { { "no bus at the address", "unix:path=" + (folder.path() / "absent").string() } };
    if (bus.started())
        cases.push_back({ "a bus without a login manager", bus.address() });
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto inhibitor = SleepInhibitor::take("Kestrovane", "Generating captions", entry.address);
        ASSERT_NE(inhibitor, nullptr);
        EXPECT_FALSE(inhibitor->isHeld());
    }
}

}
