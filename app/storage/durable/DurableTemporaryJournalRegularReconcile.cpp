#include "app/storage/durable/DurableTemporaryJournal.h"

#include "app/storage/durable/DurableOutputFile.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#include "app/storage/durable/PathListAppend.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Record = DurableTemporaryRecord;
using Phase = Record::Phase;
using Operation = Record::Operation;
using Version = RegularCommitFileVersion;
using OptionalVersion = std::optional<Version>;
using SweepResult = DurableTemporarySweepResult;

const Log& regularRecoveryLog()
{
    static const Log log("DurableRegularRecovery");
    return log;
}

bool identityMatches(const OptionalVersion& version, const std::optional<DurableTemporaryIdentity>& identity)
{
    if (!version || !identity)
        return !version && !identity;
    return version->identity == *identity;
}

[[noreturn]] void failWriteUnknown(const char* detail)
{
    throw FileError(FileError::Code::fileWriteUnknown, detail);
}

// One record's reconcile: its locations, the versions found there and the steps that act on them.
// Nothing is installed here: a commit whose new file never reached its destination is not completed,
// only the clean-up after a finished install is.
class RegularReconcile {
public:
    RegularReconcile(DurableTemporaryJournal& journal, const Record& record, SweepResult& result)
        : m_journal(journal)
        , m_fileSystem(journal.fileSystem())
        , m_record(record)
        , m_result(result)
        , m_temporary(record.temporaryPath)
        , m_recovery(record.recoveryPath.value_or(record.temporaryPath))
    {
        if (!record.destinationPath.empty())
            m_destination = std::filesystem::path(record.destinationPath);
        if (record.cleanupClaimPath)
            m_claim = std::filesystem::path(*record.cleanupClaimPath);
    }

    void run()
    {
        try {
            capture();
            dispatch();
        } catch (const std::exception& error) {
            retainWithoutMutation(error);
        }
    }

private:
    bool isRegistered() const { return m_record.operation == Operation::uncommitted; }

    // Content is read only where a removal or a claim may follow: the destination never, the
    // temporary only where it is compared with its registered version.
    void capture()
    {
        bool readsTemporary = m_record.phase == Phase::building && isRegistered();
        bool readsRecovery = m_record.phase == Phase::renamePrepared || m_record.phase == Phase::displacedRecovery
            || m_record.phase == Phase::cleanupPending;
        m_temporaryVersion = Version::capture(m_temporary, readsTemporary, m_fileSystem);
        if (m_destination)
            m_destinationVersion = Version::capture(*m_destination, false, m_fileSystem);
        m_recoveryVersion = Version::capture(m_recovery, readsRecovery, m_fileSystem);
        if (m_claim)
            m_claimVersion = Version::capture(*m_claim, readsRecovery, m_fileSystem);
    }

    void dispatch()
    {
        switch (m_record.phase) {
        case Phase::building:
            if (isRegistered())
                reconcileRegisteredTemporary();
            else
                reconcileLeftoverTemporary();
            return;
        case Phase::renamePrepared:
        case Phase::displacedRecovery:
            reconcilePreparedCommit();
            return;
        case Phase::cleanupPending:
            if (isRegistered())
                beginAndFinishCleanup(m_recoveryVersion, m_claimVersion);
            else
                reconcileCleanup();
            return;
        case Phase::preservedRecovery:
            reconcilePreserved();
            return;
        }
    }

    void reconcileRegisteredTemporary()
    {
        if (!m_temporaryVersion) {
            dropRecord();
            clear(m_temporary);
        } else if (matchesRecordedVersion(m_temporaryVersion)) {
            // Still exactly what was registered: without a recovery path the temporary is what gets claimed.
            beginAndFinishCleanup(m_temporaryVersion, std::nullopt);
        } else {
            keepAsRecovery(m_temporary, m_temporaryVersion);
            report(m_temporary, m_temporaryVersion);
        }
    }

