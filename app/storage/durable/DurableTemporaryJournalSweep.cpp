#include "app/storage/durable/DurableTemporaryJournal.h"

#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/ProjectBundleDurableVersionCapture.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <set>

namespace kestrovane {

namespace {

using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;
using Decision = DurableTemporaryRecoveryDecision;
using Inspection = DurableTemporaryInspection;
using SweepResult = DurableTemporarySweepResult;
using Path = std::filesystem::path;

const Log& sweepLog()
{
    static const Log log("DurableTemporarySweep");
    return log;
}

void logError(std::string_view message, const std::exception& error)
{
    sweepLog().error(message, { privateField("error", error.what()) });
}

void logPath(std::string_view message, const Path& path)
{
    sweepLog().error(message, { privateField("path", path.string()) });
}


std::optional<DurableTemporaryIdentity> expectedIdentity(const Record& record)
{
    return record.phase == Phase::cleanupPending ? record.artifactIdentity : record.temporaryIdentity;
}

bool contains(const std::vector<std::string>& list, const std::string& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}

Path holdingOf(const Path& claim)
{
    return Path(DurableTemporaryJournal::standardizedPath(claim)).parent_path();
}

// The sweep of one list of records: what it found, kept and removed ends in the result. Every step on
// disk is taken only after the journal recorded the step before it.
class Sweep {
public:
    Sweep(DurableTemporaryJournal& journal, SweepResult& result)
        : m_journal(journal)
        , m_fileSystem(journal.fileSystem())
        , m_result(result)
    {
    }

    // Once the records are settled: the replacement folders their temporaries were made in go when
    // they hold nothing but our marker and our own stale scratch names; one that holds anything not
    // already reported is reported itself.
    void settleReplacementFolders(const std::vector<Record>& records, FileTime leftoversBefore)
    {
        std::set<Path> visited;
        for (const auto& record : records) {
            auto folder = Path(DurableTemporaryJournal::standardizedPath(record.temporaryPath)).parent_path();
            if (!visited.insert(folder).second)
                continue;
            auto remaining = DurableOutputFile::removeSettledReplacementDirectory(record.temporaryPath, leftoversBefore, m_fileSystem);
            if (!remaining)
                continue;
            bool allReported = !remaining->empty() && std::all_of(remaining->begin(), remaining->end(), [&](const Path& entry) {
                return contains(m_result.preservedPaths, entry.string());
            });
            if (!allReported)
                report(folder);
        }
    }

    void settle(const Record& record)
    {
        if (m_journal.reconcileRegularExportRecord(record, m_result))
            return;
        auto temporary = m_journal.inspect(record.temporaryPath);
        auto recovery = m_journal.inspect(record.recoveryPath.value_or(record.temporaryPath));
        auto destination = record.destinationPath.empty() ? Inspection::missing() : m_journal.inspect(record.destinationPath);
        auto claim = record.cleanupClaimPath ? m_journal.inspect(*record.cleanupClaimPath) : Inspection::missing();
        if (removedEmptyOwnTemporary(record, temporary))
            return;
        carryOut(Decision::decide(record, temporary, recovery, destination, claim), record);
    }

private:
    // A folder of our temporary name in our marked replacement folder that is still empty is a build
    // that never wrote its first file, whoever recorded it: it holds nothing of anyone's, and the
    // removal of a folder takes only an empty one.
    bool removedEmptyOwnTemporary(const Record& record, const Inspection& temporary)
    {
        const bool unbuilt = record.phase == Phase::building
            || (record.phase == Phase::preservedRecovery && record.operation == Operation::legacyUnknown
                && record.recoveryPath.value_or(record.temporaryPath) == record.temporaryPath);
        if (!unbuilt || !temporary.isPresent() || temporary.identity->fileType != S_IFDIR || record.cleanupClaimPath)
            return false;
        const Path path = DurableTemporaryJournal::standardizedPath(record.temporaryPath);
        try {
            if (!DurableOutputFile::isOwnedMarkedReplacementTemporaryItem(path, m_fileSystem))
                return false;
            auto parent = DurableTemporaryJournal::openSweepDirectory(path.parent_path(), m_fileSystem);
            if (DurableTemporaryIdentity::capture(path, m_fileSystem) != temporary.identity)
                return false;
            m_fileSystem.unlinkAt(parent.get(), path.filename().string(), AT_REMOVEDIR);
        } catch (const std::exception&) {
            // Not empty, or not reachable as ours: the rules below decide.
            return false;
        }
        clearMissingRecordAndHoldingIfSafe(record, record.temporaryPath, true);
        return true;
    }

