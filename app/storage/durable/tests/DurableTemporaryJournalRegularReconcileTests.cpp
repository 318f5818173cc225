#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/tests/RegularCommitFixture.h"
#include "platform/fs/FileError.h"
#include "platform/log/Log.h"
#include "tests/support/FaultInjectingFileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace durableTemporaryJournalRegularReconcileTests {

using namespace kestrovane;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;
using SweepResult = DurableTemporaryJournal::SweepResult;
using test::CommitFixture;
using test::inodeOf;

namespace {

using PathList = std::vector<std::string>;

// An output "movie.mp4" holding "old frames" and a temporary with "new frames" whose commit stopped.
struct InterruptedCommit : CommitFixture {
    std::filesystem::path destination = outputs / "movie.mp4";
    std::filesystem::path temporary;
    ino_t oldInode = 0;
    bool stopped = false;

    explicit InterruptedCommit(std::string_view stopStep)
    {
        test::writeFile(destination, "old frames");
        oldInode = inodeOf(destination);
        temporary = temporaryWith("movie.mp4", "new frames");
        stopped = commitStoppedAt(temporary, "movie.mp4", stopStep);
    }

    Record only()
    {
        auto records = sharedJournal->recordsSnapshot();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? Record {} : records.front();
    }

    std::filesystem::path recovery() { return *only().recoveryPath; }

    SweepResult reconcile(const Record& record)
    {
        SweepResult result;
        EXPECT_TRUE(sharedJournal->reconcileRegularExportRecord(record, result));
        return result;
    }

    std::vector<std::string> hiddenLeftovers() const
    {
        PathList names;
        for (const auto& name : namesInOutputs()) {
            if (name.starts_with(DurableOutputFile::regularRecoveryNamePrefix) || name.starts_with(DurableOutputFile::cleanupHoldingPrefix))
                names.push_back(name);
        }
        return names;
    }
};

}

TEST(DurableTemporaryJournalRegularReconcile, DeclinesRecordsOfOtherCommitsWithoutTouchingThem)
{
    CommitFixture fixture;
    auto swapped = fixture.outputs / ".kestrovane-durable-swap.tmp";
    auto unversioned = fixture.outputs / ".kestrovane-durable-plain.tmp";
    test::writeFile(swapped, "package");
    test::writeFile(unversioned, "package");
    auto& journal = *fixture.sharedJournal;
    journal.registerBuilding(swapped, fixture.outputs / "a.kestrovane", *DurableTemporaryIdentity::capture(swapped), std::nullopt, std::nullopt);
    journal.prepareRename(swapped, fixture.outputs / "a.kestrovane", std::nullopt, Operation::atomicSwap, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt);
    journal.registerBuilding(unversioned, fixture.outputs / "b.kestrovane", *DurableTemporaryIdentity::capture(unversioned), std::nullopt,
        std::nullopt);
    auto before = journal.recordsSnapshot();
    ASSERT_EQ(before.size(), 2u);
    for (const auto& record : before) {
        SCOPED_TRACE(record.temporaryPath);
        SweepResult result;
        EXPECT_FALSE(journal.reconcileRegularExportRecord(record, result));
        EXPECT_EQ(result, SweepResult {});
    }
    EXPECT_EQ(journal.recordsSnapshot(), before);
    EXPECT_EQ(test::readFile(swapped), "package");
    EXPECT_EQ(test::readFile(unversioned), "package");
}

TEST(DurableTemporaryJournalRegularReconcile, MovesTheDisplacedFileBackWhenTheOutputNameIsFree)
{
    InterruptedCommit commit("displacedRecorded");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    ASSERT_EQ(record.phase, Phase::displacedRecovery);
    auto recovery = commit.recovery();

    auto result = commit.reconcile(record);

    EXPECT_EQ(test::readFile(commit.destination), "old frames");
    EXPECT_EQ(inodeOf(commit.destination), commit.oldInode);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(recovery)));
    auto after = commit.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, record.temporaryPath);
    PathList expected { commit.destination.string(), record.temporaryPath };
    EXPECT_EQ(result.preservedPaths, expected);
    EXPECT_EQ(result.regularExportRecoveryPaths, expected);
    EXPECT_TRUE(result.removedPaths.empty());
}

