#pragma once

#include "app/storage/durable/DurableJournalStoragePurpose.h"
#include "app/storage/durable/DurableTemporaryRecord.h"
#include "app/storage/durable/DurableTemporaryRecoveryDecision.h"
#include "app/storage/durable/DurableTemporarySweepResult.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/LeftoverTemporaryNames.h"
#include "platform/fs/ProcessStartTime.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kestrovane {

class FileSystem;
struct DurableTemporaryJournalEnvelope;
class SharedRecoveryProcessLease;
struct DurableJournalProcessLockBox;
struct FileStatus;

// A journal file in the envelope format, read and changed only inside locked sections: the recovery
// lease's check, the in-process lock of the path, then an exclusive flock of the folder's lock file,
// around a checked read and a durable write-back. The process-wide instance is the journal of
// in-flight temporary files; the recording and notice journals are instances of their own.
class DurableTemporaryJournal {
public:
    using Envelope = DurableTemporaryJournalEnvelope;
    using StoragePurpose = DurableJournalStoragePurpose;
    using Record = DurableTemporaryRecord;
    using SweepResult = DurableTemporarySweepResult;
    // Seconds since 2001-01-01 00:00:00 UTC, the epoch of the journal's dates.
    using Clock = std::function<double()>;

    static constexpr std::size_t maximumFileBytes = 8 * 1024 * 1024;
    static constexpr const char* lockFilename = ".durable-temporary-journal.lock";

    // The journal of in-flight temporaries: "<support>/DurableOutput/temporary-items-v1.json", guarded
    // by the shared recovery lease. Made on first use, never released.
    static DurableTemporaryJournal& shared();
    static std::filesystem::path sharedStorageURL();

    // A journal on any file; the path is normalized. With a lease, every section first requires its
    // mutation ownership.
    DurableTemporaryJournal(const std::filesystem::path& fileURL, StoragePurpose, SharedRecoveryProcessLease*);
    DurableTemporaryJournal(const std::filesystem::path& fileURL, StoragePurpose, SharedRecoveryProcessLease*, FileSystem&,
        Clock = currentTimestamp);
    ~DurableTemporaryJournal();
    DurableTemporaryJournal(const DurableTemporaryJournal&) = delete;
    DurableTemporaryJournal& operator=(const DurableTemporaryJournal&) = delete;

    // While a hold lasts, the first section walks to the journal's folder from "/" and verifies every
    // folder on the way as always, and later sections reuse that folder's descriptor: each one first
    // checks again that the journal's path, with no link in it, names the held folder and that the
    // folder itself is private, and walks afresh when either fails. Every file step still goes through
    // the held descriptor, so a swap of a folder on the way between two sections is seen by the next
    // one and never redirects a write. Holds may overlap; the descriptor is closed with the last one.
    // A save holds its journal for its whole run. Not to be made inside a section.
    class FolderHold {
    public:
        explicit FolderHold(DurableTemporaryJournal&);
        ~FolderHold();
        FolderHold(const FolderHold&) = delete;
        FolderHold& operator=(const FolderHold&) = delete;

    private:
        DurableTemporaryJournal& m_journal;
    };

    const std::filesystem::path& storageURL() const { return m_storageURL; }
    StoragePurpose storagePurpose() const { return m_storagePurpose; }

    // Runs the closure on the journal's envelope inside a locked section and returns its value. With
    // writeBack the envelope is written back (changed or not); without it nothing is written. A
    // closure must not start another section on a journal of the same folder.
    template<typename Closure>
    auto withLockedEnvelope(bool writeBack, Closure&& closure) -> std::invoke_result_t<Closure, Envelope&>
    {
        using Result = std::invoke_result_t<Closure, Envelope&>;
        if constexpr (std::is_void_v<Result>) {
            runLockedSection([&](Envelope& envelope) {
                closure(envelope);
                return writeBack;
            });
        } else {
            std::optional<Result> result;
            runLockedSection([&](Envelope& envelope) {
                result.emplace(closure(envelope));
                return writeBack;
            });
            return std::move(*result);
        }
    }

