#include "app/recovery/recordings/tests/RescueStoreFixture.h"

#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PosixError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::recordingRescueStoreTests {
namespace {

using test::RescueStoreFixture;

const std::string refusedLine = "Refused non-regular rescue source <private> (context=test); retaining its path for review.";
const std::string failedMoveLine = "Failed to rescue <private> (context=test): domain=posix code=5 description=<private>. Leaving original file in place.";

TEST(RecordingRescueStore, ARescueMovesMoviesWithTheirSidecarsWritesTheManifestAndReleasesTheProtection)
{
    RescueStoreFixture fixture;
    auto movie = fixture.file("Recording_A.mov");
    auto sidecar = fixture.file("Recording_A.input.jsonl", "{}\n");
    auto store = fixture.store();
    // The movie and its sidecar both named: each moves once.
    auto notice = store.rescue({ movie, sidecar }, "launch-crash-orphan", fixture.now, false);
    ASSERT_TRUE(notice);
    const auto base = RecordingRescueStore::rescueFolderBaseName(fixture.now);
    EXPECT_EQ(notice->directoryURL, fixture.root / base);
    EXPECT_EQ(RescueStoreFixture::entries(notice->directoryURL),
        (std::vector<std::string> { "Recording_A.input.jsonl", "Recording_A.mov", "manifest.json" }));
    EXPECT_FALSE(std::filesystem::exists(movie));
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "Recording_A.input.jsonl", "Recording_A.mov" }));
    EXPECT_EQ(notice->manifest.context, "launch-crash-orphan");
    EXPECT_EQ(notice->manifest.createdAt, fixture.now);
    EXPECT_EQ(RecordingRescueManifest::decode(test::readFile(notice->directoryURL / "manifest.json")), notice->manifest);
    EXPECT_TRUE(fixture.protectedPaths().empty());
    EXPECT_EQ(fixture.messages(), (std::vector<std::string> { "Rescued 2 recording segment(s) to <private> (context=launch-crash-orphan)" }));
    ASSERT_TRUE(fixture.defaults->arrayValue(RecordingRescueStore::pendingDirectoryPathsKey));
    EXPECT_EQ(fixture.defaults->arrayValue(RecordingRescueStore::pendingDirectoryPathsKey)->size(), 1u);
    const auto records = store.noticeJournal().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rescuedFilenames, notice->manifest.rescuedFiles);
    EXPECT_EQ(std::filesystem::status(notice->directoryURL).permissions(), std::filesystem::perms::owner_all);
}

TEST(RecordingRescueStore, PlannedNamesStayDistinctAndKeepEachSidecarWithItsMovie)
{
    const std::filesystem::path folder = "/r/new";
    auto planned = RecordingRescueStore::makePlannedEntries({ "/a/Recording_X.mov", "/a/Recording_X.input.jsonl", "/b/Recording_X.mov",
                                                 "/b/Recording_X.input.jsonl", "/c/Recording_X.input.jsonl", "/d/notes", "/e/notes" },
        folder);
    std::vector<std::string> names;
    for (const auto& move : planned)
        names.push_back(move.destination.filename().string());
    EXPECT_EQ(names, (std::vector<std::string> { "Recording_X.mov", "Recording_X.input.jsonl", "Recording_X_2.mov", "Recording_X_2.input.jsonl",
                         "Recording_X.input_2.jsonl", "notes", "notes_2" }));
    EXPECT_EQ(planned[2].source, "/b/Recording_X.mov");
}

TEST(RecordingRescueStore, FoldersMadeWithinOneSecondDoNotCollide)
{
    RescueStoreFixture fixture;
    auto store = fixture.store();
    const auto base = RecordingRescueStore::rescueFolderBaseName(fixture.now);
    auto first = store.rescue({ fixture.file("one/Recording_X.mov") }, "test", fixture.now, false);
    auto second = store.rescue({ fixture.file("two/Recording_X.mov") }, "test", fixture.now + std::chrono::milliseconds(400), false);
    std::filesystem::create_directory(fixture.root / (base + "_3"));
    auto fourth = store.rescue({ fixture.file("three/Recording_X.mov") }, "test", fixture.now, false);
    ASSERT_TRUE(first && second && fourth);
    EXPECT_EQ(first->directoryURL.filename(), base);
    EXPECT_EQ(second->directoryURL.filename(), base + "_2");
    EXPECT_EQ(fourth->directoryURL.filename(), base + "_4");
    // The stamp is the local wall-clock time, digits only.
    EXPECT_EQ(base.size(), 15u);
    EXPECT_EQ(base[8], '-');
}

TEST(RecordingRescueStore, AnEmptyListOrAbsentFilesWriteNothingAnywhere)
{
    RescueStoreFixture fixture;
    auto store = fixture.store();
    EXPECT_FALSE(store.rescue({}, "test", fixture.now, false));
    EXPECT_FALSE(store.rescue({ fixture.sources / "absent.mov" }, "test", fixture.now, false));
    EXPECT_FALSE(std::filesystem::exists(fixture.root));
    EXPECT_FALSE(std::filesystem::exists(store.ownershipLedger().storageURL()));
    EXPECT_FALSE(std::filesystem::exists(store.noticeJournal().storageURL()));
    EXPECT_FALSE(fixture.defaults->value(RecordingRescueStore::pendingDirectoryPathsKey));
    EXPECT_TRUE(fixture.lines.empty());
}

