#include "app/shell/AppEnvironment.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/log/Log.h"
#include "platform/paths/Paths.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrovane;

namespace {

// A private support folder with every base folder pointed inside the test's own folder.
struct LaunchFixture {
    test::TemporaryDirectory folder { test::privateFixtureBase() };
    Paths::ScopedOverrides overrides { { .home = folder / "home", .dataHome = folder / "data", .configHome = folder / "config",
        .temporaryDirectory = folder / "tmp" } };
    SharedRecoveryProcessLease lease { folder / "data" / "Kestrovane", SharedRecoveryProcessLease::sharedLockFilename };

    LaunchFixture()
    {
        std::filesystem::create_directory(folder / "data");
        std::filesystem::permissions(folder / "data", std::filesystem::perms::owner_all);
    }

    // The application's journal reached without any lease, as a test may to plant or read records.
    DurableTemporaryJournal unleasedJournal() const
    {
        return DurableTemporaryJournal(DurableTemporaryJournal::sharedStorageURL(), DurableTemporaryJournal::StoragePurpose::projectRecovery,
            nullptr);
    }
};

}

TEST(AppEnvironment, StartsTheRecoveryLeaseOnceWithoutWaitingForIt)
{
    LaunchFixture fixture;
    auto& lease = fixture.lease;

    AppEnvironment first(lease);
    auto task = lease.startupTask();
    ASSERT_TRUE(task);
    AppEnvironment second(lease);
    task->wait();
    EXPECT_EQ(lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
    EXPECT_NO_THROW(lease.requireReadyForNewOperation());
}

TEST(AppEnvironment, TheLeaseIsReadyOnceTheJournalWasSwept)
{
    LaunchFixture fixture;
    auto vanished = fixture.folder / "outputs" / ".kestrovane-durable-vanished.tmp";
    fixture.unleasedJournal().registerBuilding(vanished, fixture.folder / "outputs" / "Demo.kestrovane", { 1, 2, 3, S_IFDIR }, std::nullopt,
        std::nullopt);

    AppEnvironment environment(fixture.lease);
    fixture.lease.startupTask()->wait();

    EXPECT_EQ(fixture.lease.state().phase, SharedRecoveryProcessLease::Phase::ready);
    EXPECT_TRUE(fixture.unleasedJournal().recordsSnapshot().empty());
}

TEST(AppEnvironment, AnUnreadableJournalLeavesTheLeaseFailedAndTheJournalAsItWas)
{
    LaunchFixture fixture;
    auto journalFile = DurableTemporaryJournal::sharedStorageURL();
    std::filesystem::create_directories(journalFile.parent_path());
    std::filesystem::permissions(journalFile.parent_path().parent_path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(journalFile.parent_path(), std::filesystem::perms::owner_all);
    test::writeFile(journalFile, "{ not a journal");
    std::filesystem::permissions(journalFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });

    AppEnvironment environment(fixture.lease);
    fixture.lease.startupTask()->wait();

    EXPECT_EQ(fixture.lease.state().phase, SharedRecoveryProcessLease::Phase::failed);
    EXPECT_THROW(fixture.lease.requireReadyForNewOperation(), SharedRecoveryProcessLease::LeaseError);
    EXPECT_EQ(test::readFile(journalFile), "{ not a journal");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogRecord& line) {
        return line.category == "SharedRecoveryProcessLease" && line.message == "Shared recovery storage stayed fail-closed";
    }));
}
