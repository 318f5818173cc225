#include "app/storage/durable/DurableTemporaryJournal.h"
#include "platform/fs/FileSystem.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace durableTemporaryJournalReportsTests {

using namespace kestrovane;
using Journal = DurableTemporaryJournal;

TEST(DurableTemporaryJournalReports, OnlyPathsKnownToBeEmptyStayUnreported)
{
    test::TemporaryDirectory folder;
    auto kept = folder.write("kept", "data");
    Journal::SweepResult result;
    Journal::appendFailClosedRetainedPath(kept, true, result, FileSystem::real());
    Journal::appendFailClosedRetainedPath(kept, true, result, FileSystem::real());
    Journal::appendFailClosedRetainedPath(folder / "gone", true, result, FileSystem::real());
    Journal::appendFailClosedRetainedPath(std::nullopt, true, result, FileSystem::real());
    EXPECT_EQ(result.preservedPaths, std::vector<std::string> { kept.string() });
    EXPECT_EQ(result.regularExportRecoveryPaths, std::vector<std::string> { kept.string() });

    test::FaultInjectingFileSystem unreadable;
    unreadable.fail(FileCall::status, EACCES, -1);
    Journal::SweepResult doubtful;
    Journal::appendFailClosedRetainedPath(folder / "behind a locked folder", false, doubtful, unreadable);
    EXPECT_EQ(doubtful.preservedPaths, std::vector<std::string> { (folder / "behind a locked folder").string() });
    EXPECT_TRUE(doubtful.regularExportRecoveryPaths.empty());
}

TEST(DurableTemporaryJournalReports, AKeptRecordReportsItsExistingPathsOnce)
{
    test::TemporaryDirectory folder;
    DurableTemporaryRecord record;
    record.temporaryPath = folder.write("temporary", "x").string();
    Journal::SweepResult result;
    Journal::appendFailClosedRecordPaths(record, result, FileSystem::real());
    EXPECT_EQ(result.preservedPaths, std::vector<std::string> { record.temporaryPath });

    record.recoveryPath = folder.write("recovery", "x").string();
    record.cleanupClaimPath = (folder / "claim" / "artifact").string();
    Journal::SweepResult withRecovery;
    Journal::appendFailClosedRecordPaths(record, withRecovery, FileSystem::real());
    EXPECT_EQ(withRecovery.preservedPaths, (std::vector<std::string> { *record.recoveryPath, record.temporaryPath }));
    EXPECT_TRUE(withRecovery.regularExportRecoveryPaths.empty());
}

}
