#include "app/storage/history/tests/HistoryFixture.h"

#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace screenshotHistoryCleanupTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Retention = ScreenshotService::Retention;
constexpr std::int64_t week = 604'800;
constexpr std::int64_t month = 2'592'000;

// Ages here are modification times: with birth times withheld they are what the clean-up reads.
void setModified(const std::filesystem::path& path, std::int64_t seconds)
{
    const timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class ScreenshotHistoryCleanup : public ::testing::Test, protected HistoryFixture {
protected:
    ScreenshotHistoryCleanup()
    {
        fileSystem.withholdBirthTimes();
        std::filesystem::create_directories(history());
    }

    Iso8601::Instant now() const { return clock.wallNow(); }

    // A History file last changed the given number of seconds before now.
    std::filesystem::path aged(const std::string& name, std::int64_t secondsAgo, const std::filesystem::path& in = {})
    {
        const auto path = (in.empty() ? history() : in) / name;
        writeFile(path, "png");
        setModified(path, startSeconds - secondsAgo);
        return path;
    }
};

}

TEST_F(ScreenshotHistoryCleanup, EntriesStrictlyOlderThanTheRetentionGo)
{
    struct Case {
        std::string name;
        Retention retention;
        std::int64_t secondsAgo;
        bool removed;
    };
    const Case cases[] = {
        { "a week less a second", Retention::sevenDays, week - 1, false },
        { "exactly a week", Retention::sevenDays, week, false },
        { "a week and a second", Retention::sevenDays, week + 1, true },
        { "thirty days less a second", Retention::thirtyDays, month - 1, false },
        { "thirty days and a second", Retention::thirtyDays, month + 1, true },
        { "a year under never", Retention::never, 365 * 86'400, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto file = aged("shot.png", testCase.secondsAgo);
        EXPECT_EQ(service.cleanupHistory(testCase.retention, now(), std::nullopt, &lease), testCase.removed ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(file), !testCase.removed);
        std::filesystem::remove(file);
    }
}

TEST_F(ScreenshotHistoryCleanup, HiddenEntriesAndEmptyPlaceholdersCountAndAMissingFolderIsNothing)
{
    aged(".kestrovane-history-1B4E28BA-2FA1-11D2-883F-0016D3CCA427.png", week + 10);
    const auto placeholder = history() / "Kestrovane_2025-01-01_00-00-00.png";
    writeFile(placeholder, "");
    setModified(placeholder, startSeconds - week - 10);
    aged("fresh.png", 10);
    const int syncs = fileSystem.calls(FileCall::sync);
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, &lease), 2);
    EXPECT_TRUE(std::filesystem::exists(history() / "fresh.png"));
    EXPECT_EQ(fileSystem.calls(FileCall::sync) - syncs, 1) << "the folder is flushed once, after the last removal";

    std::filesystem::remove_all(history());
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, &lease), 0);
    EXPECT_FALSE(std::filesystem::exists(history()));
}

TEST_F(ScreenshotHistoryCleanup, WithoutBirthTimesTheLastChangeDecidesSoFreshCapturesStay)
{
    // Written just now, but as a file system without birth times reports it.
    writeFile(history() / "new.png", "png");
    aged("old.png", week + 1);
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
                  std::nullopt, &lease),
        1);
    EXPECT_TRUE(std::filesystem::exists(history() / "new.png"));
    EXPECT_FALSE(std::filesystem::exists(history() / "old.png"));
}

TEST_F(ScreenshotHistoryCleanup, AnEntryWhoseAgeCannotBeReadIsKeptAndLogged)
{
    aged("unreadable.png", month * 3);
    aged("old.png", month * 3);
    std::vector<std::string> lines;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.message.starts_with("Kept a screenshot"))
            lines.push_back(line.message);
    });
    fileSystem.fail(FileCall::status, EACCES, 1, "unreadable.png");
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, &lease), 1);
    EXPECT_TRUE(std::filesystem::exists(history() / "unreadable.png")) << "nothing says it is old";
    EXPECT_FALSE(std::filesystem::exists(history() / "old.png"));
    EXPECT_EQ(lines, std::vector<std::string> { "Kept a screenshot whose age cannot be read: <private>" });
}

