#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace durableTemporaryJournalTransitionsTests {

using namespace kestrovane;
using Journal = DurableTemporaryJournal;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;

namespace {

using test::fileErrorOf;

const std::filesystem::path temporary = "/out/.kestrovane-durable-A.tmp.mp4";
const std::filesystem::path destination = "/out/movie.mp4";
const std::filesystem::path recovery = "/out/.kestrovane-output-recovery-B.mp4";
const DurableTemporaryIdentity temporaryIdentity { 1, 10, 100, S_IFREG };
const DurableTemporaryIdentity displacedIdentity { 1, 20, 200, S_IFREG };

RegularCommitFileVersion versionOf(const DurableTemporaryIdentity& identity, std::int64_t size)
{
    RegularCommitFileVersion version;
    version.identity = identity;
    version.mode = S_IFREG | 0644;
    version.flags = 0;
    version.size = size;
    return version;
}


// A journal whose clock advances one second per reading, so every change has its own time.
struct TransitionFixture : test::JournalFixture {
    double now = 1000;
    std::unique_ptr<Journal> journal = std::make_unique<Journal>(journalFile(), Journal::StoragePurpose::projectRecovery, &lease,
        FileSystem::real(), [this] { return now += 1; });

    Record only() const
    {
        auto records = journal->recordsSnapshot();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? Record {} : records.front();
    }

    // Brings the record of `temporary` into the phase by the regular road.
    void reach(Phase phase)
    {
        journal->registerBuilding(temporary, destination, temporaryIdentity, versionOf(temporaryIdentity, 5), std::nullopt);
        if (phase == Phase::building)
            return;
        if (phase == Phase::preservedRecovery) {
            journal->preserveRecovery(temporary, recovery, displacedIdentity, std::nullopt, std::nullopt);
            return;
        }
        journal->prepareRename(temporary, destination, recovery, Operation::regularFileQuarantine, displacedIdentity,
            versionOf(displacedIdentity, 9), std::nullopt, std::nullopt);
        if (phase == Phase::renamePrepared)
            return;
        journal->markDisplacedRecovery(temporary, recovery, displacedIdentity, versionOf(displacedIdentity, 9));
        if (phase == Phase::displacedRecovery)
            return;
        journal->markCleanupPending(temporary, recovery, displacedIdentity, versionOf(displacedIdentity, 9), std::nullopt);
    }
};

constexpr Phase allPhases[] = { Phase::building, Phase::renamePrepared, Phase::displacedRecovery, Phase::cleanupPending,
    Phase::preservedRecovery };

}

TEST(DurableTemporaryJournalTransitions, EachTransitionMovesOnlyFromItsPhases)
{
    struct Transition {
        const char* name;
        std::vector<Phase> allowedFrom;
        Phase to;
        std::function<void(Journal&)> apply;
    };
    const std::vector<Transition> transitions {
        { "prepareRename", { Phase::building }, Phase::renamePrepared, [](Journal& journal) {
             journal.prepareRename(temporary, destination, recovery, Operation::regularFileQuarantine, displacedIdentity,
                 versionOf(displacedIdentity, 9), std::nullopt, std::nullopt);
         } },
        { "markDisplacedRecovery", { Phase::renamePrepared }, Phase::displacedRecovery, [](Journal& journal) {
             journal.markDisplacedRecovery(temporary, recovery, displacedIdentity, versionOf(displacedIdentity, 9));
         } },
        { "markCleanupPending", { Phase::renamePrepared, Phase::displacedRecovery }, Phase::cleanupPending, [](Journal& journal) {
             journal.markCleanupPending(temporary, recovery, displacedIdentity, versionOf(displacedIdentity, 9), std::nullopt);
         } },
        { "preserveRecovery", { std::begin(allPhases), std::end(allPhases) }, Phase::preservedRecovery, [](Journal& journal) {
             journal.preserveRecovery(temporary, recovery, displacedIdentity, std::nullopt, std::nullopt);
         } },
        { "resumeBuilding", { Phase::renamePrepared }, Phase::building, [](Journal& journal) { journal.resumeBuilding(temporary); } },
    };
    for (const auto& transition : transitions) {
        for (auto from : allPhases) {
            SCOPED_TRACE(std::string(transition.name) + " from " + std::string(rawValue(from)));
            TransitionFixture fixture;
            fixture.reach(from);
            auto before = fixture.only();
            auto bytes = test::readFile(fixture.journalFile());
            bool allowed = std::find(transition.allowedFrom.begin(), transition.allowedFrom.end(), from) != transition.allowedFrom.end();
            auto error = fileErrorOf([&] { transition.apply(*fixture.journal); });
            if (!allowed) {
                EXPECT_EQ(error, FileError::Code::fileWriteUnknown);
                EXPECT_EQ(test::readFile(fixture.journalFile()), bytes);
                continue;
            }
            EXPECT_FALSE(error);
            auto after = fixture.only();
            EXPECT_EQ(after.phase, transition.to);
            EXPECT_EQ(after.id, before.id);
            EXPECT_EQ(after.createdAt, before.createdAt);
            EXPECT_GT(after.updatedAt, before.updatedAt);
            EXPECT_EQ(after.destinationPath, destination.string());
            EXPECT_EQ(after.temporaryIdentity, temporaryIdentity);
        }
    }
}