    // As withLockedEnvelope(false, ...), for a read-only operation that has required the lease's
    // mutation ownership itself as its first step, with only reads since: that check answers for the
    // whole operation, this section included, so the section does not ask the lease again.
    template<typename Closure>
    auto readLockedEnvelopeUnderCheckedLease(Closure&& closure) -> std::invoke_result_t<Closure, Envelope&>
    {
        std::optional<std::invoke_result_t<Closure, Envelope&>> result;
        runLockedSection(
            [&](Envelope& envelope) {
                result.emplace(closure(envelope));
                return false;
            },
            RenameDurability::flushed, LeaseCheck::byCaller);
        return std::move(*result);
    }

    std::vector<Record> recordsSnapshot();

    // A write goes to ".<journal file name>.<UUID>.tmp" beside the journal and is renamed over it; a
    // process that ends in between leaves that name. Removes the leftovers of writers older than the
    // given time and answers those that could not be removed. Throws what a locked section throws.
    std::vector<std::filesystem::path> removeLeftoverTemporaryFiles(FileTime olderThan);
    static std::string temporaryNameFor(const std::string& storageName);
    static LeftoverTemporaryNames leftoverTemporaryFiles(const std::string& storageName);

    // Record transitions: each one locked read-modify-write that writes nothing when it throws.
    void registerBuilding(const std::filesystem::path& temporaryURL, const std::filesystem::path& destinationURL,
        const DurableTemporaryIdentity& temporaryIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
        std::optional<bool> ownsMarkedReplacementTemporary);
    void prepareRename(const std::filesystem::path& temporaryURL, const std::filesystem::path& destinationURL,
        const std::optional<std::filesystem::path>& recoveryURL, Record::Operation,
        const std::optional<DurableTemporaryIdentity>& expectedDisplacedIdentity,
        const std::optional<RegularCommitFileVersion>& expectedDisplacedVersion,
        const std::optional<ProjectBundleDurableVersion>& expectedDisplacedProjectVersion,
        const std::optional<ProjectBundleDurableVersion>& temporaryProjectVersion);
    void markDisplacedRecovery(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
        const std::optional<DurableTemporaryIdentity>& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion);
    void markCleanupPending(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
        const DurableTemporaryIdentity& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
        const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion);
    void preserveRecovery(const std::filesystem::path& temporaryURL, const std::optional<std::filesystem::path>& recoveryURL,
        const std::optional<DurableTemporaryIdentity>& artifactIdentity, const std::optional<RegularCommitFileVersion>& artifactVersion,
        const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion);
    void resumeBuilding(const std::filesystem::path& temporaryURL);
    void removeRecord(const std::filesystem::path& temporaryURL);
    void migrateLegacyPaths(const std::vector<std::string>& paths);
    // Records the cleanup claim of a regular file. False, with nothing written, when expectedRecord is
    // given and the stored record is no longer exactly that record.
    bool markRegularCleanupClaim(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL,
        const std::filesystem::path& claimURL, const RegularCommitFileVersion& expectedVersion,
        const std::optional<Record>& expectedRecord);
    // Finds the record of the temporary (FileError 4 when none) and changes it; updatedAt is then set.
    void update(const std::filesystem::path& temporaryURL, const std::function<void(Record&)>& mutation);

    static double currentTimestamp();

    // Fail-closed reports: data kept because it cannot be proved to be removable. A path that is
    // certainly gone (ENOENT) is never reported; one that cannot be examined is. No duplicates.
    static void appendFailClosedRetainedPath(const std::optional<std::filesystem::path>&, bool regularExport, SweepResult&,
        FileSystem&);
    static void appendFailClosedRecordPaths(const Record&, SweepResult&, FileSystem&);

    // The canonical spelling of a storage location: "." and ".." removed, and a location under the
    // temporary folder or the home folder expressed through that base's real path, so that two
    // spellings of one place (a symbolic link in the base, redundant components) become one text.
    // Every journal, the recovery lease and the recovery folders form their locations with it.
    static std::filesystem::path normalizeTrustedStorageBase(const std::filesystem::path&);
    // A path with "." and ".." removed textually and no trailing separator, so that two spellings of
    // one path compare equal; nothing on disk is consulted.
    static std::string standardizedPath(const std::filesystem::path&);
    // The base with every symbolic link, "." and ".." resolved; the base itself when that fails.
    static std::filesystem::path canonicalTrustedBase(const std::filesystem::path& base);