    void carryOut(const Decision& decision, const Record& record)
    {
        switch (decision.kind) {
        case Decision::Kind::removeOwnedArtifact:
            removeOwnedArtifact(*decision.url, record);
            return;
        case Decision::Kind::completeSupersededCleanup:
            completeSupersededCleanup(*decision.url, record);
            return;
        case Decision::Kind::preserveRecovery:
            preserveRecovery(decision.url, record);
            return;
        case Decision::Kind::retainUncertainDestination:
            if (std::find(m_result.uncertainDestinationPaths.begin(), m_result.uncertainDestinationPaths.end(), decision.url->string())
                == m_result.uncertainDestinationPaths.end())
                m_result.uncertainDestinationPaths.push_back(decision.url->string());
            return;
        case Decision::Kind::clearMissingRecord:
            clearMissingRecordAndHoldingIfSafe(record, record.temporaryPath, false);
            return;
        case Decision::Kind::retainRecord:
            reportRecord(record);
            return;
        }
    }

    void preserveRecovery(const std::optional<Path>& url, const Record& record)
    {
        std::optional<DurableTemporaryIdentity> identity;
        if (url) {
            auto found = m_journal.inspect(*url);
            if (found.isUninspectable()) {
                report(*url);
                return;
            }
            identity = found.identity;
        }
        try {
            if (m_journal.preserveRecoveryIfCurrent(record, url, identity, record.artifactProjectVersion) && identity)
                m_result.preservedPaths.push_back(url->string());
        } catch (const std::exception& error) {
            logError("Could not persist durable recovery state", error);
            reportRecord(record);
        }
    }

    void completeSupersededCleanup(const Path& displaced, const Record& record)
    {
        std::optional<Record> pending;
        try {
            pending = m_journal.markSupersededCleanupPending(record, displaced);
        } catch (const std::exception& error) {
            logError("Could not persist durable recovery state", error);
            reportRecord(record);
            return;
        }
        // Another process changed the record: it is not ours to touch or report.
        if (pending)
            removeOwnedArtifact(displaced, *pending);
    }

    void removeOwnedArtifact(const Path& current, const Record& record)
    {
        auto expected = expectedIdentity(record);
        if (!expected) {
            reportRecord(record);
            return;
        }
        auto item = itemPath(current, record);
        Path claim;
        if (record.cleanupClaimPath) {
            claim = *record.cleanupClaimPath;
            if (!DurableTemporaryJournal::cleanupClaimPathIsStructurallyValid(claim, item)) {
                report(claim);
                report(item);
                return;
            }
        } else {
            claim = DurableTemporaryJournal::freshSecureCleanupHoldingDirectoryURL(item) / DurableTemporaryJournal::cleanupClaimName;
        }
        m_createdHolding.reset();
        try {
            auto claimed = m_journal.claimRemoval(record, item, claim, *expected);
            if (!claimed)
                return; // another process changed the record: it is not ours to touch or report
            auto bound = holdingFor(*claimed, item, claim);
            if (!bound)
                return;
            DurableTemporaryJournal::moveArtifactIntoSecureClaimIfNeeded(current, item, claim, bound->cleanupHoldingIdentity, m_fileSystem);
            if (checkClaimedItem(*bound, item, claim, *expected, directRemovalAllowed(record, item)))
                removeClaimedItem(*bound, item, claim);
        } catch (const std::exception& error) {
            logError("Could not remove claimed durable temp; durable record retained", error);
            reportRecord(record);
            report(item);
            if (record.cleanupClaimPath)
                report(holdingOf(*record.cleanupClaimPath));
            if (m_createdHolding)
                report(*m_createdHolding);
        }
    }

    // Where the claim is recorded: the temporary before the install, the decision's location for a
    // kept recovery, the recovery (or temporary) path once the clean-up is pending.
    static Path itemPath(const Path& current, const Record& record)
    {
        switch (record.phase) {
        case Phase::building:
        case Phase::renamePrepared:
            return record.temporaryPath;
        case Phase::displacedRecovery:
        case Phase::preservedRecovery:
            return current;
        case Phase::cleanupPending:
            break;
        }
        return record.recoveryPath.value_or(record.temporaryPath);
    }

    // A quarantined regular file, or a temporary inside a replacement folder marked as the
    // application's; everything else is a project package that must also pass its version check.
    bool directRemovalAllowed(const Record& record, const Path& item)
    {
        if (record.operation == Operation::regularFileQuarantine)
            return true;
        return record.phase == Phase::building && record.operation == Operation::uncommitted
            && record.ownsMarkedReplacementTemporary == true && DurableOutputFile::isOwnedMarkedReplacementTemporaryItem(item, m_fileSystem);
    }

