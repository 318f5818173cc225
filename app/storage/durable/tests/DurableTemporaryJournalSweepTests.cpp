#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace durableTemporaryJournalSweepTests {

using namespace kestrovane;
using Journal = DurableTemporaryJournal;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;
using SweepResult = Journal::SweepResult;

namespace {

using PathList = std::vector<std::string>;

std::vector<LogRecord> captured;

bool logged(std::string_view message)
{
    return std::any_of(captured.begin(), captured.end(), [&](const LogRecord& line) {
        return line.category == "DurableTemporarySweep" && line.message == message;
    });
}

bool pathExists(const std::filesystem::path& path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

std::vector<std::string> holdingFolders(const std::filesystem::path& folder)
{
    PathList names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(Journal::cleanupHoldingPrefix))
            names.push_back(entry.path().string());
    }
    return names;
}

// A ready journal, an output folder, and the project packages a save leaves around.
struct SweepFixture : test::JournalFixture {
    std::filesystem::path outputs = std::filesystem::canonical(folder.path()) / "outputs";
    std::unique_ptr<Journal> journal = test::JournalFixture::journal();
    std::filesystem::path temporary = outputs / ".kestrovane-durable-6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp.kestrovane";
    std::filesystem::path destination = outputs / "Demo.kestrovane";
    std::filesystem::path recovery = outputs / ".kestrovane-output-recovery-6F9619FF-8B86-D011-B42D-00C04FC964FF.kestrovane";
    ScopedLogCapture capture { [](const LogRecord& line) { captured.push_back(line); } };

    SweepFixture()
    {
        captured.clear();
        std::filesystem::create_directory(outputs);
    }

    static void makePackage(const std::filesystem::path& package, std::string_view document)
    {
        std::filesystem::create_directories(package / "media");
        test::writeFile(package / "project.json", document);
        test::writeFile(package / "media" / "recording.mp4", "frames");
    }

    Record only() const
    {
        auto records = journal->recordsSnapshot();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? Record {} : records.front();
    }

    // A package save whose older package was displaced to the recovery name and proved, waiting for
    // its removal: the new package is installed and the journal says cleanupPending.
    Record displacedPackagePendingCleanup()
    {
        makePackage(temporary, "new");
        makePackage(recovery, "old");
        auto temporaryIdentity = *DurableTemporaryIdentity::capture(temporary);
        auto displacedIdentity = *DurableTemporaryIdentity::capture(recovery);
        auto displacedVersion = ProjectBundleDurableVersionCapture::capture(recovery);
        journal->registerBuilding(temporary, destination, temporaryIdentity, std::nullopt, std::nullopt);
        journal->prepareRename(temporary, destination, recovery, Operation::foundationReplace, displacedIdentity, std::nullopt,
            displacedVersion, ProjectBundleDurableVersionCapture::capture(temporary));
        std::filesystem::rename(temporary, destination);
        journal->markCleanupPending(temporary, recovery, displacedIdentity, std::nullopt, displacedVersion);
        return only();
    }

    // The claim an earlier sweep journaled for the displaced package before it stopped.
    std::filesystem::path claimJournaled(const Record& record)
    {
        auto claim = Journal::freshSecureCleanupHoldingDirectoryURL(recovery) / Journal::cleanupClaimName;
        EXPECT_TRUE(journal->claimRemoval(record, recovery, claim, *record.artifactIdentity));
        return claim;
    }

    // ... and the private holding folder it made before it stopped, never bound to the record.
    std::filesystem::path claimWithUnboundHolding(const Record& record)
    {
        auto claim = claimJournaled(record);
        std::filesystem::create_directory(claim.parent_path());
        std::filesystem::permissions(claim.parent_path(), std::filesystem::perms::owner_all);
        return claim;
    }

    // ... or the holding folder it created and bound.
    std::filesystem::path holdingBound(const std::filesystem::path& claim)
    {
        Journal::createSecureCleanupHoldingDirectory(claim.parent_path(), FileSystem::real());
        EXPECT_TRUE(journal->bindCleanupHoldingIdentity(only(), *DurableTemporaryIdentity::capture(claim.parent_path())));
        return claim.parent_path();
    }

