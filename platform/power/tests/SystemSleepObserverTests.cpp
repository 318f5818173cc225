#include "platform/power/SystemSleepObserver.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/power/SystemSleepObserverError.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestLoginManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

struct SleepBusFixture : ::testing::Test {
    PrivateMessageBus bus;
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    std::vector<std::string> announcements;
    std::unique_ptr<SystemSleepObserver> observer;

    void SetUp() override
    {
        if (!bus.started()) {
            if (runningInCI())
                FAIL() << "dbus-daemon did not start";
            GTEST_SKIP() << "dbus-daemon did not start";
        }
    }

    std::unique_ptr<SystemSleepObserver> observe(bool releaseOnSleep = false)
    {
        return SystemSleepObserver::connect(bus.address(), mainExecutor,
            { .willSleep =
                    [this, releaseOnSleep] {
                        announcements.push_back("will sleep");
                        if (releaseOnSleep)
                            observer->releaseSleepDelay();
                    },
                .didWake = [this] { announcements.push_back("did wake"); } });
    }

    bool waitFor(const std::function<bool()>& condition) { return mainExecutor.runUntil(condition, 30); }
};

TEST_F(SleepBusFixture, ASleepIsAnnouncedAndWaitsForTheReleaseAndTheWakeTakesTheDelayAgain)
{
    TestLoginManager loginManager(bus.address());
    observer = observe(true);
    ASSERT_EQ(loginManager.heldInhibitors().size(), 1u);
    EXPECT_EQ(loginManager.heldInhibitors()[0].what, "sleep");
    EXPECT_EQ(loginManager.heldInhibitors()[0].mode, "delay");
    EXPECT_TRUE(observer->holdsSleepDelay());

    loginManager.emitPrepareForSleep(true);
    ASSERT_TRUE(waitFor([&] { return !announcements.empty(); }));
    EXPECT_EQ(announcements, std::vector<std::string> { "will sleep" });
    EXPECT_FALSE(observer->holdsSleepDelay());
    // The bus daemon and the manager's sent reply hold copies of the inhibitor for a moment longer.
    EXPECT_TRUE(waitFor([&] { return loginManager.heldInhibitors().empty(); }));

    loginManager.emitPrepareForSleep(false);
    // The wake is announced once the delay is held again.
    ASSERT_TRUE(waitFor([&] { return announcements.size() == 2; }));
    EXPECT_EQ(announcements.back(), "did wake");
    EXPECT_TRUE(observer->holdsSleepDelay());
    EXPECT_EQ(loginManager.heldInhibitors().size(), 1u);
    EXPECT_EQ(loginManager.inhibitorsHandedOut(), 2);

    // Gone with the observer.
    observer.reset();
    EXPECT_TRUE(waitFor([&] { return loginManager.heldInhibitors().empty(); }));
}

TEST_F(SleepBusFixture, SignalsFromAnotherSenderOrWithAnotherTypeAreIgnored)
{
    struct Case {
        std::string name;
        std::function<void(TestLoginManager&)> emit;
    };
    const std::vector<Case> cases {
        { "another sender", [](TestLoginManager& manager) { manager.emitPrepareForSleepFromAnotherSender(true); } },
        { "a text for the boolean", [](TestLoginManager& manager) { manager.emitPrepareForSleepWithWrongType(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLoginManager loginManager(bus.address());
        announcements.clear();
        observer = observe();
        c.emit(loginManager);
        // The owner's wake comes after it on the same route: once it is seen, the other was judged.
        loginManager.emitPrepareForSleep(false);
        ASSERT_TRUE(waitFor([&] { return !announcements.empty(); }));
        mainExecutor.runUntilIdle();
        EXPECT_EQ(announcements, std::vector<std::string> { "did wake" });
        EXPECT_TRUE(observer->holdsSleepDelay());
        observer.reset();
    }
}

TEST_F(SleepBusFixture, WithoutALoginManagerOrABusNothingIsObserved)
{
    try {
        observe();
        FAIL() << "observed without a login manager";
    } catch (const SystemSleepObserverError& error) {
        EXPECT_EQ(error.code(), "SystemSleepObserverError.unavailable");
        EXPECT_TRUE(error.message().starts_with("The login manager is not running: ")) << error.message();
    }
    try {
        SystemSleepObserver::connect("unix:path=/nonexistent/kestrovane-bus", mainExecutor, {});
        FAIL() << "observed without a bus";
    } catch (const SystemSleepObserverError& error) {
        EXPECT_TRUE(error.message().starts_with("The system bus cannot be reached: ")) << error.message();
    }
}

}
}