    // The claimed record with its holding folder bound, ready for the move; nothing when the sweep
    // must stop (the paths are then reported).
    std::optional<Record> holdingFor(const Record& claimed, const Path& item, const Path& claim)
    {
        auto holding = holdingOf(claim);
        auto found = m_journal.inspect(holding);
        if (claimed.cleanupHoldingIdentity) {
            if (found.isPresent() && found.identity == claimed.cleanupHoldingIdentity
                && DurableTemporaryJournal::cleanupClaimPathIsStructurallyValid(claim, item) && opensValidated(holding))
                return claimed;
            return refuseHolding(holding, item);
        }
        if (found.isUninspectable())
            return refuseHolding(holding, item);
        // A holding folder left by a sweep that stopped before binding it: only an empty one that
        // is provably the private folder is removed and made anew.
        if (found.isPresent() && !removedStaleHolding(holding, item, claim))
            return refuseHolding(holding, item);
        DurableTemporaryJournal::createSecureCleanupHoldingDirectory(holding, m_fileSystem);
        m_createdHolding = holding;
        auto identity = DurableTemporaryIdentity::capture(holding, m_fileSystem);
        if (!identity)
            throw FileError(FileError::Code::fileNoSuchFile, "the new cleanup holding folder vanished");
        auto bound = m_journal.bindCleanupHoldingIdentity(claimed, *identity);
        if (!bound) {
            try {
                DurableTemporaryJournal::removeEmptyCleanupHoldingDirectory(holding, m_fileSystem);
            } catch (const std::exception&) {
            }
            report(holding);
        }
        return bound;
    }

    std::optional<Record> refuseHolding(const Path& holding, const Path& item)
    {
        report(holding);
        report(item);
        return std::nullopt;
    }

    bool removedStaleHolding(const Path& holding, const Path& item, const Path& claim)
    {
        if (!DurableTemporaryJournal::cleanupClaimPathIsStructurallyValid(claim, item) || !opensValidated(holding))
            return false;
        try {
            if (!DurableTemporaryJournal::secureCleanupHoldingDirectoryIsEmpty(holding, m_fileSystem))
                return false;
            DurableTemporaryJournal::removeEmptyCleanupHoldingDirectory(holding, m_fileSystem);
        } catch (const std::exception&) {
            return false;
        }
        return m_journal.inspect(holding).isMissing();
    }