TEST(RecordingRescueStore, ASymbolicLinkSegmentIsRefusedLoggedProtectedAndLeftInPlace)
{
    RescueStoreFixture fixture;
    auto target = fixture.file("target.mov");
    auto link = fixture.sources / "Recording_L.mov";
    std::filesystem::create_symlink(target, link);
    auto store = fixture.store();
    EXPECT_FALSE(store.rescue({ link }, "test", fixture.now, false));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::readFile(target), "movie");
    EXPECT_EQ(fixture.messages(), (std::vector<std::string> { refusedLine }));
    EXPECT_EQ(fixture.protectedPaths(), (std::vector<std::string> { link.string() }));
    EXPECT_FALSE(std::filesystem::exists(fixture.root));
}

TEST(RecordingRescueStore, AFileThatCannotBeInspectedStaysProtectedWhileTheOthersMove)
{
    RescueStoreFixture fixture;
    auto blocked = fixture.file("Recording_B.mov");
    auto movie = fixture.file("Recording_A.mov");
    fixture.fileSystem.fail(FileCall::status, EACCES, -1, "Recording_B.mov");
    auto notice = fixture.store().rescue({ blocked, movie }, "test", fixture.now, false);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "Recording_A.mov" }));
    EXPECT_TRUE(std::filesystem::exists(blocked));
    EXPECT_EQ(fixture.protectedPaths(), (std::vector<std::string> { blocked.string() }));
    ASSERT_FALSE(fixture.lines.empty());
    EXPECT_EQ(fixture.lines[0].message, "Could not inspect rescue source <private> (context=test); retaining it for retry: <private>");
}

TEST(RecordingRescueStore, WhenEveryMoveFailsTheRecordIsAcknowledgedTheEmptyFolderStaysAndEverySourceStaysProtected)
{
    RescueStoreFixture fixture;
    auto movie = fixture.file("Recording_A.mov");
    auto sidecar = fixture.file("Recording_A.input.jsonl", "{}\n");
    fixture.fileSystem.fail(FileCall::renameNoReplace, EIO, -1);
    auto store = fixture.store();
    EXPECT_FALSE(store.rescue({ movie }, "test", fixture.now, false));
    EXPECT_TRUE(std::filesystem::exists(movie) && std::filesystem::exists(sidecar));
    const auto base = RecordingRescueStore::rescueFolderBaseName(fixture.now);
    EXPECT_EQ(fixture.folderNames(), (std::vector<std::string> { base }));
    EXPECT_TRUE(RescueStoreFixture::entries(fixture.root / base).empty());
    const auto records = store.noticeJournal().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].acknowledgedAt);
    EXPECT_EQ(fixture.protectedPaths(), (std::vector<std::string> { sidecar.string(), movie.string() }));
    EXPECT_EQ(fixture.messages(), (std::vector<std::string> { failedMoveLine, failedMoveLine }));
    EXPECT_FALSE(store.peekPendingNotice());
}

TEST(RecordingRescueStore, SkipModeLeavesAMovieHeldInThisProcessAndItsSidecarProtectedInPlace)
{
    RescueStoreFixture fixture;
    auto held = fixture.file("Recording_H.mov");
    auto heldSidecar = fixture.file("Recording_H.input.jsonl", "{}\n");
    auto free = fixture.file("Recording_F.mov");
    TemporaryRecordingOwnershipRegistry::acquire(held);
    auto notice = fixture.store().rescue({ held, free }, "edit-draft-discard", fixture.now, true);
    TemporaryRecordingOwnershipRegistry::release(held);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "Recording_F.mov" }));
    EXPECT_TRUE(std::filesystem::exists(held) && std::filesystem::exists(heldSidecar));
    EXPECT_EQ(fixture.protectedPaths(), (std::vector<std::string> { heldSidecar.string(), held.string() }));
    auto messages = fixture.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("Deferred rescue for current-process owned source <private>")), 2);
}

TEST(RecordingRescueStore, AnUnwritableManifestStillGivesTheNotice)
{
    RescueStoreFixture fixture;
    auto movie = fixture.file("Recording_A.mov");
    fixture.fileSystem.fail(FileCall::open, EIO, -1, "manifest.json");
    auto notice = fixture.store().rescue({ movie }, "test", fixture.now, false);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "Recording_A.mov" }));
    auto messages = fixture.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                  std::string("Failed to write rescue manifest for <private>: domain=posix code=5 description=<private>")),
        1);
}