    SweepResult sweep() { return journal->sweep(journal->recordsSnapshot()); }
};

// Swaps the claimed item for another file right after it was moved into its claim, as another
// process could between the move and the check.
class SwappingFileSystem : public FileSystem {
public:
    std::string movedName;
    std::function<void()> swap;

protected:
    int injectedError(FileCall call, std::string_view name) override
    {
        if (call == FileCall::renameNoReplace && name == movedName)
            m_moved = true;
        else if (call == FileCall::sync && m_moved && swap) {
            m_moved = false;
            std::exchange(swap, nullptr)();
        }
        return 0;
    }

private:
    bool m_moved = false;
};

}

TEST(DurableTemporaryJournalSweep, WithoutMutationOwnershipNothingIsTouched)
{
    SweepFixture fixture;
    auto record = fixture.displacedPackagePendingCleanup();
    SharedRecoveryProcessLease idle(fixture.folder / "elsewhere", SharedRecoveryProcessLease::sharedLockFilename);
    Journal unowned(fixture.journalFile(), Journal::StoragePurpose::projectRecovery, &idle);

    auto result = unowned.sweep({ record });

    EXPECT_EQ(result, SweepResult {});
    EXPECT_EQ(fixture.only(), record);
    EXPECT_TRUE(pathExists(fixture.recovery));
    EXPECT_TRUE(logged("Skipped durable recovery sweep without shared mutation ownership"));
}

TEST(DurableTemporaryJournalSweep, ARecordChangedAfterItWasReadIsNeitherClaimedNorReported)
{
    SweepFixture fixture;
    auto record = fixture.displacedPackagePendingCleanup();
    auto stale = record;
    stale.updatedAt -= 5;

    auto result = fixture.journal->sweep({ stale });

    EXPECT_EQ(result, SweepResult {});
    EXPECT_EQ(fixture.only(), record);
    EXPECT_TRUE(pathExists(fixture.recovery));
    EXPECT_EQ(holdingFolders(fixture.outputs), PathList {});
}

TEST(DurableTemporaryJournalSweep, RemovesADisplacedPackageThatMatchesItsRecordedVersion)
{
    SweepFixture fixture;
    fixture.displacedPackagePendingCleanup();

    auto result = fixture.sweep();

    EXPECT_EQ(result.removedPaths, PathList { fixture.recovery.string() });
    EXPECT_TRUE(result.preservedPaths.empty());
    EXPECT_FALSE(pathExists(fixture.recovery));
    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
    EXPECT_EQ(holdingFolders(fixture.outputs), PathList {});
    EXPECT_EQ(test::readFile(fixture.destination / "project.json"), "new");
}

TEST(DurableTemporaryJournalSweep, KeepsAClaimedPackageWhoseContentChangedSinceItsVersionWasRecorded)
{
    SweepFixture fixture;
    auto record = fixture.displacedPackagePendingCleanup();
    test::writeFile(fixture.recovery / "media" / "extra.mp4", "more frames");

    auto result = fixture.sweep();

    auto after = fixture.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    ASSERT_TRUE(after.recoveryPath);
    auto claim = std::filesystem::path(*after.recoveryPath);
    EXPECT_EQ(claim.filename(), "artifact");
    EXPECT_EQ(test::readFile(claim / "media" / "extra.mp4"), "more frames");
    EXPECT_EQ(after.artifactIdentity, record.artifactIdentity);
    EXPECT_EQ(after.artifactProjectVersion, ProjectBundleDurableVersionCapture::capture(claim));
    EXPECT_NE(after.artifactProjectVersion, record.artifactProjectVersion);
    EXPECT_EQ(result.preservedPaths, PathList { claim.string() });
    EXPECT_TRUE(result.removedPaths.empty());
    EXPECT_TRUE(logged("Project cleanup claim descendants changed; recovery preserved"));
}

