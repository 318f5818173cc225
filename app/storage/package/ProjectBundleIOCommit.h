#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/AtomicRenameCapabilities.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <exception>
#include <functional>
#include <string>

namespace kestrovane {

class DurableTemporaryJournal;
class FileCoordinator;
class Log;
class UserDefaults;

// Installing a finished temporary package at its destination.
namespace ProjectBundleIO {

using AtomicRenameCapabilities = kestrovane::AtomicRenameCapabilities;

// The logger of the commits (category "ProjectBundleAtomicCommit").
const Log& projectBundleAtomicLogger();

// The atomic rename modes: `exclusive` refuses an existing target (RENAME_NOREPLACE), `swap`
// exchanges two existing entries (RENAME_EXCHANGE).
enum class AtomicRenameMode { exclusive, swap };

// Renames one entry to another, each a single name in its folder, in the given mode. Fails with the
// PosixError of renameat2.
void renameEntry(const std::string& name, int directory, const std::string& targetName, int targetDirectory, AtomicRenameMode,
    FileSystem&);

// fsync of an open folder. Fails with a PosixError.
void synchronizeDirectoryDescriptor(int directory, FileSystem&);

// Opens a folder without following a link (O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC) and
// checks through the descriptor that it is one: anything else is invalidSaveDestination. Failing
// calls are PosixError.
FileDescriptor openDirectoryDescriptor(const Url&, FileSystem&);

// Whether a rename failed because the mount has no such mode (EINVAL, EOPNOTSUPP or ENOSYS from
// renameat2), so that the commit may fall back to non-atomic moves.
bool isUnsupportedAtomicRenameError(const std::exception&);

// What the destination's volume can rename atomically, asked with a folder on that volume and a
// folder on the same volume in which renames may be tried.
using VolumeRenameCapabilities = std::function<AtomicRenameCapabilities(int volumeDirectory, int scratchDirectory, FileSystem&)>;

// What a commit works with besides the packages, the journal and the file system. A member left
// empty is the process's own.
struct ProjectBundleCommitEnvironment {
    // The recovery defaults store; the current recovery namespace's store when none.
    UserDefaults* recoveryDefaults = nullptr;
    // Coordinates the write of the destination with the process's other writers and grants the URL
    // to write; a coordinator of the commit's own when none.
    FileCoordinator* fileCoordinator = nullptr;
    // What the destination's volume can rename atomically; the process's probe, which tries each
    // mount once, when none.
    VolumeRenameCapabilities volumeRenameCapabilities;
    // Describes the package a commit installed; the package read from disk with app-owned files
    // required when none.
    std::function<SaveDestinationSnapshot(const Url&)> installedDestinationSnapshot;
};

// Installs a finished temporary package at its canonical destination under coordinated writing of
// the destination. Inside the coordination the granted destination is made canonical again, handed
// to the authorization, and the destination and the temporary package must still be what the save
// recorded (`matching`, `temporaryBundleIdentity`), else invalidSaveDestination before anything is
// journaled. Then the atomic commit below runs. A coordination that produced neither a result nor an
// error fails with FileError fileWriteUnknown. Runs on the save's worker thread, never the main thread.
VerifiedProjectBundleInstallation coordinatedCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity,
    const std::function<void(const Url&)>& authorizeCoordinatedDestination, const StoredBytes& expectedInstalledManifestFingerprint,
    DurableTemporaryJournal& durableTemporaryJournal, const ProjectBundleCommitEnvironment& = {}, FileSystem& = FileSystem::real());

// The journaled atomic install: an exclusive rename for a new package, an exchange with the earlier
// package for a replacement, flushed and verified afterwards; the earlier package is removed only when
// it is proved unchanged. Once a rename has happened nothing is renamed back: a failed verification
// keeps both packages, journaled and protected, and fails with saveOutcomeUnknown. Where the mount
// lacks the mode the case needs, or the rename reports it unsupported, the fallback commit runs.
VerifiedProjectBundleInstallation atomicCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity, const StoredBytes& expectedInstalledManifestFingerprint,
    DurableTemporaryJournal& durableTemporaryJournal, const ProjectBundleCommitEnvironment& = {}, FileSystem& = FileSystem::real());

// The install without atomic renames: a move that never replaces for a new package; for a
// replacement, the earlier package moved aside to ".kestrovane-displaced-<UUID>.kestrovane" beside the
// destination and the temporary package moved into its place. The parent descriptors are borrowed.
// The environment's coordinator and rename capabilities are not used.
VerifiedProjectBundleInstallation fallbackCommitTemporaryBundle(const Url& temporaryBundle, const Url& destination,
    const SaveDestinationSnapshot& matching, const FileIdentity& temporaryBundleIdentity, int temporaryParentFD, int destinationParentFD,
    const StoredBytes& expectedInstalledManifestFingerprint, DurableTemporaryJournal& durableTemporaryJournal,
    const ProjectBundleCommitEnvironment& = {}, FileSystem& = FileSystem::real());

// The name of the fallback's displaced package: ".kestrovane-displaced-", a new upper-case UUID and
// ".kestrovane" (69 characters).
std::string makeDisplacedBundleName();

}

}