    // Cleanup holding folders of the launch sweep: an item is moved into "<prefix><UUID>/artifact"
    // beside it and proved before it is removed. Every folder is reached without following a final
    // link and re-identified after it was opened.
    static constexpr std::string_view cleanupHoldingPrefix = ".kestrovane-cleanup-";
    static constexpr const char* cleanupClaimName = "artifact";
    // What the claim is named once it was proven ours and its removal begins, in the same holding folder:
    // a removal that a crash ends is known for ours by the next sweep, which finishes it.
    static constexpr const char* cleanupRemovalName = "artifact-removing";

    static std::filesystem::path freshSecureCleanupHoldingDirectoryURL(const std::filesystem::path& beside);
    static bool cleanupClaimPathIsStructurallyValid(const std::filesystem::path& claimURL, const std::filesystem::path& originalArtifactURL);
    static FileDescriptor openSweepDirectory(const std::filesystem::path&, FileSystem&);
    // Directory, owned by the real user, at least one link, permission bits exactly 0700, the same
    // device, inode and generation as the named entry: the private holding folder it claims to be.
    static bool isSecureHoldingDirectory(const FileStatus& opened, const FileStatus& named);
    static void validateSecureCleanupHoldingDirectory(int fd, const std::filesystem::path&, FileSystem&);
    static FileDescriptor openValidatedSecureCleanupHoldingDirectory(const std::filesystem::path&, FileSystem&);
    static bool secureCleanupHoldingDirectoryIsEmpty(const std::filesystem::path&, FileSystem&);
    static void createSecureCleanupHoldingDirectory(const std::filesystem::path&, FileSystem&);
    static void removeEmptyCleanupHoldingDirectory(const std::filesystem::path&, FileSystem&);
    static void fsyncDirectory(const std::filesystem::path&, FileSystem&);
    static void moveArtifactIntoSecureClaimIfNeeded(const std::filesystem::path& from, const std::filesystem::path& originalArtifactURL,
        const std::filesystem::path& claimURL, const std::optional<DurableTemporaryIdentity>& expectedHoldingIdentity, FileSystem&);
    // Puts foreign data found in a claim back at the item's recorded path when that name is free;
    // answers where the data lies now. Never throws.
    static std::filesystem::path restoreForeignClaimIfPossible(const std::filesystem::path& claimURL,
        const std::filesystem::path& originalArtifactURL, FileSystem&);

    // The launch sweep: settles every record an earlier process left behind. Regular-file commit
    // records are reconciled first; every other record is decided from what lies at its paths, and
    // only what is proved to be the application's own is removed, through a journaled claim. Every
    // journal change applies only while the record is still exactly as given; nothing throws, and
    // whatever is kept is reported in the result. Last, the hidden replacement folders the records'
    // temporaries lay in are removed where they hold nothing but the marker and scratch folders of
    // rename probes interrupted before `leftoversBefore`.
    SweepResult sweep(const std::vector<Record>& records, FileTime leftoversBefore = processStartTime());
    DurableTemporaryInspection inspect(const std::filesystem::path&);

    // Reconcile of a regular-file commit record (a quarantined replacement or a registered regular
    // temporary): false, with nothing read or written, for any other record; true once the record
    // has been dealt with, a failure included (logged, existing paths reported). Never throws.
    bool reconcileRegularExportRecord(const Record&, SweepResult&);
    // Moves a displaced file back under its output name; FileError 512 before anything moves unless
    // the recovery name holds the expected object and the output name is free.
    void restoreRegularRecovery(const std::filesystem::path& from, const std::filesystem::path& to,
        const DurableTemporaryIdentity& expectedIdentity);