TEST(RecordingRescueStore, AFailureBetweenPrepareAndCommitLeavesAFolderTheNextPeekOffersFromItsFiles)
{
    RescueStoreFixture fixture;
    auto first = fixture.file("Recording_A.mov");
    auto second = fixture.file("Recording_B.mov");
    // The check after the second rename fails: the file is in the folder, the record stays prepared.
    fixture.fileSystem.fail(FileCall::open, EIO, 1, "Recording_B.mov");
    auto store = fixture.store();
    EXPECT_THROW(store.rescue({ first, second }, "crash-test", fixture.now, false), RecordingRescueSecureMover::MoveError);
    auto notice = store.peekPendingNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->directoryURL, fixture.root / RecordingRescueStore::rescueFolderBaseName(fixture.now));
    EXPECT_EQ(notice->manifest.rescuedFiles, (std::vector<std::string> { "Recording_A.mov", "Recording_B.mov" }));
    EXPECT_EQ(notice->manifest.context, "crash-test");
    EXPECT_EQ(notice->manifest.createdAt, fixture.now);
    EXPECT_FALSE(std::filesystem::exists(notice->directoryURL / "manifest.json"));
}

TEST(RecordingRescueStore, WithoutTheLeaseNothingIsTouched)
{
    RescueStoreFixture fixture;
    auto movie = fixture.file("Recording_A.mov");
    SharedRecoveryProcessLease idle { fixture.storageRoot() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    RecordingRescueStore store({}, fixture.defaults, &idle, fixture.fileSystem);
    EXPECT_ANY_THROW(store.rescue({ movie }, "test", fixture.now, false));
    EXPECT_TRUE(std::filesystem::exists(movie));
    EXPECT_FALSE(std::filesystem::exists(fixture.root));

    // The peek's own check is the only one its journal read has: refused, it reads nothing, not even
    // the journal's lock.
    const auto journalLock = store.noticeJournal().storageURL().parent_path() / DurableTemporaryJournal::lockFilename;
    ASSERT_FALSE(std::filesystem::exists(journalLock));
    EXPECT_THROW(store.peekPendingNotice(), SharedRecoveryProcessLease::LeaseError);
    EXPECT_FALSE(std::filesystem::exists(journalLock));
}

TEST(RecordingRescueStore, TheRootIsCheckedAndMissingFilesAreTold)
{
    RescueStoreFixture fixture;
    auto store = fixture.store();
    EXPECT_EQ(store.rescueDirectoryRoot(false), fixture.root);
    EXPECT_FALSE(std::filesystem::exists(fixture.root));
    EXPECT_EQ(store.rescueDirectoryRoot(true), fixture.root);
    EXPECT_TRUE(std::filesystem::is_directory(fixture.root));
    std::filesystem::remove(fixture.root);
    test::writeFile(fixture.root, "not a folder");
    EXPECT_EQ(test::fileErrorOf([&] { store.rescueDirectoryRoot(false); }), FileError::Code::fileReadCorruptFile);
    EXPECT_TRUE(RecordingRescueStore::isMissingFileError(PosixError(ENOENT, "open")));
    EXPECT_TRUE(RecordingRescueStore::isMissingFileError(FileError(FileError::Code::fileReadNoSuchFile)));
    EXPECT_FALSE(RecordingRescueStore::isMissingFileError(PosixError(EACCES, "open")));
    EXPECT_EQ(test::fileErrorOf([&] { RecordingRescueStore::syncRegularFile(fixture.root, 3, fixture.fileSystem); }), FileError::Code::fileReadCorruptFile);
    EXPECT_NO_THROW(RecordingRescueStore::syncRegularFile(fixture.root, std::nullopt, fixture.fileSystem));
    EXPECT_ANY_THROW(RecordingRescueStore::syncDirectory(fixture.root, fixture.fileSystem));
}

}
}

namespace kestrovane::recordingRescueStoreTests {
namespace {

// A corrupt ledger or notice journal is refused with its typed error, repaired never, and no file moves.
TEST(RecordingRescueStore, ACorruptLedgerOrJournalGivesItsTypedErrorAndMovesNothing)
{
    for (bool ledger : { true, false }) {
        test::RescueStoreFixture fixture;
        auto movie = fixture.file("Recording_A.mov");
        auto store = fixture.store();
        const auto corrupt = ledger ? store.ownershipLedger().storageURL() : store.noticeJournal().storageURL();
        test::writeFile(corrupt, "{not json");
        std::filesystem::permissions(corrupt, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        if (ledger)
            EXPECT_THROW(store.rescue({ movie }, "test", fixture.now, false), RecordingRecoveryOwnershipLedger::LedgerError);
        else
            EXPECT_THROW(store.rescue({ movie }, "test", fixture.now, false), RecordingRescueNoticeJournal::JournalError);
        EXPECT_EQ(test::readFile(corrupt), "{not json") << ledger;
        EXPECT_EQ(test::readFile(movie), "movie") << ledger;
        for (const auto& name : fixture.folderNames())
            EXPECT_TRUE(test::RescueStoreFixture::entries(fixture.root / name).empty()) << ledger;
    }
}

}
}
