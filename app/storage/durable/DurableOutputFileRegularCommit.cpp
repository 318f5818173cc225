#include "app/storage/durable/DurableOutputFile.h"

#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/uuid/Uuid.h"

#include <future>
#include <sys/stat.h>

namespace kestrovane {

OperationCancelledError::OperationCancelledError()
    : Error("cancelled", "The operation was cancelled.")
{
}

namespace DurableOutputFile {

namespace {

using Version = RegularCommitFileVersion;
using Operation = DurableTemporaryRecord::Operation;

constexpr std::size_t longestEntryName = 255;

std::filesystem::path resolvedParent(const std::filesystem::path& url)
{
    return DurableTemporaryJournal::canonicalTrustedBase(url.parent_path().lexically_normal());
}

// Runs the body with the error an exception pointer holds, as a reference the reporting code takes.
template<typename Body>
auto withError(const std::exception_ptr& pointer, Body&& body)
{
    try {
        std::rethrow_exception(pointer);
    } catch (const std::exception& error) {
        return body(error);
    } catch (...) {
        return body(FileError(FileError::Code::fileWriteUnknown, "unknown failure"));
    }
}

// One commit: the names, folders and versions it works with, and the steps that need them all.
class RegularCommit {
public:
    RegularCommit(const std::filesystem::path& temporaryURL, const std::filesystem::path& destination, FileSystem& fileSystem,
        UserDefaults& defaults, DurableTemporaryJournal& journal)
        : m_temporaryURL(temporaryURL)
        , m_destination(destination)
        , m_fileSystem(fileSystem)
        , m_defaults(defaults)
        , m_journal(journal)
    {
    }

    ExportedFile run(const std::function<void()>& validateBeforeCommit)
    {
        prepare(validateBeforeCommit);
        flushTemporary();
        if (!m_flushedOutput)
            return publishNewOutput();
        return replaceOutput();
    }

private:
    ExportError recoveryError(const std::optional<std::string>& recoveryName, const std::vector<std::filesystem::path>& additional,
        const std::exception& cause, bool published)
    {
        return regularCommitRecoveryError(m_temporaryURL, m_temporaryName, m_temporaryFD.get(), m_outputName, m_outputFD.get(), m_outputParent,
            recoveryName, additional, m_defaults, cause, published, m_fileSystem);
    }

    // Puts the old output back when that is still safe; the recovery name stays in the report only
    // when the old file is still there.
    std::optional<std::string> rollBack(const DurableTemporaryIdentity& expectedIdentity)
    {
        auto kept = rollbackRegularDestination(m_recoveryName, expectedIdentity, m_outputName, m_outputFD.get(), m_outputParent, m_fileSystem);
        return kept ? std::optional(m_recoveryName) : std::nullopt;
    }