TEST(DurableTemporaryJournalSweep, ResumesAClaimWhoseHoldingFolderWasNeverBound)
{
    SweepFixture fixture;
    auto claim = fixture.claimWithUnboundHolding(fixture.displacedPackagePendingCleanup());

    auto result = fixture.sweep();

    EXPECT_EQ(result.removedPaths, PathList { fixture.recovery.string() });
    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
    EXPECT_FALSE(pathExists(fixture.recovery));
    EXPECT_EQ(holdingFolders(fixture.outputs), PathList {});
}

TEST(DurableTemporaryJournalSweep, LeavesAnUnboundHoldingFolderThatIsNotEmpty)
{
    SweepFixture fixture;
    auto claim = fixture.claimWithUnboundHolding(fixture.displacedPackagePendingCleanup());
    test::writeFile(claim.parent_path() / ".someone", "data");
    auto claimed = fixture.only();

    auto result = fixture.sweep();

    // The claim is journaled again before the folder is looked at; nothing else changes.
    auto after = fixture.only();
    after.updatedAt = claimed.updatedAt;
    EXPECT_EQ(after, claimed);
    EXPECT_TRUE(pathExists(fixture.recovery));
    EXPECT_EQ(test::readFile(claim.parent_path() / ".someone"), "data");
    EXPECT_EQ(result.preservedPaths, (PathList { claim.parent_path().string(), fixture.recovery.string() }));
    EXPECT_TRUE(result.removedPaths.empty());
}

TEST(DurableTemporaryJournalSweep, RemovesAPackageAlreadyInsideItsBoundClaim)
{
    SweepFixture fixture;
    auto record = fixture.displacedPackagePendingCleanup();
    auto claim = fixture.claimJournaled(record);
    fixture.holdingBound(claim);
    std::filesystem::rename(fixture.recovery, claim);

    auto result = fixture.sweep();

    EXPECT_EQ(result.removedPaths, PathList { fixture.recovery.string() });
    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
    EXPECT_EQ(holdingFolders(fixture.outputs), PathList {});
}

TEST(DurableTemporaryJournalSweep, SendsForeignDataInAClaimBackToTheItemPath)
{
    SweepFixture fixture;
    fixture.displacedPackagePendingCleanup();
    auto elsewhere = fixture.folder / "moved-away";
    SwappingFileSystem fileSystem;
    fileSystem.movedName = fixture.recovery.filename().string();
    std::filesystem::path claim;
    fileSystem.swap = [&] {
        claim = std::filesystem::path(*fixture.only().cleanupClaimPath);
        std::filesystem::rename(claim, elsewhere);
        test::writeFile(claim, "a stranger's file");
    };
    Journal journal(fixture.journalFile(), Journal::StoragePurpose::projectRecovery, &fixture.lease, fileSystem);

    auto result = journal.sweep(journal.recordsSnapshot());

    ASSERT_FALSE(claim.empty());
    EXPECT_EQ(test::readFile(fixture.recovery), "a stranger's file");
    EXPECT_FALSE(pathExists(claim.parent_path()));
    auto after = fixture.only();
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.recoveryPath, fixture.recovery.string());
    EXPECT_EQ(after.artifactIdentity, DurableTemporaryIdentity::capture(fixture.recovery));
    EXPECT_FALSE(after.cleanupClaimPath);
    EXPECT_EQ(result.preservedPaths, PathList { fixture.recovery.string() });
    EXPECT_TRUE(logged("Cleanup claim identity changed; foreign data preserved"));
    EXPECT_TRUE(pathExists(elsewhere / "project.json"));
}