    bool opensValidated(const Path& holding)
    {
        try {
            DurableTemporaryJournal::openValidatedSecureCleanupHoldingDirectory(holding, m_fileSystem);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Whether the item now in the claim may be removed; every other outcome is settled here.
    bool checkClaimedItem(const Record& bound, const Path& item, const Path& claim, const DurableTemporaryIdentity& expected, bool direct)
    {
        auto found = m_journal.inspect(claim);
        if (found.isMissing()) {
            clearMissingRecordAndHoldingIfSafe(bound, item.string(), false);
            return false;
        }
        if (found.isUninspectable()) {
            report(claim);
            return false;
        }
        if (*found.identity != expected) {
            auto foreign = DurableTemporaryJournal::restoreForeignClaimIfPossible(claim, item, m_fileSystem);
            logPath("Cleanup claim identity changed; foreign data preserved", foreign);
            m_journal.preserveRecoveryIfCurrent(bound, foreign, m_journal.inspect(foreign).identity, std::nullopt);
            m_result.preservedPaths.push_back(foreign.string());
            return false;
        }
        return direct || packageMatchesRecordedVersion(bound, claim, expected);
    }

    bool packageMatchesRecordedVersion(const Record& bound, const Path& claim, const DurableTemporaryIdentity& expected)
    {
        const auto& recorded = bound.artifactProjectVersion;
        std::optional<ProjectBundleDurableVersion> found;
        bool matches = false;
        if (recorded && recorded->schemaVersion == ProjectBundleDurableVersion::currentSchemaVersion) {
            try {
                found = ProjectBundleDurableVersionCapture::capture(claim, m_fileSystem);
                matches = *found == *recorded;
            } catch (const std::exception&) {
                // A package that cannot be walked counts as changed.
            }
        }
        if (matches)
            return true;
        logPath("Project cleanup claim descendants changed; recovery preserved", claim);
        m_journal.preserveRecoveryIfCurrent(bound, claim, expected, found);
        m_result.preservedPaths.push_back(claim.string());
        return false;
    }

    // The claim is first named as being removed, so that a removal a crash ends, which the version
    // check would find changed, is finished by the next sweep rather than kept as a recovery.
    void removeClaimedItem(const Record& bound, const Path& item, const Path& claim)
    {
        const auto holding = holdingOf(claim);
        const auto removal = holding / DurableTemporaryJournal::cleanupRemovalName;
        bool renamed = true;
        try {
            auto folder = DurableTemporaryJournal::openSweepDirectory(holding, m_fileSystem);
            m_fileSystem.renameNoReplace(folder.get(), claim.filename().string(), folder.get(), removal.filename().string());
        } catch (const PosixError& error) {
            if (!isUnsupportedRenameFlagError(error.errorNumber()))
                throw;
            renamed = false;
        }
        removeFromHolding(renamed ? removal : claim);
        clearMissingRecordAndHoldingIfSafe(bound, item.string(), true);
    }

    void removeFromHolding(const Path& entry)
    {
        const auto holding = entry.parent_path();
        {
            auto folder = DurableTemporaryJournal::openSweepDirectory(holding, m_fileSystem);
            m_fileSystem.removeTreeNoFollow(folder.get(), entry.filename().string());
        }
        DurableTemporaryJournal::fsyncDirectory(holding, m_fileSystem);
    }

    void clearMissingRecordAndHoldingIfSafe(const Record& record, const std::string& clearedPath, bool reportAsRemoved)
    {
        if (record.cleanupClaimPath && !removedEmptyHolding(record))
            return;
        // The replacement folder goes before the record that names it: a process that ends in between
        // leaves a record the next launch settles, never a folder that nothing names. It goes only
        // when it holds nothing but our marker, or nothing but the start of a marker a crash cut short.
        DurableOutputFile::removeSettledReplacementDirectoryIfEmpty(record.temporaryPath, m_fileSystem);
        try {
            if (!m_journal.removeRecordIfCurrent(record, removalDurability(record)))
                return;
        } catch (const std::exception& error) {
            logError("Could not clear missing durable temp record", error);
            reportRecord(record);
            return;
        }
        (reportAsRemoved ? m_result.removedPaths : m_result.clearedPaths).push_back(clearedPath);
    }

    // A clean-up record whose item, claim and holding are all gone is one the next sweep clears as
    // missing, and a clean-up's decision looks at nothing else (not the destination, which later saves
    // change). Its removal then need not be on disk before the sweep goes on: a crash that keeps the
    // earlier journal leaves the record as a crash just before the removal did, with the same paths
    // missing (unique temporary and claim names, which nothing makes again), and the next launch
    // clears it. Any other record's removal is flushed.
    static DurableTemporaryJournal::RenameDurability removalDurability(const Record& record)
    {
        auto missing = Inspection::missing();
        bool clearedWhenAllIsGone = record.phase == Phase::cleanupPending
            && Decision::decide(record, missing, missing, missing, missing).kind == Decision::Kind::clearMissingRecord;
        using Durability = DurableTemporaryJournal::RenameDurability;
        return clearedWhenAllIsGone ? Durability::withTheNextWrite : Durability::flushed;
    }

    // The record's holding folder is gone, or was the bound private folder, empty, and is now removed.
    bool removedEmptyHolding(const Record& record)
    {
        auto holding = holdingOf(*record.cleanupClaimPath);
        auto found = m_journal.inspect(holding);
        if (found.isMissing())
            return true;
        if (found.isUninspectable() || record.cleanupHoldingIdentity != found.identity
            || !DurableTemporaryJournal::cleanupClaimPathIsStructurallyValid(*record.cleanupClaimPath,
                record.recoveryPath.value_or(record.temporaryPath))
            || !opensValidated(holding)) {
            report(holding);
            return false;
        }
        try {
            if (!finishedInterruptedRemoval(holding, record))
                return false;
            if (!DurableTemporaryJournal::secureCleanupHoldingDirectoryIsEmpty(holding, m_fileSystem)) {
                report(holding);
                return false;
            }
            DurableTemporaryJournal::removeEmptyCleanupHoldingDirectory(holding, m_fileSystem);
        } catch (const std::exception& error) {
            logError("Could not verify or remove empty cleanup holding directory", error);
            report(holding);
            return false;
        }
        if (m_journal.inspect(holding).isMissing())
            return true;
        report(holding);
        return false;
    }

    // What a removal that a crash ended left in the holding folder is removed when it is still the
    // claimed item; anything else there is reported and kept (false).
    bool finishedInterruptedRemoval(const Path& holding, const Record& record)
    {
        const auto removal = holding / DurableTemporaryJournal::cleanupRemovalName;
        auto left = m_journal.inspect(removal);
        if (left.isMissing())
            return true;
        if (left.isUninspectable() || left.identity != expectedIdentity(record)) {
            report(removal);
            return false;
        }
        removeFromHolding(removal);
        return true;
    }

    void report(const Path& path) { DurableTemporaryJournal::appendFailClosedRetainedPath(path, false, m_result, m_fileSystem); }
    void reportRecord(const Record& record) { DurableTemporaryJournal::appendFailClosedRecordPaths(record, m_result, m_fileSystem); }

    DurableTemporaryJournal& m_journal;
    FileSystem& m_fileSystem;
    SweepResult& m_result;
    std::optional<Path> m_createdHolding;
};

}

DurableTemporaryJournal::SweepResult DurableTemporaryJournal::sweep(const std::vector<Record>& records, FileTime leftoversBefore)
{
    SweepResult result;
    if (m_sharedRecoveryProcessLease) {
        try {
            m_sharedRecoveryProcessLease->requireMutationOwnership();
        } catch (const std::exception& error) {
            logError("Skipped durable recovery sweep without shared mutation ownership", error);
            return {};
        }
    }
    Sweep sweep(*this, result);
    for (const auto& record : records) {
        try {
            sweep.settle(record);
        } catch (const std::exception& error) {
            // Every step catches its own failures; this keeps one unforeseen one from ending the launch.
            logError("Could not remove claimed durable temp; durable record retained", error);
            appendFailClosedRecordPaths(record, result, m_fileSystem);
        }
    }
    sweep.settleReplacementFolders(records, leftoversBefore);
    return result;
}

DurableTemporaryInspection DurableTemporaryJournal::inspect(const std::filesystem::path& url)
{
    try {
        auto identity = DurableTemporaryIdentity::capture(url, m_fileSystem);
        return identity ? Inspection::present(*identity) : Inspection::missing();
    } catch (const std::exception& error) {
        logError("Durable recovery identity inspection failed; retaining record", error);
        return Inspection::uninspectable();
    }
}


std::optional<DurableTemporaryRecord> DurableTemporaryJournal::claimRemoval(const Record& snapshot, const std::filesystem::path& originalArtifactURL,
    const std::filesystem::path& claimURL, const DurableTemporaryIdentity& artifactIdentity)
{
    return changeRecordIfCurrent(snapshot, [&](Record& record) {
        record.phase = Phase::cleanupPending;
        record.recoveryPath = originalArtifactURL.string();
        // A holding folder bound to another claim says nothing about this one.
        if (record.cleanupClaimPath != claimURL.string())
            record.cleanupHoldingIdentity.reset();
        record.cleanupClaimPath = claimURL.string();
        record.artifactIdentity = artifactIdentity;
        return true;
    });
}

std::optional<DurableTemporaryRecord> DurableTemporaryJournal::markSupersededCleanupPending(const Record& snapshot,
    const std::filesystem::path& displacedURL)
{
    return changeRecordIfCurrent(snapshot, [&](Record& record) {
        if (!record.expectedDisplacedIdentity || !record.expectedDisplacedProjectVersion)
            return false;
        record.phase = Phase::cleanupPending;
        record.recoveryPath = displacedURL.string();
        record.artifactIdentity = record.expectedDisplacedIdentity;
        record.artifactVersion.reset();
        record.artifactProjectVersion = record.expectedDisplacedProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        return true;
    });
}

std::optional<DurableTemporaryRecord> DurableTemporaryJournal::bindCleanupHoldingIdentity(const Record& snapshot,
    const DurableTemporaryIdentity& holdingIdentity)
{
    return changeRecordIfCurrent(snapshot, [&](Record& record) {
        if (!record.cleanupClaimPath || record.cleanupHoldingIdentity)
            return false;
        record.cleanupHoldingIdentity = holdingIdentity;
        return true;
    });
}

bool DurableTemporaryJournal::preserveRecoveryIfCurrent(const Record& snapshot, const std::optional<std::filesystem::path>& recoveryURL,
    const std::optional<DurableTemporaryIdentity>& artifactIdentity, const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion)
{
    return changeRecordIfCurrent(snapshot, [&](Record& record) {
        record.recoveryPath = recoveryURL ? std::optional(recoveryURL->string()) : std::nullopt;
        record.artifactIdentity = artifactIdentity;
        record.artifactVersion.reset();
        record.artifactProjectVersion = artifactProjectVersion;
        record.cleanupClaimPath.reset();
        record.cleanupHoldingIdentity.reset();
        record.phase = Phase::preservedRecovery;
        return true;
    }).has_value();
}
}
