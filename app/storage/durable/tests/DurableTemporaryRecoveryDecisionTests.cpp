#include "app/storage/durable/DurableTemporaryRecord.h"
#include "app/storage/durable/DurableTemporaryRecoveryDecision.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace durableTemporaryRecoveryDecisionTests {

using namespace kestrovane;
using Decision = DurableTemporaryRecoveryDecision;
using Kind = Decision::Kind;
using Inspection = DurableTemporaryInspection;
using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;

namespace {

const DurableTemporaryIdentity ownedFile { 1, 10, 100, S_IFREG };
const DurableTemporaryIdentity ownedFolder { 1, 11, 110, S_IFDIR };
const DurableTemporaryIdentity foreignFile { 1, 12, 120, S_IFREG };
const DurableTemporaryIdentity artifact { 1, 13, 130, S_IFREG };

const std::string temporaryPath = "/out/.tmp";
const std::string recoveryPath = "/out/.recovery";
const std::string claimPath = "/out/.kestrovane-cleanup-X/artifact";
const std::string destinationPath = "/out/movie.mp4";

Inspection present(const DurableTemporaryIdentity& identity)
{
    return Inspection::present(identity);
}
const Inspection missing = Inspection::missing();
const Inspection unknown = Inspection::uninspectable();

struct Row {
    const char* name;
    Phase phase;
    Operation operation;
    std::function<void(Record&)> adjust;
    Inspection temporary;
    Inspection recovery;
    Inspection destination;
    Inspection claim;
    Decision expected;
};

Decision removeAt(const std::string& path)
{
    return { Kind::removeOwnedArtifact, std::filesystem::path(path) };
}
Decision preserveAt(std::optional<std::string> path)
{
    return { Kind::preserveRecovery, path ? std::optional<std::filesystem::path>(*path) : std::nullopt };
}
const Decision retained { Kind::retainRecord, std::nullopt };
const Decision cleared { Kind::clearMissingRecord, std::nullopt };

void noChange(Record&) { }
void withRecovery(Record& record) { record.recoveryPath = recoveryPath; }
void withClaim(Record& record)
{
    record.recoveryPath = recoveryPath;
    record.cleanupClaimPath = claimPath;
}
void currentProject(Record& record) { record.artifactProjectVersion = ProjectBundleDurableVersion { 3, ownedFolder, 1, {} }; }

}

