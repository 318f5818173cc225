#pragma once

#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "app/recovery/rescue/RecordingRescueNoticeJournal.h"
#include "app/recovery/rescue/RecordingRescueOperations.h"
#include "app/recovery/rescue/RecordingRescueSecureMover.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class FileSystem;
class SharedRecoveryProcessLease;
class TemporaryRecordingStore;
class UserDefaults;

// Moves recording files that would otherwise be lost into a new dated folder under the rescue root
// ("Rescued" in the support folder), as one transaction of the rescue-notice journal, and leaves a
// notice that the user is shown once. It never deletes and never overwrites a recording: every file
// is either moved by an identity-checked exclusive rename (across file systems: an exclusive copy
// proved against it before it is removed) or left where it was, protected as a pending retry source
// of the ownership ledger until a move of it has been committed.
//
// A plain value that keeps no state between calls: everything lives on disk, in the defaults and in
// one process-wide lock over the pending-directory list. Runs synchronously on the caller's thread;
// with a lease, every operation first requires its mutation ownership.
class RecordingRescueStore final : public RecordingRescueOperations {
public:
    static constexpr const char* rescueFolderName = "Rescued";
    static constexpr const char* pendingDirectoryPathsKey = "recordingRescue.pendingDirectoryPaths";
    static constexpr const char* legacyPendingDirectoryPathKey = "recordingRescue.pendingDirectoryPath";

    struct Locations {
        // The rescue root itself; by default "Rescued" in the support folder.
        std::optional<std::filesystem::path> directoryURL;
        // By default "RecordingRecoveryOwnership.json" beside a given rescue root, else in the
        // support folder.
        std::optional<std::filesystem::path> ledgerURL;
        // By default "RecordingRescueNotices.json" beside a given rescue root, else the journal's own.
        std::optional<std::filesystem::path> journalURL;
    };

    // Every default: the support folder, the recovery defaults suite and the shared lease.
    RecordingRescueStore();
    // The defaults but for the ledger.
    explicit RecordingRescueStore(RecordingRecoveryOwnershipLedger ownershipLedger);
    // Without a lease nothing is checked. `temporaryStore` makes the temporary-recording store that
    // deleteTemporaryRecording goes through (by default the application's, on the same lease).
    RecordingRescueStore(Locations, std::shared_ptr<UserDefaults>, SharedRecoveryProcessLease*, FileSystem&,
        std::function<TemporaryRecordingStore()> temporaryStore = {});

    const RecordingRecoveryOwnershipLedger& ownershipLedger() const { return m_ownershipLedger; }
    const RecordingRescueNoticeJournal& noticeJournal() const { return m_noticeJournal; }

    // Moves the legacy defaults entries into the ledger, then reads it; never throws.
    RecordingRecoveryOwnershipLedger::LoadOutcome recoveryOwnershipLoadOutcome() const;

    // The rescue root; with createIfNeeded it is made (an existing folder is fine) and proven to be a
    // folder reached without a link, and its parent flushed. Without, a missing root is returned
    // unchecked, and anything but a folder there throws FileError fileReadCorruptFile.
    std::filesystem::path rescueDirectoryRoot(bool createIfNeeded) const;

    // Moves the files and their input sidecars into a new rescue folder; the folder's notice, or none
    // when nothing moved. Files absent are skipped; those that cannot be inspected, are not regular
    // files, cannot be moved or (with skipProcessOwnedSources) are held in this process stay where
    // they are, protected and logged.
    std::optional<RecordingRescueNotice> rescue(const std::vector<std::filesystem::path>& segmentURLs, std::string_view context,
        Iso8601::Instant now, bool skipProcessOwnedSources) override;

    // The oldest rescue folder not yet acknowledged that holds a rescued file: from the journal, then
    // the pending-directory list of the defaults, then the folders under the root. Changes nothing.
    // Throws the lease's error, or RecordingRescueNoticeMetadataUnavailableError.
    std::optional<RecordingRescueNotice> peekPendingNotice() const;
    // Whether a peek of the other reads all that this one's reads (the journal, the defaults, the root,
    // through the same lease and file system), so that one peek answers for both.
    bool peeksTheSameAs(const RecordingRescueStore&) const;
    // Marks the folder acknowledged in the journal (adding a record for a folder it does not know) and
    // drops it from the pending-directory list.
    void acknowledgePendingNotice(const RecordingRescueNotice&, Iso8601::Instant now) override;

    void protectUnsavedEditorSource(const std::filesystem::path& recordingURL) override;
    void releaseUnsavedEditorSource(const std::filesystem::path& recordingURL) override;
    void clearUnsavedEditorSourceProtection(const std::filesystem::path& recordingURL) override;
    void deleteTemporaryRecording(const std::filesystem::path& recordingURL) override;

    // Whether the error, or one beneath it, says that the file is not there.
    static bool isMissingFileError(const std::exception&);
    // fsync of a folder opened without following a link; PosixError on failure.
    static void syncDirectory(const std::filesystem::path&, FileSystem&);
    // fsync of a regular file opened without following a link, whose size must match when given;
    // FileError fileReadCorruptFile when it is no regular file or the size differs.
    static void syncRegularFile(const std::filesystem::path&, std::optional<std::int64_t> expectedSize, FileSystem&);

    // The process-wide lock over the pending-directory list.
    static std::mutex& pendingNoticeLock();

    // The pieces of a rescue, usable alone in tests.
    struct PlannedMove {
        std::filesystem::path source;
        std::filesystem::path destination;
        bool operator==(const PlannedMove&) const = default;
    };
    static std::vector<PlannedMove> makePlannedEntries(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& rescueDirectory);
    // "yyyyMMdd-HHmmss" of the local time, claimed exclusively, then "_2", "_3", ... after the base.
    RecordingRescueSecureMover::ClaimedDirectory makeRescueSubdirectory(Iso8601::Instant now) const;
    static std::string rescueFolderBaseName(Iso8601::Instant now);

private:
    std::filesystem::path rootURL() const;
    void requireLease() const;
    std::optional<RecordingRescueNotice> peekPendingNotice(const std::filesystem::path& rescueRoot) const;
    std::optional<RecordingRescueNotice> loadNotice(const std::filesystem::path& folder, const RecordingRescueNoticeJournal::Record*) const;
    std::vector<std::filesystem::path> discoveredRescueDirectories(const std::filesystem::path& root) const;
    std::vector<std::filesystem::path> legacyPendingDirectoryURLs() const;
    void enqueuePendingNoticeDirectoryPath(const std::filesystem::path&) const;
    void removeLegacyPendingDirectoryPath(const std::filesystem::path&) const;
    void writeManifest(const RecordingRescueManifest&, const std::filesystem::path& folder) const;
    static void endMovieAtLastWholeFragment(const std::filesystem::path& destination, const std::string& context);

    std::optional<std::filesystem::path> m_customDirectoryURL;
    std::shared_ptr<UserDefaults> m_userDefaults;
    RecordingRecoveryOwnershipLedger m_ownershipLedger;
    RecordingRescueNoticeJournal m_noticeJournal;
    SharedRecoveryProcessLease* m_lease = nullptr;
    FileSystem* m_fileSystem = nullptr;
    std::function<TemporaryRecordingStore()> m_temporaryStore;
};

}