TEST(DurableTemporaryJournalTransitions, TransitionsSetTheFieldsOfTheirPhase)
{
    TransitionFixture fixture;
    fixture.reach(Phase::renamePrepared);
    auto prepared = fixture.only();
    EXPECT_EQ(prepared.recoveryPath, recovery.string());
    EXPECT_EQ(prepared.operation, Operation::regularFileQuarantine);
    EXPECT_EQ(prepared.expectedDisplacedIdentity, displacedIdentity);
    EXPECT_EQ(prepared.artifactIdentity, temporaryIdentity);

    fixture.journal->resumeBuilding(temporary);
    auto resumed = fixture.only();
    EXPECT_EQ(resumed.phase, Phase::building);
    EXPECT_EQ(resumed.operation, Operation::uncommitted);
    EXPECT_FALSE(resumed.recoveryPath);
    EXPECT_FALSE(resumed.expectedDisplacedIdentity);
    EXPECT_FALSE(resumed.expectedDisplacedVersion);
    EXPECT_EQ(resumed.artifactVersion, versionOf(temporaryIdentity, 5));

    fixture.journal->preserveRecovery(temporary, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(fixture.only().recoveryPath);
    EXPECT_EQ(fixture.only().phase, Phase::preservedRecovery);
}

TEST(DurableTemporaryJournalTransitions, APackageVersionMustBeTheTemporarysCurrentOne)
{
    for (auto [schema, identity, allowed] : std::vector<std::tuple<std::int64_t, DurableTemporaryIdentity, bool>> {
             { 3, temporaryIdentity, true }, { 2, temporaryIdentity, false }, { 3, displacedIdentity, false } }) {
        SCOPED_TRACE(schema);
        TransitionFixture fixture;
        fixture.reach(Phase::building);
        ProjectBundleDurableVersion version { schema, identity, 4, StoredBytes(32, 1) };
        auto error = fileErrorOf([&] {
            fixture.journal->prepareRename(temporary, destination, std::nullopt, Operation::atomicSwap, std::nullopt, std::nullopt,
                std::nullopt, version);
        });
        EXPECT_EQ(error.has_value(), !allowed);
        if (allowed) {
            EXPECT_EQ(fixture.only().artifactProjectVersion, version);
        }
    }
}

TEST(DurableTemporaryJournalTransitions, RegisteringAgainReplacesTheRecord)
{
    TransitionFixture fixture;
    fixture.reach(Phase::cleanupPending);
    fixture.journal->registerBuilding("/out/other.tmp", "/out/other", temporaryIdentity, std::nullopt, std::nullopt);
    auto first = fixture.journal->recordsSnapshot().front();
    fixture.journal->registerBuilding(temporary, "/out/second.mp4", displacedIdentity, std::nullopt, true);
    auto records = fixture.journal->recordsSnapshot();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].temporaryPath, "/out/other.tmp");
    EXPECT_EQ(records[1].temporaryPath, temporary.string());
    EXPECT_NE(records[1].id, first.id);
    EXPECT_EQ(records[1].destinationPath, "/out/second.mp4");
    EXPECT_EQ(records[1].phase, Phase::building);
    EXPECT_EQ(records[1].ownsMarkedReplacementTemporary, true);
}

TEST(DurableTemporaryJournalTransitions, UnknownPathsAreRefusedAndRemovalIsQuiet)
{
    TransitionFixture fixture;
    fixture.reach(Phase::building);
    auto bytes = test::readFile(fixture.journalFile());
    EXPECT_EQ(fileErrorOf([&] { fixture.journal->update("/out/never-registered", [](Record&) {}); }), FileError::Code::fileNoSuchFile);
    // Another byte spelling of the same name is another file on Linux.
    EXPECT_EQ(fileErrorOf([&] { fixture.journal->resumeBuilding("/out/.kestrovane-durable-A.tmp.mp4/"); }), FileError::Code::fileNoSuchFile);
    EXPECT_EQ(test::readFile(fixture.journalFile()), bytes);
    fixture.journal->removeRecord("/out/never-registered");
    EXPECT_EQ(fixture.journal->recordsSnapshot().size(), 1u);
    fixture.journal->removeRecord(temporary);
    EXPECT_TRUE(fixture.journal->recordsSnapshot().empty());
}