TEST(DurableTemporaryJournalSweep, KeepsBothPackagesOfAFallbackInstallThatStoppedHalfWay)
{
    SweepFixture fixture;
    SweepFixture::makePackage(fixture.temporary, "new");
    SweepFixture::makePackage(fixture.recovery, "old");
    auto temporaryIdentity = *DurableTemporaryIdentity::capture(fixture.temporary);
    auto displacedIdentity = *DurableTemporaryIdentity::capture(fixture.recovery);
    fixture.journal->registerBuilding(fixture.temporary, fixture.destination, temporaryIdentity, std::nullopt, std::nullopt);
    fixture.journal->prepareRename(fixture.temporary, fixture.destination, fixture.recovery, Operation::foundationReplace,
        displacedIdentity, std::nullopt, ProjectBundleDurableVersionCapture::capture(fixture.recovery),
        ProjectBundleDurableVersionCapture::capture(fixture.temporary));
    auto record = fixture.only();

    auto result = fixture.sweep();

    EXPECT_EQ(fixture.only(), record);
    EXPECT_EQ(test::readFile(fixture.temporary / "project.json"), "new");
    EXPECT_EQ(test::readFile(fixture.recovery / "project.json"), "old");
    EXPECT_EQ(result.preservedPaths, (PathList { fixture.recovery.string(), fixture.temporary.string() }));
    EXPECT_TRUE(result.removedPaths.empty());
}

TEST(DurableTemporaryJournalSweep, RemovesAnOwnedTemporaryInItsMarkedReplacementFolder)
{
    SweepFixture fixture;
    UserDefaults defaults { fixture.folder / "defaults.json" };
    auto temporary = DurableOutputFile::temporaryReplacementURL(fixture.outputs / "shot.png", FileSystem::real(), defaults, &fixture.lease);
    test::writeFile(temporary, "pixels");
    fixture.journal->registerBuilding(temporary, fixture.outputs / "shot.png", *DurableTemporaryIdentity::capture(temporary), std::nullopt,
        true);
    auto unmarked = fixture.outputs / ".kestrovane-durable-loose.tmp.png";
    test::writeFile(unmarked, "pixels");
    fixture.journal->registerBuilding(unmarked, fixture.outputs / "other.png", *DurableTemporaryIdentity::capture(unmarked), std::nullopt,
        true);

    auto result = fixture.sweep();

    EXPECT_FALSE(pathExists(temporary));
    EXPECT_EQ(result.removedPaths, PathList { temporary.string() });
    // Outside a marked folder nothing proves the file is ours: it is kept in its claim.
    auto records = fixture.journal->recordsSnapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].phase, Phase::preservedRecovery);
    ASSERT_TRUE(records[0].recoveryPath);
    EXPECT_EQ(test::readFile(*records[0].recoveryPath), "pixels");
    EXPECT_EQ(result.preservedPaths, PathList { *records[0].recoveryPath });
}

TEST(DurableTemporaryJournalSweep, SettlesLegacyPathsByWhetherTheirFileStillExists)
{
    SweepFixture fixture;
    auto kept = fixture.outputs / ".kestrovane-durable-old.tmp.mov";
    auto gone = fixture.outputs / ".kestrovane-durable-gone.tmp.mov";
    test::writeFile(kept, "frames");
    fixture.journal->migrateLegacyPaths({ kept.string(), gone.string() });

    auto result = fixture.sweep();

    auto after = fixture.only();
    EXPECT_EQ(after.temporaryPath, kept.string());
    EXPECT_EQ(after.phase, Phase::preservedRecovery);
    EXPECT_EQ(after.artifactIdentity, DurableTemporaryIdentity::capture(kept));
    EXPECT_EQ(result.preservedPaths, PathList { kept.string() });
    EXPECT_EQ(result.clearedPaths, PathList { gone.string() });
    EXPECT_EQ(test::readFile(kept), "frames");
}