TEST(DurableTemporaryJournalRegularReconcile, KeepsTheDisplacedFileWhenAnotherFileTookTheOutputName)
{
    InterruptedCommit commit("displacedRecorded");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    auto recovery = commit.recovery();
    test::writeFile(commit.destination, "someone else's file");

    auto result = commit.reconcile(record);

    EXPECT_EQ(test::readFile(commit.destination), "someone else's file");
    EXPECT_EQ(test::readFile(recovery), "old frames");
    auto after = commit.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, recovery.string());
    PathList expected { commit.destination.string(), record.temporaryPath, recovery.string() };
    EXPECT_EQ(result.preservedPaths, expected);
    EXPECT_EQ(result.regularExportRecoveryPaths, expected);
}

TEST(DurableTemporaryJournalRegularReconcile, KeepsTheDisplacedFileWhenTheNewOneIsAlreadyInstalled)
{
    InterruptedCommit commit("published");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    ASSERT_EQ(record.phase, Phase::displacedRecovery);
    auto recovery = commit.recovery();

    auto result = commit.reconcile(record);

    EXPECT_EQ(test::readFile(commit.destination), "new frames");
    EXPECT_EQ(test::readFile(recovery), "old frames");
    auto after = commit.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, recovery.string());
    EXPECT_EQ(after.artifactIdentity, record.artifactIdentity);
    PathList expected { commit.destination.string(), recovery.string() };
    EXPECT_EQ(result.preservedPaths, expected);
    EXPECT_EQ(result.regularExportRecoveryPaths, expected);
    EXPECT_TRUE(result.removedPaths.empty());
}

TEST(DurableTemporaryJournalRegularReconcile, KeepsTheTemporaryWhenTheOldFileNeverMoved)
{
    InterruptedCommit commit("renamePrepared");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    ASSERT_EQ(record.phase, Phase::renamePrepared);

    auto result = commit.reconcile(record);

    EXPECT_EQ(test::readFile(commit.destination), "old frames");
    EXPECT_EQ(test::readFile(commit.temporary), "new frames");
    auto after = commit.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, record.temporaryPath);
    PathList expected { commit.destination.string(), record.temporaryPath };
    EXPECT_EQ(result.preservedPaths, expected);
}

TEST(DurableTemporaryJournalRegularReconcile, FinishesThePendingCleanupOfAMatchingDisplacedFile)
{
    // From the pending clean-up, through the recorded claim, to the file waiting in its claim.
    for (const char* step : { "cleanupPending", "claimRecorded", "beforeUnlink" }) {
        SCOPED_TRACE(step);
        InterruptedCommit commit(step);
        ASSERT_TRUE(commit.stopped);
        auto record = commit.only();
        ASSERT_EQ(record.phase, Phase::cleanupPending);

        auto result = commit.reconcile(record);

        EXPECT_EQ(result.removedPaths, PathList { *record.recoveryPath });
        EXPECT_TRUE(result.preservedPaths.empty());
        EXPECT_TRUE(commit.sharedJournal->recordsSnapshot().empty());
        EXPECT_EQ(test::readFile(commit.destination), "new frames");
        EXPECT_EQ(commit.hiddenLeftovers(), PathList {});
    }
}

