#include "app/shell/AppEnvironment.h"
#include "app/storage/SharedRecoveryProcessLease.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace kestrovane;

TEST(AppEnvironment, StartsTheRecoveryLeaseOnceWithoutWaitingForIt)
{
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    std::filesystem::create_directory(folder / "data");
    Paths::ScopedOverrides overrides({ .home = folder / "home", .dataHome = folder / "data", .temporaryDirectory = folder / "tmp" });
    SharedRecoveryProcessLease lease(folder / "data" / "Kestrovane", SharedRecoveryProcessLease::sharedLockFilename);

    AppEnvironment first(lease);
    auto task = lease.startupTask();
    ASSERT_TRUE(task);
    AppEnvironment second(lease);
    task->wait();
    EXPECT_EQ(lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
    EXPECT_NO_THROW(lease.requireReadyForNewOperation());
}