    std::optional<DurableTemporaryIdentity> recoveryIdentity()
    {
        try {
            return regularEntryIdentity(m_recoveryName, m_outputFD.get(), m_fileSystem);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void requireSameFolder(const std::filesystem::path& url, const DurableTemporaryIdentity& identity)
    {
        auto reopened = openRegularCommitDirectory(url, m_fileSystem);
        if (regularDirectoryIdentity(reopened.get(), m_fileSystem) != identity)
            throw ExportError::invalidOutputDestination();
    }

    void prepare(const std::function<void()>& validateBeforeCommit)
    {
        m_temporaryName = regularEntryName(m_temporaryURL);
        m_outputName = regularEntryName(m_destination);
        m_temporaryParent = resolvedParent(m_temporaryURL);
        m_outputParent = resolvedParent(m_destination);
        m_temporaryFD = openRegularCommitDirectory(m_temporaryParent, m_fileSystem);
        m_outputFD = openRegularCommitDirectory(m_outputParent, m_fileSystem);
        m_temporaryFolderIdentity = regularDirectoryIdentity(m_temporaryFD.get(), m_fileSystem);
        m_outputFolderIdentity = regularDirectoryIdentity(m_outputFD.get(), m_fileSystem);
        m_journalTemporaryURL = regularEntryURL(m_temporaryName, m_temporaryFD.get(), m_temporaryParent, m_fileSystem);
        m_journalOutputURL = regularEntryURL(m_outputName, m_outputFD.get(), m_outputParent, m_fileSystem);

        auto temporary = regularEntryVersion(m_temporaryName, m_temporaryFD.get(), true, m_fileSystem);
        if (!temporary || temporary->identity.fileType != S_IFREG)
            throw ExportError::invalidOutputDestination();
        m_initialTemporary = *temporary;
        m_initialOutput = regularEntryVersion(m_outputName, m_outputFD.get(), true, m_fileSystem);
        if (m_initialOutput && m_initialOutput->identity.fileType != S_IFREG)
            throw ExportError::invalidOutputDestination();
        if (m_initialOutput && m_initialOutput->contentProof == DurableFileContentProof::datalessUnread())
            throw ExportError::outputNotDownloaded();
        if (validateBeforeCommit)
            validateBeforeCommit();
        requireSameFolder(m_temporaryParent, m_temporaryFolderIdentity);
        requireSameFolder(m_outputParent, m_outputFolderIdentity);
    }

    void flushTemporary()
    {
        try {
            regularSyncFile(m_temporaryName, m_temporaryFD.get(), m_initialTemporary, m_fileSystem);
        } catch (const std::exception& error) {
            throw recoveryError(std::nullopt, {}, error, false);
        }
        auto temporary = regularEntryVersion(m_temporaryName, m_temporaryFD.get(), true, m_fileSystem);
        m_flushedOutput = regularEntryVersion(m_outputName, m_outputFD.get(), true, m_fileSystem);
        bool temporaryHeld = temporary && temporary->matchesIgnoringMetadataDrift(m_initialTemporary);
        bool outputHeld = (!m_initialOutput && !m_flushedOutput)
            || (m_initialOutput && m_flushedOutput && m_flushedOutput->matchesIgnoringMetadataDrift(*m_initialOutput));
        if (temporaryHeld && outputHeld) {
            m_flushedTemporary = *temporary;
            return;
        }
        auto flags = regularEntryFlags(m_outputName, m_outputFD.get(), m_fileSystem);
        if (flags && (*flags & FileFlags::dataless))
            throw ExportError::outputNotDownloaded();
        throw recoveryError(std::nullopt, {}, ExportError::invalidOutputDestination(), false);
    }

    ExportedFile publishNewOutput()
    {
        try {
            regularRenameExclusive(m_temporaryName, m_temporaryFD.get(), m_outputName, m_outputFD.get(), m_fileSystem);
        } catch (const std::exception& error) {
            if (isUnsupportedExclusiveRenameError(error)
                && regularCommitLeftNamespaceUnchanged(std::nullopt, m_outputName, m_outputFD.get(), std::nullopt, m_flushedTemporary.identity,
                    m_temporaryName, m_temporaryFD.get(), m_fileSystem)) {
                auto url = commitTemporaryFileWithoutReplacing(m_temporaryURL, m_journalOutputURL, m_fileSystem, m_defaults, {}, nullptr);
                return { url, std::nullopt };
            }
            throw recoveryError(std::nullopt, {}, error, false);
        }
        RegularOutputPublication publication;
        try {
            publication = finish();
        } catch (const std::exception& error) {
            throw recoveryError(std::nullopt, {}, error, true);
        }
        makeUserOutputVisible(publication.outputURL);
        return { publication.outputURL, std::nullopt };
    }

    RegularOutputPublication finish()
    {
        return finishRegularCommit(m_temporaryURL, m_flushedTemporary, m_temporaryName, m_temporaryFD.get(), m_outputName, m_outputFD.get(),
            m_outputParent, m_fileSystem, m_defaults);
    }

    ExportedFile replaceOutput()
    {
        m_recoveryName = regularRecoveryName(m_destination);
        auto preparedRecoveryURL = m_outputParent / m_recoveryName;
        try {
            m_journal.registerBuilding(m_journalTemporaryURL, m_journalOutputURL, m_flushedTemporary.identity, m_flushedTemporary, std::nullopt);
            m_journal.prepareRename(m_journalTemporaryURL, m_journalOutputURL, preparedRecoveryURL, Operation::regularFileQuarantine,
                m_flushedOutput->identity, m_flushedOutput, std::nullopt, std::nullopt);
        } catch (const std::exception& error) {
            throw recoveryError(std::nullopt, {}, error, false);
        }
        if (permitsRecoveryMutation(m_defaults, &SharedRecoveryProcessLease::shared()))
            protectTemporaryFileAfterFailedReplacement(m_temporaryURL, m_defaults);

        displaceOutput();
        auto recovery = proveDisplacedOutput();
        publishOverDisplaced(recovery);
        RegularOutputPublication publication;
        try {
            publication = finish();
        } catch (const std::exception& error) {
            throw recoveryError(m_recoveryName, {}, error, true);
        }
        return cleanUp(publication, recovery);
    }

    void displaceOutput()
    {
        try {
            regularRenameExclusive(m_outputName, m_outputFD.get(), m_recoveryName, m_outputFD.get(), m_fileSystem);
        } catch (const std::exception& error) {
            if (isUnsupportedExclusiveRenameError(error)
                && regularCommitLeftNamespaceUnchanged(m_flushedOutput, m_outputName, m_outputFD.get(), m_recoveryName, m_flushedTemporary.identity,
                    m_temporaryName, m_temporaryFD.get(), m_fileSystem)) {
                // Back to how things stood before the journal was touched: the temporary registered
                // for clean-up again (so a crash cannot leak it), no record, the output untouched.
                resumeAutomaticTemporaryCleanup(m_temporaryURL, m_defaults);
                try {
                    m_journal.removeRecord(m_journalTemporaryURL);
                } catch (const std::exception&) {
                }
                throw ExportError::overwriteUnsupportedOnVolume();
            }
            std::optional<std::string> kept;
            if (auto identity = recoveryIdentity())
                kept = rollBack(*identity);
            throw recoveryError(kept, {}, error, false);
        }
        try {
            regularSyncDirectory(m_outputFD.get(), m_fileSystem);
        } catch (const std::exception& error) {
            auto kept = rollBack(recoveryIdentity().value_or(m_flushedOutput->identity));
            throw recoveryError(kept, {}, error, false);
        }
    }

    Version proveDisplacedOutput()
    {
        m_journalRecoveryURL = regularEntryURL(m_recoveryName, m_outputFD.get(), m_outputParent, m_fileSystem);
        std::optional<Version> recovery;
        try {
            recovery = regularEntryVersion(m_recoveryName, m_outputFD.get(), true, m_fileSystem);
        } catch (const std::exception& error) {
            throw recoveryError(m_recoveryName, {}, error, false);
        }
        if (!recovery || !recovery->matchesRenamedVersion(*m_flushedOutput, true, false)) {
            auto kept = recovery ? rollBack(recovery->identity) : std::optional(m_recoveryName);
            throw recoveryError(kept, {}, ExportError::invalidOutputDestination(), false);
        }
        try {
            m_journal.markDisplacedRecovery(m_journalTemporaryURL, m_journalRecoveryURL, recovery->identity, recovery);
        } catch (const std::exception& error) {
            auto kept = rollBack(recovery->identity);
            throw recoveryError(kept, {}, error, false);
        }
        return *recovery;
    }

    void publishOverDisplaced(const Version&)
    {
        try {
            regularRenameExclusive(m_temporaryName, m_temporaryFD.get(), m_outputName, m_outputFD.get(), m_fileSystem);
        } catch (const std::exception& error) {
            auto kept = rollBack(m_flushedOutput->identity);
            throw recoveryError(kept, {}, error, false);
        }
    }

    ExportedFile cleanUp(RegularOutputPublication& publication, const Version& recovery)
    {
        std::exception_ptr failure;
        try {
            m_journal.markCleanupPending(m_journalTemporaryURL, m_journalRecoveryURL, recovery.identity, recovery, std::nullopt);
            publication.version = verify(publication);
            auto claimURL = makeRegularCleanupClaimURL(m_recoveryName, m_outputFD.get(), m_outputParent, m_fileSystem);
            m_journal.markRegularCleanupClaim(m_journalTemporaryURL, m_journalRecoveryURL, claimURL, recovery, std::nullopt);
            removeQuarantinedRegularFile(m_recoveryName, recovery, claimURL, m_outputFD.get(), m_outputParent, m_fileSystem);
            publication.version = verify(publication);
            m_journal.removeRecord(m_journalTemporaryURL);
            makeUserOutputVisible(publication.outputURL);
            return { publication.outputURL, std::nullopt };
        } catch (...) {
            failure = std::current_exception();
        }
        return savedWithWarning(publication, failure);
    }

    ExportedFile savedWithWarning(const RegularOutputPublication& publication, const std::exception_ptr& failure)
    {
        std::vector<std::filesystem::path> additional;
        std::exception_ptr cause = failure;
        try {
            std::rethrow_exception(failure);
        } catch (const RegularCleanupClaimError& claim) {
            additional = claim.recoveryURLs();
            cause = claim.underlyingError();
        } catch (...) {
        }
        return withError(cause, [&](const std::exception& error) -> ExportedFile {
            try {
                return savedOutputAfterCleanupFailure(publication, m_outputName, m_outputFD.get(), m_outputParent, m_outputFolderIdentity,
                    m_recoveryName, additional, m_journal, error, m_fileSystem);
            } catch (const std::exception&) {
                throw recoveryError(m_recoveryName, additional, error, true);
            }
        });
    }

    Version verify(const RegularOutputPublication& publication)
    {
        return verifyRegularOutputPublication(publication, m_outputName, m_outputFD.get(), m_outputParent, m_outputFolderIdentity, m_fileSystem);
    }

    std::filesystem::path m_temporaryURL;
    std::filesystem::path m_destination;
    FileSystem& m_fileSystem;
    UserDefaults& m_defaults;
    DurableTemporaryJournal& m_journal;

    std::string m_temporaryName;
    std::string m_outputName;
    std::filesystem::path m_temporaryParent;
    std::filesystem::path m_outputParent;
    FileDescriptor m_temporaryFD;
    FileDescriptor m_outputFD;
    DurableTemporaryIdentity m_temporaryFolderIdentity;
    DurableTemporaryIdentity m_outputFolderIdentity;
    std::filesystem::path m_journalTemporaryURL;
    std::filesystem::path m_journalOutputURL;
    Version m_initialTemporary;
    std::optional<Version> m_initialOutput;
    Version m_flushedTemporary;
    std::optional<Version> m_flushedOutput;
    std::string m_recoveryName;
    std::filesystem::path m_journalRecoveryURL;
};

}

ExportedFile commitTemporaryRegularFile(const std::filesystem::path& temporaryURL, const std::filesystem::path& destination, FileSystem& fileSystem,
    UserDefaults& defaults, DurableTemporaryJournal& journal, const std::function<void()>& validateBeforeCommit, SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    return RegularCommit(temporaryURL, destination, fileSystem, defaults, journal).run(validateBeforeCommit);
}

std::string regularRecoveryName(const std::filesystem::path& destination)
{
    auto name = std::string(regularRecoveryNamePrefix) + Uuid::random().string() + destination.extension().string();
    if (name.size() > longestEntryName)
        throw FileError(FileError::Code::fileWriteInvalidFileName, "the recovery name would be too long");
    return name;
}

void validateRegularFileDestination(const std::filesystem::path& url, FileSystem& fileSystem)
{
    auto folder = openRegularCommitDirectory(resolvedParent(url), fileSystem);
    auto name = regularEntryName(url);
    auto identity = regularEntryIdentity(name, folder.get(), fileSystem);
    if (!identity)
        return;
    if (identity->fileType != S_IFREG)
        throw ExportError::invalidOutputDestination();
    auto flags = regularEntryFlags(name, folder.get(), fileSystem);
    if (flags && (*flags & FileFlags::dataless))
        throw ExportError::outputNotDownloaded();
}

void validateRegularFileDestinationInBackground(const std::filesystem::path& url, std::stop_token caller,
    const std::function<void(const std::filesystem::path&)>& validate, const BackgroundRunner& runner)
{
    if (caller.stop_requested())
        throw OperationCancelledError();
    auto check = validate ? validate : [](const std::filesystem::path& path) { validateRegularFileDestination(path, FileSystem::real()); };
    auto outcome = std::make_shared<std::promise<void>>();
    auto answer = outcome->get_future();
    // The task owns the promise alone, so a task dropped unrun breaks it and wakes the wait below.
    auto task = [check, url, caller, outcome = std::move(outcome)] {
        try {
            if (caller.stop_requested())
                throw OperationCancelledError();
            check(url);
            outcome->set_value();
        } catch (...) {
            outcome->set_exception(std::current_exception());
        }
    };
    if (runner)
        runner(std::move(task));
    else
        WorkerPool::shared().submit(std::move(task));
    std::exception_ptr failure;
    try {
        answer.get();
    } catch (const std::future_error& error) {
        // The runner dropped the task without running it (a pool shutting down): nothing was checked.
        if (error.code() != std::future_errc::broken_promise)
            throw;
        throw OperationCancelledError();
    } catch (...) {
        failure = std::current_exception();
    }
    // A caller that went away meanwhile gets the cancellation, whatever the check said.
    if (caller.stop_requested())
        throw OperationCancelledError();
    if (failure)
        std::rethrow_exception(failure);
}

}

}
