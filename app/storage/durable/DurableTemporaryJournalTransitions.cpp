#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"

#include "platform/fs/FileError.h"

#include <algorithm>
#include <set>

namespace kestrovane {

namespace {

using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;

// Paths are compared byte for byte: on Linux a composed and a decomposed spelling name two different
// files, and treating them as one key would let a change act on another file's record.
bool isRecordOf(const Record& record, const std::filesystem::path& temporaryURL)
{
    return record.temporaryPath == temporaryURL.string();
}

[[noreturn]] void refuseTransition(const char* detail)
{
    throw FileError(FileError::Code::fileWriteUnknown, detail);
}

void requirePhase(const Record& record, std::initializer_list<Phase> allowed, const char* transition)
{
    if (std::find(allowed.begin(), allowed.end(), record.phase) == allowed.end())
        refuseTransition(transition);
}

// A compare-and-change looks at the first record with the id only, never further.
std::vector<Record>::iterator firstWithID(std::vector<Record>& records, const Uuid& id)
{
    return std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.id == id; });
}

std::optional<std::string> pathOf(const std::optional<std::filesystem::path>& url)
{
    return url ? std::optional(url->string()) : std::nullopt;
}

}

void DurableTemporaryJournal::mutate(const std::function<void(Envelope&)>& change)
{
    withLockedEnvelope(true, change);
}

void DurableTemporaryJournal::update(const std::filesystem::path& temporaryURL, const std::function<void(Record&)>& mutation)
{
    mutate([&](Envelope& envelope) {
        auto found = std::find_if(envelope.records.begin(), envelope.records.end(),
            [&](const Record& record) { return isRecordOf(record, temporaryURL); });
        if (found == envelope.records.end())
            throw FileError(FileError::Code::fileNoSuchFile, "no journal record for the temporary");
        mutation(*found);
        found->updatedAt = m_clock();
    });
}

void DurableTemporaryJournal::registerBuilding(const std::filesystem::path& temporaryURL, const std::filesystem::path& destinationURL,
    const DurableTemporaryIdentity& temporaryIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
    std::optional<bool> ownsMarkedReplacementTemporary)
{
    mutate([&](Envelope& envelope) {
        std::erase_if(envelope.records, [&](const Record& record) { return isRecordOf(record, temporaryURL); });
        Record record;
        record.id = Uuid::random();
        record.temporaryPath = temporaryURL.string();
        record.destinationPath = destinationURL.string();
        record.temporaryIdentity = temporaryIdentity;
        record.artifactIdentity = temporaryIdentity;
        record.phase = Phase::building;
        record.operation = Operation::uncommitted;
        record.createdAt = record.updatedAt = m_clock();
        record.artifactVersion = artifactVersion;
        record.ownsMarkedReplacementTemporary = ownsMarkedReplacementTemporary;
        envelope.records.push_back(std::move(record));
    });
}

void DurableTemporaryJournal::prepareRename(const std::filesystem::path& temporaryURL, const std::filesystem::path&,
    const std::optional<std::filesystem::path>& recoveryURL, Operation operation,
    const std::optional<DurableTemporaryIdentity>& expectedDisplacedIdentity,
    const std::optional<RegularCommitFileVersion>& expectedDisplacedVersion,
    const std::optional<ProjectBundleDurableVersion>& expectedDisplacedProjectVersion,
    const std::optional<ProjectBundleDurableVersion>& temporaryProjectVersion)
{
    // The destination was fixed at registration; the one given here changes nothing.
    update(temporaryURL, [&](Record& record) {
        requirePhase(record, { Phase::building }, "prepareRename");
        if (temporaryProjectVersion
            && (temporaryProjectVersion->schemaVersion != ProjectBundleDurableVersion::currentSchemaVersion || !record.temporaryIdentity
                || *record.temporaryIdentity != temporaryProjectVersion->rootIdentity))
            refuseTransition("prepareRename with a package version that is not the temporary's");
        record.recoveryPath = pathOf(recoveryURL);
        record.expectedDisplacedIdentity = expectedDisplacedIdentity;
        record.expectedDisplacedVersion = expectedDisplacedVersion;
        record.expectedDisplacedProjectVersion = expectedDisplacedProjectVersion;
        record.artifactIdentity = record.temporaryIdentity;
        record.artifactProjectVersion = temporaryProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.phase = Phase::renamePrepared;
        record.operation = operation;
    });
}

void DurableTemporaryJournal::markDisplacedRecovery(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
    const std::optional<DurableTemporaryIdentity>& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion)
{
    update(temporaryURL, [&](Record& record) {
        requirePhase(record, { Phase::renamePrepared }, "markDisplacedRecovery");
        record.recoveryPath = recoveryURL.string();
        record.artifactIdentity = artifactIdentity;
        record.artifactVersion = artifactVersion;
        record.artifactProjectVersion = record.expectedDisplacedProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.phase = Phase::displacedRecovery;
    });
}

void DurableTemporaryJournal::markCleanupPending(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
    const DurableTemporaryIdentity& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
    const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion)
{
    update(temporaryURL, [&](Record& record) {
        requirePhase(record, { Phase::renamePrepared, Phase::displacedRecovery }, "markCleanupPending");
        record.recoveryPath = recoveryURL.string();
        record.artifactIdentity = artifactIdentity;
        record.artifactVersion = artifactVersion;
        record.artifactProjectVersion = artifactProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.phase = Phase::cleanupPending;
    });
}