    void reconcilePreparedCommit()
    {
        if (!m_destination) {
            reconcileLeftoverTemporary();
        } else if (identityMatches(m_destinationVersion, m_record.temporaryIdentity)) {
            // Installed: only the displaced file's fate is open, and it is kept.
            DurableOutputFile::makeUserOutputVisible(*m_destination);
            report(m_destination, m_destinationVersion);
            if (!m_recoveryVersion) {
                dropRecord();
            } else {
                keepAsRecovery(m_recovery, m_recoveryVersion);
                report(m_recovery, m_recoveryVersion);
            }
        } else if (identityMatches(m_destinationVersion, m_record.expectedDisplacedIdentity) && !m_recoveryVersion) {
            // Untouched: the old file never left its name.
            report(m_destination, m_destinationVersion);
            reconcileLeftoverTemporary();
        } else if (!m_recoveryVersion) {
            if (m_temporaryVersion)
                keepAsRecovery(m_temporary, m_temporaryVersion);
            reportDestinationTemporaryRecovery();
        } else if (!m_destinationVersion && m_record.expectedDisplacedIdentity
            && m_recoveryVersion->identity == *m_record.expectedDisplacedIdentity) {
            rollBack();
        } else {
            keepAsRecovery(m_recovery, m_recoveryVersion);
            reportDestinationTemporaryRecovery();
        }
    }

    // A temporary that never reached its destination: dropped with its record when gone, else kept.
    void reconcileLeftoverTemporary()
    {
        if (!m_temporaryVersion) {
            dropRecord();
            clear(m_temporary);
            return;
        }
        keepAsRecovery(m_temporary, m_temporaryVersion);
        report(m_temporary, m_temporaryVersion);
    }

    void reportDestinationTemporaryRecovery()
    {
        report(m_destination, m_destinationVersion);
        report(m_temporary, m_temporaryVersion);
        report(m_recovery, m_recoveryVersion);
    }

    void rollBack()
    {
        const auto& expected = *m_record.expectedDisplacedIdentity;
        m_journal.restoreRegularRecovery(m_recovery, *m_destination, expected);
        auto restored = Version::capture(*m_destination, true, m_fileSystem);
        if (!restored || restored->identity != expected)
            failWriteUnknown("the restored output is not the displaced file");
        if (Version::capture(m_recovery, true, m_fileSystem))
            failWriteUnknown("the recovery name still holds a file after the restore");
        DurableOutputFile::makeUserOutputVisible(*m_destination);
        report(m_destination, restored);
        if (!m_temporaryVersion) {
            dropRecord();
            return;
        }
        keepAsRecovery(m_temporary, m_temporaryVersion);
        report(m_temporary, m_temporaryVersion);
    }

    void reconcilePreserved()
    {
        if (!m_destinationVersion && !m_temporaryVersion && !m_recoveryVersion && !m_claimVersion) {
            if (m_journal.removeRecordIfCurrent(m_record))
                m_result.clearedPaths.push_back(m_record.temporaryPath);
            return;
        }
        report(m_destination, m_destinationVersion);
        report(m_temporary, m_temporaryVersion);
        report(m_recovery, m_recoveryVersion);
        report(m_claim, m_claimVersion);
    }

    void reconcileCleanup()
    {
        if (m_destinationVersion && identityMatches(m_destinationVersion, m_record.temporaryIdentity)) {
            DurableOutputFile::makeUserOutputVisible(*m_destination);
            beginAndFinishCleanup(m_recoveryVersion, m_claimVersion);
            return;
        }
        // The destination no longer holds the new file: the displaced one is all the user may have.
        if (m_claimVersion)
            keepAsRecovery(*m_claim, m_claimVersion);
        else if (!m_recoveryVersion)
            dropRecord();
        else
            keepAsRecovery(m_recovery, m_recoveryVersion);
        report(m_destination, m_destinationVersion);
        report(m_recovery, m_recoveryVersion);
        report(m_claim, m_claimVersion);
    }

    // `removable` is the version found at the recovery location (the temporary for a registered record).
    void beginAndFinishCleanup(const OptionalVersion& removable, const OptionalVersion& claimed)
    {
        if (!m_record.artifactVersion)
            return;
        if (removable && claimed) {
            report(m_recovery, removable);
            report(m_claim, claimed);
            return;
        }
        if (removable && !matchesRecordedVersion(removable)) {
            keepAsRecovery(m_recovery, removable);
            report(m_recovery, removable);
            return;
        }
        if (claimed && !matchesRecordedVersion(claimed)) {
            keepAsRecovery(*m_claim, claimed);
            report(m_claim, claimed);
            return;
        }
        if (!removable && !claimed && !m_claim) {
            dropRecord();
            clear(m_recovery);
            return;
        }
        claimAndRemove();
    }