TEST(DurableTemporaryJournalRegularReconcile, ChangesNothingWhenTheDisplacedFileIsBothAtItsRecoveryNameAndInItsClaim)
{
    InterruptedCommit commit("beforeUnlink");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    ASSERT_TRUE(record.cleanupClaimPath);
    test::writeFile(*record.recoveryPath, "old frames");

    auto result = commit.reconcile(record);

    EXPECT_EQ(commit.only(), record);
    EXPECT_EQ(test::readFile(*record.recoveryPath), "old frames");
    EXPECT_EQ(test::readFile(*record.cleanupClaimPath), "old frames");
    PathList expected { *record.recoveryPath, *record.cleanupClaimPath };
    EXPECT_EQ(result.preservedPaths, expected);
    EXPECT_EQ(result.regularExportRecoveryPaths, expected);
}

TEST(DurableTemporaryJournalRegularReconcile, KeepsTheDisplacedFileWhenTheDestinationNoLongerHoldsTheNewOne)
{
    InterruptedCommit commit("cleanupPending");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    std::filesystem::remove(commit.destination);

    auto result = commit.reconcile(record);

    EXPECT_EQ(test::readFile(*record.recoveryPath), "old frames");
    auto after = commit.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, record.recoveryPath);
    EXPECT_EQ(result.preservedPaths, PathList { *record.recoveryPath });
    EXPECT_TRUE(result.removedPaths.empty());
}

TEST(DurableTemporaryJournalRegularReconcile, SettlesRegisteredTemporariesByWhetherTheyStillMatchTheirRegistration)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> change;
        bool keptAsRecovery;
        bool removed;
    };
    for (const auto& testCase : std::vector<Case> {
             { "as registered", [](const std::filesystem::path&) {}, false, true },
             { "appended to", [](const std::filesystem::path& path) { std::ofstream(path, std::ios::app) << " and more"; }, true, false },
             { "gone", [](const std::filesystem::path& path) { std::filesystem::remove(path); }, false, false },
         }) {
        SCOPED_TRACE(testCase.name);
        InterruptedCommit commit("registered");
        ASSERT_TRUE(commit.stopped);
        auto record = commit.only();
        ASSERT_EQ(record.phase, Phase::building);
        ASSERT_TRUE(record.artifactVersion);
        testCase.change(commit.temporary);

        auto result = commit.reconcile(record);

        EXPECT_EQ(test::readFile(commit.destination), "old frames");
        auto records = commit.sharedJournal->recordsSnapshot();
        if (testCase.keptAsRecovery) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].phase, Phase::preservedRecovery);
            EXPECT_EQ(records[0].recoveryPath, record.temporaryPath);
            EXPECT_EQ(result.preservedPaths, PathList { record.temporaryPath });
            EXPECT_EQ(result.regularExportRecoveryPaths, PathList { record.temporaryPath });
            EXPECT_TRUE(std::filesystem::exists(commit.temporary));
        } else {
            EXPECT_TRUE(records.empty());
            EXPECT_FALSE(std::filesystem::exists(commit.temporary));
            EXPECT_EQ(result.removedPaths, testCase.removed ? PathList { record.temporaryPath } : PathList {});
            EXPECT_EQ(result.clearedPaths, testCase.removed ? PathList {} : PathList { record.temporaryPath });
        }
    }
}

TEST(DurableTemporaryJournalRegularReconcile, DropsAPreservedRecordOnlyWhenItsFilesAreGoneAndItIsUnchanged)
{
    CommitFixture fixture;
    auto& journal = *fixture.sharedJournal;
    auto temporary = fixture.outputs / ".kestrovane-durable-gone.tmp.mp4";
    auto recovery = fixture.outputs / ".kestrovane-output-recovery-gone.mp4";
    RegularCommitFileVersion version;
    version.identity = { 1, 2, 3, S_IFREG };
    journal.registerBuilding(temporary, fixture.outputs / "gone.mp4", version.identity, version, std::nullopt);
    journal.preserveRecovery(temporary, recovery, version.identity, version, std::nullopt);
    auto record = journal.recordsSnapshot().front();

    auto stale = record;
    stale.updatedAt -= 10;
    SweepResult untouched;
    EXPECT_TRUE(journal.reconcileRegularExportRecord(stale, untouched));
    EXPECT_EQ(untouched, SweepResult {});
    EXPECT_EQ(journal.recordsSnapshot().size(), 1u);

    SweepResult result;
    EXPECT_TRUE(journal.reconcileRegularExportRecord(record, result));
    EXPECT_TRUE(journal.recordsSnapshot().empty());
    EXPECT_EQ(result.clearedPaths, PathList { temporary.string() });
}