TEST(DurableTemporaryJournalSweep, ListsAnUncertainDestinationOnceAndKeepsItsRecords)
{
    SweepFixture fixture;
    test::writeFile(fixture.outputs / "plain", "not a folder");
    auto destination = fixture.outputs / "plain" / "Demo.kestrovane";
    for (const char* name : { ".kestrovane-durable-a.tmp", ".kestrovane-durable-b.tmp" }) {
        auto temporary = fixture.outputs / name;
        fixture.journal->registerBuilding(temporary, destination, { 1, 2, 3, S_IFDIR }, std::nullopt, std::nullopt);
        fixture.journal->prepareRename(temporary, destination, std::nullopt, Operation::atomicExclusive, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt);
    }
    auto before = fixture.journal->recordsSnapshot();

    auto result = fixture.journal->sweep(before);

    EXPECT_EQ(result.uncertainDestinationPaths, PathList { destination.string() });
    EXPECT_EQ(fixture.journal->recordsSnapshot(), before);
}

TEST(DurableTemporaryJournalSweep, KeepsARecordWhoseClaimLiesInAnotherFolder)
{
    SweepFixture fixture;
    auto record = fixture.displacedPackagePendingCleanup();
    auto claim = fixture.folder / ".kestrovane-cleanup-elsewhere" / "artifact";
    ASSERT_TRUE(fixture.journal->claimRemoval(record, fixture.recovery, claim, *record.artifactIdentity));
    auto claimed = fixture.only();

    auto result = fixture.sweep();

    EXPECT_EQ(fixture.only(), claimed);
    EXPECT_TRUE(pathExists(fixture.recovery));
    EXPECT_EQ(result.preservedPaths, PathList { fixture.recovery.string() });
}

TEST(DurableTemporaryJournalSweep, TheReplacementFolderOfASettledTemporaryGoesUnlessItHoldsWhatNobodyReported)
{
    const std::string probe = ".kestrovane-rename-probe-6F9619FF-8B86-D011-B42D-00C04FC964FF";
    struct Case {
        const char* name;
        bool temporaryIsOurs;
        bool temporaryExists;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool folderStays;
        bool folderReported;
    };
    for (const auto& testCase : std::vector<Case> {
             { "an owned temporary removed", true, true, {}, {}, false, false },
             { "a vanished temporary cleared", true, false, {}, {}, false, false },
             { "an interrupted probe beside it", true, true, { probe + "-a", probe + "-b" }, {}, false, false },
             { "a changed temporary kept and reported", false, true, {}, {}, true, false },
             { "a stranger's file beside it", true, false, {}, { "notes.txt" }, true, true },
         }) {
        SCOPED_TRACE(testCase.name);
        SweepFixture fixture;
        UserDefaults defaults { fixture.folder / "defaults.json" };
        auto temporary = DurableOutputFile::temporaryReplacementURL(fixture.outputs / "shot.png", FileSystem::real(), defaults, &fixture.lease);
        auto folder = temporary.parent_path();
        test::writeFile(temporary, "pixels");
        auto identity = *DurableTemporaryIdentity::capture(temporary);
        if (!testCase.temporaryIsOurs)
            identity.inode += 1;
        fixture.journal->registerBuilding(temporary, fixture.outputs / "shot.png", identity, std::nullopt, true);
        if (!testCase.temporaryExists)
            std::filesystem::remove(temporary);
        for (const auto& name : testCase.folders)
            std::filesystem::create_directory(folder / name);
        for (const auto& name : testCase.files)
            test::writeFile(folder / name, "keep");

        auto result = fixture.journal->sweep(fixture.journal->recordsSnapshot(), test::nextLaunchTime());

        EXPECT_EQ(pathExists(folder), testCase.folderStays);
        bool reported = std::find(result.preservedPaths.begin(), result.preservedPaths.end(), folder.string()) != result.preservedPaths.end();
        EXPECT_EQ(reported, testCase.folderReported);
        if (testCase.folderStays) {
            EXPECT_EQ(test::readFile(folder / DurableOutputFile::replacementMarkerName), DurableOutputFile::replacementMarkerData);
        }
        for (const auto& name : testCase.files)
            EXPECT_EQ(test::readFile(folder / name), "keep");
        if (!testCase.temporaryIsOurs) {
            EXPECT_EQ(result.preservedPaths, PathList { temporary.string() });
        }
    }
}

}