TEST(DurableTemporaryJournalTransitions, LegacyPathsBecomePreservedRecordsOnce)
{
    TransitionFixture fixture;
    fixture.reach(Phase::building);
    auto present = fixture.folder.write("legacy-present", "x");
    fixture.journal->migrateLegacyPaths({ temporary.string(), present.string(), "/nonexistent/legacy" });
    auto records = fixture.journal->recordsSnapshot();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].temporaryPath, present.string());
    EXPECT_EQ(records[1].recoveryPath, present.string());
    EXPECT_EQ(records[1].destinationPath, "");
    EXPECT_EQ(records[1].phase, Phase::preservedRecovery);
    EXPECT_EQ(records[1].operation, Operation::legacyUnknown);
    EXPECT_EQ(records[1].artifactIdentity, DurableTemporaryIdentity::capture(present));
    EXPECT_FALSE(records[2].artifactIdentity);
    fixture.journal->migrateLegacyPaths({ present.string() });
    EXPECT_EQ(fixture.journal->recordsSnapshot().size(), 3u);
}

TEST(DurableTemporaryJournalTransitions, CleanupClaimsAreCompareAndChange)
{
    const std::filesystem::path claim = "/out/.kestrovane-cleanup-C/artifact";
    auto displacedVersion = versionOf(displacedIdentity, 9);
    TransitionFixture fixture;
    fixture.reach(Phase::cleanupPending);
    auto read = fixture.only();

    auto stale = read;
    stale.updatedAt -= 1;
    auto bytes = test::readFile(fixture.journalFile());
    EXPECT_FALSE(fixture.journal->markRegularCleanupClaim(temporary, recovery, claim, displacedVersion, stale));
    EXPECT_EQ(test::readFile(fixture.journalFile()), bytes);

    EXPECT_TRUE(fixture.journal->markRegularCleanupClaim(temporary, recovery, claim, displacedVersion, read));
    auto claimed = fixture.only();
    EXPECT_EQ(claimed.cleanupClaimPath, claim.string());
    EXPECT_EQ(claimed.phase, Phase::cleanupPending);
    EXPECT_TRUE(fixture.journal->markRegularCleanupClaim(temporary, recovery, claim, displacedVersion, std::nullopt));
    auto again = fixture.only();
    EXPECT_GT(again.updatedAt, claimed.updatedAt);
    again.updatedAt = claimed.updatedAt;
    EXPECT_EQ(again, claimed);

    bytes = test::readFile(fixture.journalFile());
    struct Refusal {
        const char* name;
        std::filesystem::path recovery;
        std::filesystem::path claim;
        RegularCommitFileVersion version;
    };
    for (const auto& refusal : std::vector<Refusal> {
             { "another claim", recovery, "/out/.kestrovane-cleanup-D/artifact", displacedVersion },
             { "another version", recovery, claim, versionOf(displacedIdentity, 10) },
             { "another recovery path", "/out/elsewhere", claim, displacedVersion } }) {
        SCOPED_TRACE(refusal.name);
        EXPECT_EQ(fileErrorOf([&] { fixture.journal->markRegularCleanupClaim(temporary, refusal.recovery, refusal.claim, refusal.version, std::nullopt); }),
            FileError::Code::fileWriteUnknown);
        EXPECT_EQ(test::readFile(fixture.journalFile()), bytes);
    }
}

TEST(DurableTemporaryJournalTransitions, ARegisteredTemporaryCanBeClaimedItself)
{
    auto temporaryVersion = versionOf(temporaryIdentity, 5);
    TransitionFixture fixture;
    fixture.reach(Phase::building);
    const std::filesystem::path claim = "/out/.kestrovane-cleanup-E/artifact";
    EXPECT_TRUE(fixture.journal->markRegularCleanupClaim(temporary, temporary, claim, temporaryVersion, std::nullopt));
    auto record = fixture.only();
    EXPECT_EQ(record.phase, Phase::cleanupPending);
    EXPECT_EQ(record.recoveryPath, temporary.string());

    TransitionFixture prepared;
    prepared.reach(Phase::renamePrepared);
    EXPECT_EQ(fileErrorOf([&] { prepared.journal->markRegularCleanupClaim(temporary, temporary, claim, temporaryVersion, std::nullopt); }),
        FileError::Code::fileWriteUnknown);
}

TEST(DurableTemporaryJournalTransitions, TheSharedJournalLivesInTheSupportFolder)
{
    test::RecoveryStorageFixture fixture;
    EXPECT_EQ(Journal::sharedStorageURL(), fixture.storageRoot() / "DurableOutput" / "temporary-items-v1.json");
}

}