TEST(DurableTemporaryJournalRegularReconcile, AFailedLookRetainsEverythingAndLogsIt)
{
    InterruptedCommit commit("cleanupPending");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();
    test::FaultInjectingFileSystem fileSystem;
    fileSystem.fail(FileCall::status, EACCES, -1, std::string(DurableOutputFile::regularRecoveryNamePrefix));
    DurableTemporaryJournal journal(commit.journalFile(), DurableTemporaryJournal::StoragePurpose::projectRecovery, &commit.lease, fileSystem);
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) { lines.push_back(line); });

    SweepResult result;
    EXPECT_TRUE(journal.reconcileRegularExportRecord(record, result));

    EXPECT_EQ(commit.only(), record);
    EXPECT_EQ(test::readFile(*record.recoveryPath), "old frames");
    // The recovery name cannot be examined, so it is kept in the report; the temporary is gone.
    PathList expected { *record.recoveryPath, commit.destination.string() };
    EXPECT_EQ(result.preservedPaths, expected);
    EXPECT_EQ(result.regularExportRecoveryPaths, expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().category, "DurableRegularRecovery");
    EXPECT_EQ(lines.back().message, "Regular export recovery was retained without mutation");
}

TEST(DurableTemporaryJournalRegularReconcile, RestoringRefusesAnotherObjectOrATakenOutputName)
{
    CommitFixture fixture;
    auto recovery = fixture.outputs / ".kestrovane-output-recovery-X.mp4";
    auto destination = fixture.outputs / "movie.mp4";
    test::writeFile(recovery, "old frames");
    auto identity = *DurableTemporaryIdentity::capture(recovery);
    auto otherGeneration = identity;
    otherGeneration.generation += 1;

    EXPECT_EQ(test::fileErrorOf([&] { fixture.sharedJournal->restoreRegularRecovery(recovery, destination, otherGeneration); }),
        FileError::Code::fileWriteUnknown);
    EXPECT_FALSE(std::filesystem::exists(destination));

    test::writeFile(destination, "newcomer");
    EXPECT_EQ(test::fileErrorOf([&] { fixture.sharedJournal->restoreRegularRecovery(recovery, destination, identity); }),
        FileError::Code::fileWriteUnknown);
    EXPECT_EQ(test::readFile(destination), "newcomer");

    std::filesystem::remove(destination);
    fixture.sharedJournal->restoreRegularRecovery(recovery, destination, identity);
    EXPECT_EQ(test::readFile(destination), "old frames");
    EXPECT_FALSE(std::filesystem::exists(recovery));
}

TEST(DurableTemporaryJournalRegularReconcile, TheSweepHandsRegularRecordsToTheReconcileFirst)
{
    InterruptedCommit commit("displacedRecorded");
    ASSERT_TRUE(commit.stopped);
    auto record = commit.only();

    auto result = commit.sharedJournal->sweep(commit.sharedJournal->recordsSnapshot());

    // The general decision would have kept the displaced file at its recovery name; the reconcile
    // moved it back under the output name.
    EXPECT_EQ(test::readFile(commit.destination), "old frames");
    EXPECT_EQ(inodeOf(commit.destination), commit.oldInode);
    EXPECT_EQ(commit.only().recoveryPath, record.temporaryPath);
    EXPECT_EQ(result.regularExportRecoveryPaths, (PathList { commit.destination.string(), record.temporaryPath }));
}

}