    // Compare-and-change steps: each is one locked journal write on the first record with the
    // snapshot's id, applied only while that record still equals the snapshot in every field.
    std::optional<Record> claimRemoval(const Record& snapshot, const std::filesystem::path& originalArtifactURL,
        const std::filesystem::path& claimURL, const DurableTemporaryIdentity& artifactIdentity);
    // The clean-up of a displaced older package made pending again, as the commit would have made it:
    // the package at the displaced path is the artifact, with the identity and version recorded for it
    // before the rename.
    std::optional<Record> markSupersededCleanupPending(const Record& snapshot, const std::filesystem::path& displacedURL);
    // Only for a record with a claim path and no holding identity yet.
    std::optional<Record> bindCleanupHoldingIdentity(const Record& snapshot, const DurableTemporaryIdentity& holdingIdentity);
    bool preserveRecoveryIfCurrent(const Record& snapshot, const std::optional<std::filesystem::path>& recoveryURL,
        const std::optional<DurableTemporaryIdentity>& artifactIdentity,
        const std::optional<ProjectBundleDurableVersion>& artifactProjectVersion);
    // How a write ends. Its content is always on disk before the rename, so a crash leaves either the
    // earlier journal or this one. `flushed`: the folder too, so a crash leaves this one. A write whose
    // earlier journal the next sweep settles into the same state may leave the rename to the next
    // flushed write (or the system's own write-back).
    enum class RenameDurability { flushed, withTheNextWrite };
    bool removeRecordIfCurrent(const Record& snapshot, RenameDurability = RenameDurability::flushed);

    FileSystem& fileSystem() const { return m_fileSystem; }
    SharedRecoveryProcessLease* sharedRecoveryProcessLease() const { return m_sharedRecoveryProcessLease; }

    // Whether an open descriptor carries an access list beyond its mode bits. Private folders and
    // files of the recovery machinery are refused when it does.
    static bool sweepDescriptorHasExtendedACL(int fd, FileSystem&);

private:
    // Who requires the lease's mutation ownership for a section: the section itself, or (reads only)
    // the operation it is part of, just before.
    enum class LeaseCheck { inSection, byCaller };
    // The closure answers whether to write the envelope back.
    void runLockedSection(const std::function<bool(Envelope&)>& closure, RenameDurability = RenameDurability::flushed,
        LeaseCheck = LeaseCheck::inSection);
    // The section's checks and locks, around a body that gets the journal's open folder.
    void withLockedFolder(const std::function<void(int folder)>& body, LeaseCheck = LeaseCheck::inSection);
    void mutate(const std::function<void(Envelope&)>& change);
    // The change answers whether it changed the record; the changed record is answered.
    std::optional<Record> changeRecordIfCurrent(const Record& snapshot, const std::function<bool(Record&)>& change);

    // Storage steps of a locked section.
    FileDescriptor openSecureStorageDirectory();
    // The held folder when a hold lasts and it still passes the journal folder's own checks at the
    // journal's path; else the folder walked afresh, kept for the hold if one lasts. Under the box lock.
    int securedStorageDirectory(FileDescriptor& walked);
    void requireHeldFolderAtStoragePath();
    std::optional<std::filesystem::path> trustedPlatformACLBase(const std::filesystem::path& folder) const;
    // allowsPlatformACL is asked only of a folder that carries an access list.
    FileDescriptor openOrCreateDirectory(int parent, const std::string& name, const std::filesystem::path& url,
        const std::function<bool()>& allowsPlatformACL);
    // The folder as its descriptor's status, just taken, shows it.
    void validateSecureAncestorDirectory(int fd, const FileStatus&, const std::filesystem::path& url,
        const std::function<bool()>& allowsPlatformACL);
    void validateSecureDirectory(int fd, const std::filesystem::path& url);
    // As above, with the descriptor's status just taken.
    void validateSecureDirectory(int fd, const std::filesystem::path& url, const FileStatus&);
    FileDescriptor openAndValidateLock(int folder);
    FileStatus validateSecureRegularFile(int fd, const std::string& name, int folder);
    void requireEntryIdentity(const std::string& name, int folder, const FileStatus& snapshot);
    Envelope readEnvelope(int folder);
    void writeEnvelope(const Envelope&, int folder, RenameDurability);
    void validateEnvelopeForStoragePurpose(const Envelope&) const;

    std::filesystem::path m_storageURL;
    std::shared_ptr<DurableJournalProcessLockBox> m_processLockBox;
    StoragePurpose m_storagePurpose;
    SharedRecoveryProcessLease* m_sharedRecoveryProcessLease;
    FileSystem& m_fileSystem;
    Clock m_clock;
    // Both guarded by the lock box's lock.
    int m_folderHolds = 0;
    FileDescriptor m_heldFolder;
};

}