    void claimAndRemove()
    {
        auto name = DurableOutputFile::regularEntryName(m_recovery);
        auto parent = m_recovery.parent_path();
        auto directory = DurableOutputFile::openRegularCommitDirectory(parent, m_fileSystem);
        std::filesystem::path claimURL;
        if (m_claim) {
            claimURL = *m_claim;
        } else {
            claimURL = DurableOutputFile::makeRegularCleanupClaimURL(name, directory.get(), parent, m_fileSystem);
            // Stale: something changed the record since the sweep read it; it is not ours to touch.
            if (!m_journal.markRegularCleanupClaim(m_temporary, m_recovery, claimURL, *m_record.artifactVersion, m_record))
                return;
            m_claim = claimURL;
        }
        DurableOutputFile::removeQuarantinedRegularFile(name, *m_record.artifactVersion, claimURL, directory.get(), parent, m_fileSystem);
        dropRecord();
        m_result.removedPaths.push_back(m_recovery.string());
    }

    bool matchesRecordedVersion(const OptionalVersion& observed) const
    {
        return observed && m_record.artifactVersion && observed->matchesRenamedVersion(*m_record.artifactVersion, true, true);
    }

    void dropRecord() { m_journal.removeRecord(m_temporary); }

    void keepAsRecovery(const std::filesystem::path& location, const OptionalVersion& version)
    {
        std::optional<DurableTemporaryIdentity> identity;
        if (version)
            identity = version->identity;
        m_journal.preserveRecovery(m_temporary, location, identity, version, std::nullopt);
    }

    void clear(const std::filesystem::path& location) { m_result.clearedPaths.push_back(location.string()); }

    // Reported from the versions already captured; nothing is looked at again on disk.
    void report(const std::optional<std::filesystem::path>& location, const OptionalVersion& version)
    {
        if (!location || !version)
            return;
        appendOnce(m_result.preservedPaths, location->string());
        appendOnce(m_result.regularExportRecoveryPaths, location->string());
    }

    void retainWithoutMutation(const std::exception& error)
    {
        regularRecoveryLog().error("Regular export recovery was retained without mutation", { privateField("error", error.what()) });
        if (auto claimError = dynamic_cast<const RegularCleanupClaimError*>(&error)) {
            for (const auto& url : claimError->recoveryURLs())
                retain(url);
        }
        retain(m_claim);
        retain(m_recovery);
        retain(m_temporary);
        retain(m_destination);
    }

    void retain(const std::optional<std::filesystem::path>& location)
    {
        DurableTemporaryJournal::appendFailClosedRetainedPath(location, true, m_result, m_fileSystem);
    }

    DurableTemporaryJournal& m_journal;
    FileSystem& m_fileSystem;
    const Record& m_record;
    SweepResult& m_result;
    std::filesystem::path m_temporary;
    std::optional<std::filesystem::path> m_destination;
    std::filesystem::path m_recovery;
    std::optional<std::filesystem::path> m_claim;
    OptionalVersion m_temporaryVersion;
    OptionalVersion m_destinationVersion;
    OptionalVersion m_recoveryVersion;
    OptionalVersion m_claimVersion;
};

}

bool DurableTemporaryJournal::reconcileRegularExportRecord(const Record& record, SweepResult& result)
{
    bool quarantine = record.operation == Operation::regularFileQuarantine;
    bool registered = record.operation == Operation::uncommitted && record.artifactVersion;
    if (!quarantine && !registered)
        return false;
    RegularReconcile(*this, record, result).run();
    return true;
}

void DurableTemporaryJournal::restoreRegularRecovery(const std::filesystem::path& from, const std::filesystem::path& to,
    const DurableTemporaryIdentity& expectedIdentity)
{
    auto fromName = DurableOutputFile::regularEntryName(from);
    auto toName = DurableOutputFile::regularEntryName(to);
    auto recoveryFolder = DurableOutputFile::openRegularCommitDirectory(from.parent_path(), m_fileSystem);
    auto outputFolder = DurableOutputFile::openRegularCommitDirectory(to.parent_path(), m_fileSystem);
    if (DurableOutputFile::regularEntryIdentity(fromName, recoveryFolder.get(), m_fileSystem) != expectedIdentity)
        failWriteUnknown("the recovery name does not hold the displaced file");
    if (DurableOutputFile::regularEntryIdentity(toName, outputFolder.get(), m_fileSystem))
        failWriteUnknown("the output name is taken");
    // Exclusive: whatever appeared at the output name meanwhile is never replaced.
    DurableOutputFile::regularRenameExclusive(fromName, recoveryFolder.get(), toName, outputFolder.get(), m_fileSystem);
    DurableOutputFile::regularSyncDirectory(recoveryFolder.get(), m_fileSystem);
    DurableOutputFile::regularSyncDirectory(outputFolder.get(), m_fileSystem);
}

}
