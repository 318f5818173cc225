#pragma once

#include "app/storage/durable/DurableTemporaryIdentity.h"
#include "app/storage/durable/ProjectBundleDurableVersion.h"
#include "app/storage/durable/RegularCommitFileVersion.h"
#include "platform/error/Error.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileStatus.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class DurableTemporaryJournal;
class ExportError;
struct ExportedFile;
class FileSystem;
class SharedRecoveryProcessLease;
class UserDefaults;

// A removal of a displaced file that failed or was refused: the locations that still hold its data,
// and the failure that stopped it.
class RegularCleanupClaimError : public Error {
public:
    RegularCleanupClaimError(std::vector<std::filesystem::path> recoveryURLs, std::exception_ptr underlyingError);

    const std::vector<std::filesystem::path>& recoveryURLs() const noexcept { return m_recoveryURLs; }
    const std::exception_ptr& underlyingError() const noexcept { return m_underlyingError; }

private:
    std::vector<std::filesystem::path> m_recoveryURLs;
    std::exception_ptr m_underlyingError;
};

// The caller of a background check went away before the check's answer could matter.
class OperationCancelledError : public Error {
public:
    OperationCancelledError();
};

// The durable commit of user-visible output files: hidden temporaries beside the destination, entries
// addressed by name through folder descriptors, exclusive renames, and removal of displaced files only
// after they were claimed into a private holding folder and proved to be what was recorded.
namespace DurableOutputFile {

// Output folder primitives. Nothing here follows a symbolic link; an absent entry is a normal result.
std::string regularEntryName(const std::filesystem::path& url);
FileDescriptor openRegularCommitDirectory(const std::filesystem::path& url, FileSystem&);
DurableTemporaryIdentity regularDirectoryIdentity(int directory, FileSystem&);
std::optional<DurableTemporaryIdentity> regularEntryIdentity(const std::string& name, int directory, FileSystem&);
std::optional<std::uint32_t> regularEntryFlags(const std::string& name, int directory, FileSystem&);
std::optional<RegularCommitFileVersion> regularEntryVersion(const std::string& name, int directory, bool readsContent, FileSystem&);
void regularSyncFile(const std::string& name, int directory, const RegularCommitFileVersion& expectedVersion, FileSystem&);
void regularRenameExclusive(const std::string& fromName, int fromDirectory, const std::string& toName, int toDirectory, FileSystem&);
void regularSyncDirectory(int directory, FileSystem&);
bool isUnsupportedExclusiveRenameError(const std::exception&);
bool regularCommitLeftNamespaceUnchanged(const std::optional<RegularCommitFileVersion>& expectedDestinationVersion,
    const std::string& outputName, int outputParentFD, const std::optional<std::string>& recoveryName,
    const DurableTemporaryIdentity& temporaryIdentity, const std::string& temporaryName, int temporaryParentFD, FileSystem&);
std::filesystem::path regularEntryURL(const std::string& name, int directory, const std::filesystem::path& fallbackParent, FileSystem&);

// Temporary outputs and the pending-temporary registry.
inline constexpr const char* pendingTemporaryPathsKey = "durableOutputFile.pendingTemporaryPaths";
inline constexpr const char* replacementMarkerName = ".kestrovane-durable-output";
inline constexpr std::string_view replacementMarkerData = "Kestrovane durable output replacement folder v1\n";
inline constexpr std::string_view temporaryNamePrefix = ".kestrovane-durable-";
inline constexpr std::string_view replacementDirectoryPrefix = ".kestrovane-replacement-";

// Guards the registry's read-modify-write and the protected set; never held across a file-system
// call, a journal section or logging.
std::mutex& registryLock();
// Standardized paths never removed by removeTemporaryFile in this process. Use under registryLock.
std::set<std::string>& replacementFailureProtectedPaths();

std::filesystem::path temporaryReplacementURL(const std::filesystem::path& destination, FileSystem&, UserDefaults&,
    SharedRecoveryProcessLease*);
// The pending list as stored: text entries only. Read under registryLock.
std::vector<std::string> pendingTemporaryPaths(UserDefaults&);
void registerPendingTemporaryPaths(const std::vector<std::string>& paths, UserDefaults&);
void unregisterPendingTemporaryFile(const std::filesystem::path& temporaryURL, UserDefaults&);
// For a temporary that the journal names durably from now on (its building record written): the
// registry no longer needs it, and drops it with its next write instead of a write of its own (two
// flushes). Until then the stored list may still name it; a launch finds the journal's record for it
// and leaves it to the journal, or, once the record is gone, finds nothing there and clears it. A
// later unregistration of the path writes nothing; a registration of it again keeps it.
void handOverPendingTemporaryToJournal(const std::filesystem::path& temporaryURL, UserDefaults&);
void protectTemporaryFileAfterFailedReplacement(const std::filesystem::path& temporaryURL, UserDefaults&);
void resumeAutomaticTemporaryCleanup(const std::filesystem::path& temporaryURL, UserDefaults&);
bool removeTemporaryFile(const std::filesystem::path& temporaryURL, FileSystem&, UserDefaults&,
    const std::optional<DurableTemporaryIdentity>& expectedIdentity);
// A replacement folder is ours while it is a folder of this user with mode 0700 that holds the marker
// with its exact text. Removes the folder that holds `containing` when it is ours and holds nothing
// but the marker; answers whether it is gone (true also when there was none).
bool removeOwnedReplacementDirectoryIfEmpty(const std::filesystem::path& containing, FileSystem&);
// For the launch sweep, whose records name `containing` and whose writers have ended: as above, and
// besides removes a folder whose making a crash ended before its marker was written whole (the save's
// name form for the folder and for `containing`, this user's, open to nobody else, holding nothing or
// only a start of the marker). The save names its temporary before it makes the folder, so this is
// the one folder of ours that no marker proves.
bool removeSettledReplacementDirectoryIfEmpty(const std::filesystem::path& containing, FileSystem&);
// For the launch sweep, once the records of the folder's temporary are settled: removes, besides, the
// scratch folders that a rename probe interrupted before `leftoversBefore` left in it. Nothing when
// the folder is gone or `containing` lies in no replacement folder; else what it still holds besides
// the marker (empty when the folder itself could not be proved ours or be removed).
std::optional<std::vector<std::filesystem::path>> removeSettledReplacementDirectory(const std::filesystem::path& containing,
    FileTime leftoversBefore, FileSystem&);
bool isOwnedMarkedReplacementTemporaryItem(const std::filesystem::path&, FileSystem&);
std::vector<std::string> migrateLegacyTemporaryPaths(const std::vector<std::string>& paths, DurableTemporaryJournal&, UserDefaults&);
bool permitsRecoveryMutation(UserDefaults&, SharedRecoveryProcessLease*);

// Unique and non-replacing commits.
std::filesystem::path commitTemporaryFileToUniqueOutput(const std::filesystem::path& temporaryURL,
    const std::filesystem::path& preferredOutputURL, FileSystem&, UserDefaults&, SharedRecoveryProcessLease*);
std::filesystem::path commitTemporaryFileWithoutReplacing(const std::filesystem::path& temporaryURL,
    const std::filesystem::path& destination, FileSystem&, UserDefaults&, const std::function<void()>& validateBeforeCommit,
    SharedRecoveryProcessLease*);
bool isFileExistsError(const std::exception&);
void makeUserOutputVisible(const std::filesystem::path&);
std::optional<std::filesystem::path> restoreOriginalItemAfterFailedReplacementIfNeeded(const std::exception& error,
    const std::filesystem::path& outputURL, FileSystem&);

// The regular-file commit: a new output published by one exclusive rename; an existing one replaced
// in journaled steps with the old file kept under a recovery name until the new one is proved.
inline constexpr std::string_view regularRecoveryNamePrefix = ".kestrovane-output-recovery-";

// A published output between the checks of a commit; each check replaces the version it accepted.
struct RegularOutputPublication {
    std::filesystem::path outputURL;
    RegularCommitFileVersion version;
};

ExportedFile commitTemporaryRegularFile(const std::filesystem::path& temporaryURL, const std::filesystem::path& destination, FileSystem&,
    UserDefaults&, DurableTemporaryJournal&, const std::function<void()>& validateBeforeCommit, SharedRecoveryProcessLease*);
std::string regularRecoveryName(const std::filesystem::path& destination);
void validateRegularFileDestination(const std::filesystem::path& url, FileSystem&);
// Runs the check away from the caller's thread, on the runner given or else on the shared worker pool,
// and waits for its answer: the check's own error, or OperationCancelledError for a caller stopped
// before or during the check (whatever the check said) and for a check the runner dropped unrun.
// Called from a task of the shared pool, it holds that thread while it waits.
using BackgroundRunner = std::function<void(std::function<void()>)>;
void validateRegularFileDestinationInBackground(const std::filesystem::path& url, std::stop_token caller,
    const std::function<void(const std::filesystem::path&)>& validate = {}, const BackgroundRunner& runner = {});

RegularCommitFileVersion verifyRegularOutputPublication(const RegularOutputPublication&, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, const DurableTemporaryIdentity& outputParentIdentity, FileSystem&);
ExportedFile savedOutputAfterCleanupFailure(const RegularOutputPublication&, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, const DurableTemporaryIdentity& outputParentIdentity, const std::string& recoveryName,
    const std::vector<std::filesystem::path>& additionalRecoveryURLs, const DurableTemporaryJournal&, const std::exception& underlyingError,
    FileSystem&);
RegularOutputPublication finishRegularCommit(const std::filesystem::path& temporaryURL, const RegularCommitFileVersion& temporaryVersion,
    const std::string& temporaryName, int temporaryParentFD, const std::string& outputName, int outputParentFD,
    const std::filesystem::path& outputParentURL, FileSystem&, UserDefaults&);
std::optional<std::filesystem::path> rollbackRegularDestination(const std::string& recoveryName, const DurableTemporaryIdentity& expectedIdentity,
    const std::string& outputName, int outputParentFD, const std::filesystem::path& fallbackParent, FileSystem&);
ExportError regularCommitRecoveryError(const std::filesystem::path& temporaryURL, const std::string& temporaryName, int temporaryParentFD,
    const std::string& outputName, int outputParentFD, const std::filesystem::path& outputParentURL, const std::optional<std::string>& recoveryName,
    const std::vector<std::filesystem::path>& additionalRecoveryURLs, UserDefaults&, const std::exception& underlyingError,
    bool temporaryWasPublished, FileSystem&);

// Bookkeeping after a project package was installed by one rename (exclusive, swap, or the fallback
// that first moved the older package to a recovery name). The displaced package is removed, through
// the launch sweep's claim, only when its identity and its schema-3 version prove it is the one
// recorded before the rename; otherwise it is kept as recovery and its temporary protected from
// clean-up for the rest of the process. None of these throws: failures are logged and keep data.
// `defaults` is the recovery defaults store that holds the pending-temporary registry.
void completeAtomicRenameInstallation(const std::filesystem::path& temporaryURL, const std::filesystem::path& installedURL,
    bool displacedItemAtTemporaryURL, const std::optional<std::filesystem::path>& displacedRecoveryURL,
    const std::optional<DurableTemporaryIdentity>& expectedDisplacedIdentity,
    const std::optional<ProjectBundleDurableVersion>& expectedDisplacedProjectVersion, FileSystem&, UserDefaults& defaults,
    DurableTemporaryJournal&);
void preserveProjectRecovery(const std::filesystem::path& temporaryURL, const std::optional<std::filesystem::path>& recoveryURL,
    DurableTemporaryJournal&, UserDefaults& defaults);
void noteProjectDisplacedRecovery(const std::filesystem::path& temporaryURL, const std::filesystem::path& recoveryURL, DurableTemporaryJournal&);
void removeProjectJournalRecord(const std::filesystem::path& temporaryURL, DurableTemporaryJournal&);

// Cleanup claims: a displaced file is moved into ".kestrovane-cleanup-<UUID>/artifact" beside it and
// proved before it is unlinked.
inline constexpr std::string_view cleanupHoldingPrefix = ".kestrovane-cleanup-";
inline constexpr const char* cleanupArtifactName = "artifact";

std::filesystem::path makeRegularCleanupClaimURL(const std::string& besideName, int directory,
    const std::filesystem::path& fallbackParent, FileSystem&);
void removeQuarantinedRegularFile(const std::string& name, const RegularCommitFileVersion& expectedVersion,
    const std::filesystem::path& claimURL, int directory, const std::filesystem::path& fallbackParent, FileSystem&);
FileDescriptor openOrCreateRegularCleanupHoldingDirectory(const std::string& name, int directory, FileSystem&);
void validateRegularCleanupHoldingDirectory(int holding, const std::string& name, int directory, FileSystem&);
void removeRegularCleanupHoldingDirectoryIfEmpty(const std::string& name, int directory, FileSystem&);
void validateRegularCleanupEntry(const std::string& name, const RegularCommitFileVersion& expectedVersion, int directory, FileSystem&);
std::vector<std::filesystem::path> regularCleanupRecoveryURLs(const std::filesystem::path& sourceURL,
    const std::filesystem::path& claimURL, const std::filesystem::path& holdingURL, FileSystem&);

}

}