TEST(DurableTemporaryRecoveryDecision, EveryRowOfTheRules)
{
    const std::vector<Row> rows {
        { "building, temporary gone", Phase::building, Operation::uncommitted, noChange, missing, missing, missing, missing, cleared },
        { "building, temporary uninspectable", Phase::building, Operation::uncommitted, noChange, unknown, missing, missing, missing, retained },
        { "building, temporary replaced", Phase::building, Operation::uncommitted, noChange, present(foreignFile), missing, missing, missing,
            preserveAt(temporaryPath) },
        { "building, no recorded identity", Phase::building, Operation::uncommitted, [](Record& r) { r.temporaryIdentity.reset(); },
            present(ownedFile), missing, missing, missing, preserveAt(temporaryPath) },
        { "building, owned file", Phase::building, Operation::uncommitted, noChange, present(ownedFile), missing, unknown, missing,
            removeAt(temporaryPath) },
        { "building, owned marked folder", Phase::building, Operation::uncommitted, [](Record& r) {
             r.temporaryIdentity = ownedFolder;
             r.ownsMarkedReplacementTemporary = true;
         }, present(ownedFolder), missing, missing, missing, removeAt(temporaryPath) },
        { "building, owned unmarked folder", Phase::building, Operation::uncommitted, [](Record& r) { r.temporaryIdentity = ownedFolder; },
            present(ownedFolder), missing, missing, missing, preserveAt(temporaryPath) },
        { "renamePrepared, claim uninspectable", Phase::renamePrepared, Operation::regularFileQuarantine, withClaim, present(ownedFile), missing,
            missing, unknown, retained },
        { "renamePrepared, owned file", Phase::renamePrepared, Operation::regularFileQuarantine, noChange, present(ownedFile), missing, missing,
            missing, removeAt(temporaryPath) },
        { "renamePrepared, owned folder of a current project", Phase::renamePrepared, Operation::atomicSwap, [](Record& r) {
             r.temporaryIdentity = ownedFolder;
             currentProject(r);
         }, present(ownedFolder), missing, missing, missing, removeAt(temporaryPath) },
        { "renamePrepared, owned folder otherwise", Phase::renamePrepared, Operation::atomicSwap, [](Record& r) { r.temporaryIdentity = ownedFolder; },
            present(ownedFolder), missing, missing, missing, preserveAt(temporaryPath) },
        { "renamePrepared, recovery present", Phase::renamePrepared, Operation::regularFileQuarantine, withRecovery, missing, present(artifact),
            missing, missing, retained },
        { "renamePrepared, recovery present without its own path", Phase::renamePrepared, Operation::regularFileQuarantine, noChange,
            present(foreignFile), present(foreignFile), missing, missing, preserveAt(temporaryPath) },
        { "renamePrepared, foreign temporary", Phase::renamePrepared, Operation::regularFileQuarantine, withRecovery, present(foreignFile), missing,
            missing, missing, preserveAt(temporaryPath) },
        { "renamePrepared, all gone, destination uninspectable", Phase::renamePrepared, Operation::regularFileQuarantine, withRecovery, missing,
            missing, unknown, missing, Decision { Kind::retainUncertainDestination, std::filesystem::path(destinationPath) } },
        { "renamePrepared, all gone, destination present", Phase::renamePrepared, Operation::regularFileQuarantine, withRecovery, missing, missing,
            present(foreignFile), missing, preserveAt(std::nullopt) },
        { "displacedRecovery, recovery uninspectable", Phase::displacedRecovery, Operation::regularFileQuarantine, withRecovery, missing, unknown,
            missing, missing, retained },
        { "displacedRecovery, claim present", Phase::displacedRecovery, Operation::regularFileQuarantine, withClaim, missing, present(artifact),
            missing, present(artifact), preserveAt(claimPath) },
        { "preservedRecovery, recovery gone", Phase::preservedRecovery, Operation::legacyUnknown, withRecovery, present(ownedFile), missing, missing,
            missing, cleared },
        { "displacedRecovery, recovery present", Phase::displacedRecovery, Operation::regularFileQuarantine, withRecovery, missing,
            present(artifact), missing, missing, preserveAt(recoveryPath) },
        { "cleanupPending, claim uninspectable", Phase::cleanupPending, Operation::regularFileQuarantine, withClaim, unknown, present(artifact),
            missing, unknown, retained },
        { "cleanupPending, quarantined, claim holds the artifact", Phase::cleanupPending, Operation::regularFileQuarantine, [](Record& r) {
             withClaim(r);
             r.artifactIdentity = artifact;
         }, unknown, missing, missing, present(artifact), removeAt(claimPath) },
        { "cleanupPending, quarantined, claim holds something else", Phase::cleanupPending, Operation::regularFileQuarantine, [](Record& r) {
             withClaim(r);
             r.artifactIdentity = artifact;
         }, missing, missing, missing, present(foreignFile), preserveAt(claimPath) },
        { "cleanupPending, quarantined, recovery gone", Phase::cleanupPending, Operation::regularFileQuarantine, withRecovery, missing, missing,
            missing, missing, cleared },
        { "cleanupPending, quarantined, recovery is the artifact", Phase::cleanupPending, Operation::regularFileQuarantine, [](Record& r) {
             withRecovery(r);
             r.artifactIdentity = artifact;
         }, missing, present(artifact), missing, missing, removeAt(recoveryPath) },
        { "cleanupPending, quarantined, recovery replaced", Phase::cleanupPending, Operation::regularFileQuarantine, [](Record& r) {
             withRecovery(r);
             r.artifactIdentity = artifact;
         }, missing, present(foreignFile), missing, missing, preserveAt(recoveryPath) },
        { "cleanupPending, swap without project version, claim present", Phase::cleanupPending, Operation::atomicSwap, withClaim, missing,
            present(artifact), missing, present(artifact), preserveAt(claimPath) },
        { "cleanupPending, swap without project version, recovery gone", Phase::cleanupPending, Operation::atomicSwap, withRecovery, missing,
            missing, missing, missing, preserveAt(recoveryPath) },
        { "cleanupPending, swap of a current project, recovery gone", Phase::cleanupPending, Operation::atomicSwap, [](Record& r) {
             withRecovery(r);
             currentProject(r);
         }, missing, missing, missing, missing, cleared },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Record record;
        record.temporaryPath = temporaryPath;
        record.destinationPath = destinationPath;
        record.temporaryIdentity = ownedFile;
        record.phase = row.phase;
        record.operation = row.operation;
        row.adjust(record);
        EXPECT_EQ(Decision::decide(record, row.temporary, row.recovery, row.destination, row.claim), row.expected);
    }
}