TEST_F(ScreenshotHistoryCleanup, TheBirthTimeDecidesWhereTheFileSystemReportsOne)
{
    WatchedFileSystem reporting;
    ScreenshotService withBirth({ reporting, clock, executor, workers, defaults, storageRoot(), {} });
    // Changed long ago by its modification time, but made just now.
    const auto file = aged("restored.png", 365 * 86'400);
    const auto status = reporting.statusAt(AT_FDCWD, file);
    if (status.birth == FileTime {})
        GTEST_SKIP() << "this file system reports no birth times";
    const auto madeNow = Iso8601::Instant(std::chrono::seconds(status.birth.seconds));
    EXPECT_EQ(withBirth.cleanupHistory(Retention::sevenDays, madeNow + std::chrono::seconds(week), std::nullopt, &lease), 0);
    EXPECT_EQ(withBirth.cleanupHistory(Retention::sevenDays, madeNow + std::chrono::seconds(week + 2), std::nullopt, &lease), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ScreenshotHistoryCleanup, EntriesThatAreNotOwnedSingleLinkFilesStayAndAreLoggedEachTime)
{
    const auto outside = aged("target.png", week + 5, folder.path());
    const auto link = history() / "link.png";
    std::filesystem::create_symlink(outside, link);
    setModified(link, startSeconds - week - 5);
    const auto linked = aged("linked.png", week + 5);
    std::filesystem::create_hard_link(linked, folder / "second link.png");
    const auto subfolder = history() / "folder";
    std::filesystem::create_directory(subfolder);
    writeFile(subfolder / "inner.png", "png");
    setModified(subfolder, startSeconds - week - 5);
    std::vector<std::string> kept = { "link.png", "linked.png", "folder" };
    if (::geteuid() == 0) {
        const auto foreign = aged("foreign.png", week + 5);
        ASSERT_EQ(::lchown(foreign.c_str(), 65534, 65534), 0);
        kept.push_back("foreign.png");
    }

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        LoggedLines logged;
        EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, &lease), 0);
        const auto lines = logged.ofScreenshotService();
        EXPECT_EQ(lines.size(), kept.size());
        for (const auto& line : lines) {
            EXPECT_EQ(line.level, LogLevel::error);
            EXPECT_EQ(line.message, "Failed to clean up old screenshot: <private> – <private>");
            ASSERT_EQ(line.fields.size(), 2u);
            EXPECT_EQ(line.fields[0].second, redactedLogValue);
            EXPECT_EQ(line.fields[1].second, redactedLogValue);
        }
        for (const auto& name : kept)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(history() / name))) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(subfolder / "inner.png"));
}

TEST_F(ScreenshotHistoryCleanup, AnExplicitFolderIsCleanedOnlyWithoutALease)
{
    const auto elsewhere = folder / "Elsewhere";
    std::filesystem::create_directory(elsewhere);
    const auto old = aged("old.png", week + 1, elsewhere);
    aged("new.png", 5, elsewhere);
    {
        LoggedLines logged;
        EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), elsewhere, &lease), 0);
        EXPECT_TRUE(std::filesystem::exists(old));
        EXPECT_EQ(logged.ofScreenshotService().size(), 1u);
    }
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), elsewhere, nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "new.png"));

    // Without a lease and without a folder, History's own files are removed through descriptors.
    const auto own = aged("own.png", week + 1);
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(ScreenshotHistoryCleanup, WithoutMutationOwnershipNothingIsRemovedAndTheSkipIsLogged)
{
    const auto old = aged("old.png", month + 1);
    LoggedLines logged;
    EXPECT_EQ(service.cleanupHistory(Retention::sevenDays, now(), std::nullopt, &unstartedLease), 0);
    service.scheduleHistoryCleanup(Retention::sevenDays, &unstartedLease);
    executor.runUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(old));
    const auto lines = logged.ofScreenshotService();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, LogLevel::error);
        EXPECT_EQ(line.message, "Skipped screenshot History mutation without the shared recovery lease: <private>");
    }
    EXPECT_FALSE(ScreenshotService::permitsHistoryMutation(&unstartedLease));
    EXPECT_TRUE(ScreenshotService::permitsHistoryMutation(&lease));
    EXPECT_TRUE(ScreenshotService::permitsHistoryMutation(nullptr));
}

TEST_F(ScreenshotHistoryCleanup, EachNewNameSchedulesACleanUpWithTheStoredRetention)
{
    defaults->set("screenshotHistoryRetentionDays", std::int64_t(7));
    const auto old = aged("old.png", week + 1);
    const auto kept = aged("kept.png", week - 1);
    service.makeHistoryURL(&lease);
    EXPECT_TRUE(std::filesystem::exists(old)) << "the clean-up runs later, on the main thread";
    ASSERT_TRUE(runUntil([&] { return !std::filesystem::exists(old); }));
    EXPECT_TRUE(std::filesystem::exists(kept));

    defaults->set("screenshotHistoryRetentionDays", std::int64_t(0));
    const auto older = aged("older.png", month * 2);
    service.makeReservedHistoryURL(&lease);
    bool settled = false;
    workers.submit([&] { executor.post([&] { settled = true; }); });
    ASSERT_TRUE(runUntil([&] { return settled; }));
    executor.runUntilIdle();
    EXPECT_TRUE(std::filesystem::exists(older));
}

}