void DurableTemporaryJournal::preserveRecovery(const std::filesystem::path& temporaryURL, const std::optional<std::filesystem::path>& recoveryURL,
    const std::optional<DurableTemporaryIdentity>& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
    const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion)
{
    update(temporaryURL, [&](Record& record) {
        record.recoveryPath = pathOf(recoveryURL);
        record.artifactIdentity = artifactIdentity;
        record.artifactVersion = artifactVersion;
        record.artifactProjectVersion = artifactProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.phase = Phase::preservedRecovery;
    });
}

void DurableTemporaryJournal::resumeBuilding(const std::filesystem::path& temporaryURL)
{
    update(temporaryURL, [&](Record& record) {
        requirePhase(record, { Phase::renamePrepared }, "resumeBuilding");
        record.recoveryPath.reset();
        record.expectedDisplacedIdentity.reset();
        record.expectedDisplacedVersion.reset();
        record.expectedDisplacedProjectVersion.reset();
        record.artifactProjectVersion.reset();
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.artifactIdentity = record.temporaryIdentity;
        record.phase = Phase::building;
        record.operation = Operation::uncommitted;
    });
}

void DurableTemporaryJournal::removeRecord(const std::filesystem::path& temporaryURL)
{
    mutate([&](Envelope& envelope) {
        std::erase_if(envelope.records, [&](const Record& record) { return isRecordOf(record, temporaryURL); });
    });
}

void DurableTemporaryJournal::migrateLegacyPaths(const std::vector<std::string>& paths)
{
    mutate([&](Envelope& envelope) {
        std::set<std::string> journaled;
        for (const auto& record : envelope.records)
            journaled.insert(record.temporaryPath);
        for (const auto& path : paths) {
            if (journaled.contains(path))
                continue;
            std::optional<DurableTemporaryIdentity> identity;
            try {
                identity = DurableTemporaryIdentity::capture(path, m_fileSystem);
            } catch (const std::exception&) {
                // An object that cannot be identified is still kept for the user, without an identity.
            }
            Record record;
            record.id = Uuid::random();
            record.temporaryPath = path;
            record.recoveryPath = path;
            record.artifactIdentity = identity;
            record.phase = Phase::preservedRecovery;
            record.operation = Operation::legacyUnknown;
            record.createdAt = record.updatedAt = m_clock();
            envelope.records.push_back(std::move(record));
        }
    });
}

bool DurableTemporaryJournal::markRegularCleanupClaim(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
    const std::filesystem::path& claimURL, const RegularCommitFileVersion& expectedVersion, const std::optional<Record>& expectedRecord)
{
    bool claimed = false;
    runLockedSection([&](Envelope& envelope) {
        auto found = std::find_if(envelope.records.begin(), envelope.records.end(),
            [&](const Record& record) { return isRecordOf(record, temporaryURL); });
        if (found == envelope.records.end())
            throw FileError(FileError::Code::fileNoSuchFile, "no journal record for the temporary");
        Record& record = *found;
        // Stale: someone changed the record since the caller read it. Nothing is written.
        if (expectedRecord && record != *expectedRecord)
            return false;
        auto recovery = recoveryURL.string();
        bool pendingCleanup = record.phase == Phase::cleanupPending
            && (record.operation == Operation::regularFileQuarantine || record.operation == Operation::uncommitted)
            && record.recoveryPath.value_or(record.temporaryPath) == recovery;
        bool registeredOnly = record.phase == Phase::building && record.operation == Operation::uncommitted && !record.recoveryPath
            && record.temporaryPath == recovery;
        if (!pendingCleanup && !registeredOnly)
            refuseTransition("markRegularCleanupClaim from another state");
        if (!record.artifactVersion || *record.artifactVersion != expectedVersion)
            refuseTransition("markRegularCleanupClaim with another artifact version");
        if (!record.artifactIdentity || *record.artifactIdentity != expectedVersion.identity)
            refuseTransition("markRegularCleanupClaim with another artifact identity");
        if (record.cleanupClaimPath && *record.cleanupClaimPath != claimURL.string())
            refuseTransition("markRegularCleanupClaim with another claim");
        record.recoveryPath = recovery;
        record.artifactIdentity = expectedVersion.identity;
        record.artifactVersion = expectedVersion;
        record.cleanupClaimPath = claimURL.string();
        record.phase = Phase::cleanupPending;
        record.updatedAt = m_clock();
        claimed = true;
        return true;
    });
    return claimed;
}

bool DurableTemporaryJournal::removeRecordIfCurrent(const Record& snapshot, RenameDurability durability)
{
    bool removed = false;
    runLockedSection(
        [&](Envelope& envelope) {
            auto found = firstWithID(envelope.records, snapshot.id);
            if (found == envelope.records.end() || *found != snapshot)
                return false;
            envelope.records.erase(found);
            removed = true;
            return true;
        },
        durability);
    return removed;
}

std::optional<DurableTemporaryRecord> DurableTemporaryJournal::changeRecordIfCurrent(const Record& snapshot,
    const std::function<bool(Record&)>& change)
{
    std::optional<Record> changed;
    runLockedSection([&](Envelope& envelope) {
        auto found = firstWithID(envelope.records, snapshot.id);
        if (found == envelope.records.end() || *found != snapshot || !change(*found))
            return false;
        found->updatedAt = m_clock();
        changed = *found;
        return true;
    });
    return changed;
}

}