TEST(DurableTemporaryRecoveryDecision, AnOlderPackageAtItsRecoveryNameIsNeverLostToTheNewerSave)
{
    // A fallback install moved the older package aside but stopped before the newer one was installed.
    Record record;
    record.temporaryPath = temporaryPath;
    record.destinationPath = destinationPath;
    record.recoveryPath = recoveryPath;
    record.temporaryIdentity = ownedFolder;
    record.artifactProjectVersion = ProjectBundleDurableVersion { 3, ownedFolder, 4, {} };
    record.phase = Phase::renamePrepared;
    record.operation = Operation::foundationReplace;
    EXPECT_EQ(Decision::decide(record, present(ownedFolder), present(foreignFile), missing, missing).kind, Kind::retainRecord);
    EXPECT_EQ(Decision::decide(record, present(ownedFolder), missing, missing, missing), removeAt(temporaryPath));
}

// A replacement that committed before the process ended: the newer package is at the destination, the
// older one it displaced still lies beside it. Only that pair, with a version to prove the older one
// by, goes on to its clean-up; any doubt keeps the older package as before.
TEST(DurableTemporaryRecoveryDecision, AnOlderPackageDisplacedByACommittedSaveIsCleanedUp)
{
    const DurableTemporaryIdentity newer { 1, 20, 200, S_IFDIR };
    const DurableTemporaryIdentity older { 1, 21, 210, S_IFDIR };
    const DurableTemporaryIdentity other { 1, 22, 220, S_IFDIR };
    const Decision cleanUp { Kind::completeSupersededCleanup, std::filesystem::path(temporaryPath) };
    struct Case {
        const char* name;
        Phase phase;
        std::function<void(Record&)> adjust;
        Inspection destination;
        Inspection displaced;
        Decision expected;
    };
    const auto oldVersionOfSchema = [](int schema) {
        return [schema](Record& record) { record.expectedDisplacedProjectVersion = ProjectBundleDurableVersion { schema, { 1, 21, 210, S_IFDIR }, 7, {} }; };
    };
    const std::vector<Case> cases {
        { "swapped, before the displacement was noted", Phase::renamePrepared, noChange, present(newer), present(older), cleanUp },
        { "swapped and noted", Phase::displacedRecovery, noChange, present(newer), present(older), cleanUp },
        { "kept by an earlier launch", Phase::preservedRecovery, noChange, present(newer), present(older), cleanUp },
        { "the destination is another folder", Phase::displacedRecovery, noChange, present(other), present(older), preserveAt(temporaryPath) },
        { "the destination is gone", Phase::preservedRecovery, noChange, missing, present(older), preserveAt(temporaryPath) },
        { "another folder where the older one was", Phase::displacedRecovery, noChange, present(newer), present(other), preserveAt(temporaryPath) },
        { "no version of the current schema", Phase::displacedRecovery, oldVersionOfSchema(2), present(newer), present(older),
            preserveAt(temporaryPath) },
        { "no version at all", Phase::displacedRecovery, [](Record& r) { r.expectedDisplacedProjectVersion.reset(); }, present(newer),
            present(older), preserveAt(temporaryPath) },
        { "before the swap", Phase::renamePrepared, noChange, present(older), present(newer), preserveAt(temporaryPath) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Record record;
        record.temporaryPath = temporaryPath;
        record.destinationPath = destinationPath;
        record.temporaryIdentity = newer;
        record.expectedDisplacedIdentity = older;
        oldVersionOfSchema(3)(record);
        record.phase = testCase.phase;
        record.operation = Operation::atomicSwap;
        testCase.adjust(record);
        // The temporary path holds what the swap put there, the displaced path is the same path.
        EXPECT_EQ(Decision::decide(record, testCase.displaced, testCase.displaced, testCase.destination, missing), testCase.expected);
    }
}

}
