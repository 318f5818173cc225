#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileStatus.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

struct ProjectBundleDisplacementEvidence;

namespace ProjectBundleIO {

// One directory object, whatever its path: the full 64-bit device number and the inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    static FileIdentity of(const FileStatus&);
    static FileIdentity of(const FileSnapshot&);

    bool operator==(const FileIdentity&) const = default;
};

// What a save saw at its destination: the folder that contains it, the package folder there (none
// for a new location) and the package fingerprint (none for a new location). Two snapshots are equal
// only when every present part is present in both and equal.
struct SaveDestinationSnapshot {
    FileIdentity parentIdentity;
    std::optional<FileIdentity> identity;
    std::optional<StoredBytes> manifestFingerprint;

    bool operator==(const SaveDestinationSnapshot&) const = default;
};

// A destination checked when its save was queued: the URL as the caller gave it, its canonical form
// and the snapshot the check returned.
struct PreparedSaveDestination {
    Url requestedURL;
    Url canonicalURL;
    SaveDestinationSnapshot enqueueSnapshot;

    bool operator==(const PreparedSaveDestination&) const = default;
};

// A package version this application validated or installed itself; a later check of the same
// package finding it unchanged need not load it again.
struct ValidatedProjectBundleVersion {
    Url bundleURL;
    SaveDestinationSnapshot snapshot;

    bool operator==(const ValidatedProjectBundleVersion&) const = default;
};

// What a commit installed and verified.
struct VerifiedProjectBundleInstallation {
    Url installedURL;
    SaveDestinationSnapshot installedDestinationSnapshot;

    bool operator==(const VerifiedProjectBundleInstallation&) const = default;
};

// Whether an earlier package moved aside by a commit may be removed: nothing is there, it is the
// expected package unchanged, or anything else (a failed read included).
enum class DisplacedRecoveryVerification { missing, matched, changed };

// The key of a destination: its parent folder standardized with every symbolic link resolved (as far
// as the folders exist), and the last component appended as written, never resolved. Never fails.
Url canonicalDestinationURL(const Url&);

// Destination reads. None of them follows a symbolic link; a failing call is PosixError.

// The status of whatever is at the URL's path; nothing when nothing is there.
std::optional<FileStatus> fileInfoWithoutFollowingSymlinks(const Url&, FileSystem& = FileSystem::real());
// The descriptor's identity; nothing when it is not a directory.
std::optional<FileIdentity> directoryIdentity(int descriptor, FileSystem& = FileSystem::real());
// The identity of the directory under the name; nothing when nothing is there; anything other than
// a directory (a link included) is invalidSaveDestination.
std::optional<FileIdentity> entryIdentity(const std::string& name, int directory, FileSystem& = FileSystem::real());
// Device, inode, file type, size and modification time; compared within one call, never stored.
std::string metadataSignature(const FileStatus&);

inline constexpr std::string_view bundleFingerprintTag = "kestrovane-package-bundle-fingerprint-v1";
static_assert(bundleFingerprintTag.size() == 40);

// The package fingerprint: the manifest fingerprint of "project.json", "media" and "backgrounds"
// together with the root's stable fingerprint. The callees' errors pass on.
StoredBytes bundleManifestFingerprint(const Url& bundleURL, bool requireAppOwnedFiles, bool excludingNewPackageAccessGrant,
    FileSystem& = FileSystem::real());

// Describes a destination: its parent directory and, when a package is there, the package folder and
// its fingerprint, read between two checks of both so that a change meanwhile is invalidSaveDestination.
// Something other than a directory at the destination, or a parent that is not a directory, is
// invalidSaveDestination; a top-level folder or link in the package is unsupportedTopLevelEntry;
// other failures pass on.
SaveDestinationSnapshot saveDestinationSnapshot(const Url& destination, bool requireAppOwnedFiles, FileSystem& = FileSystem::real());

// Whether a save may write at the URL: a new location in an existing directory, or an existing
// package of this application that opens as a valid project (not loaded again when it is still the
// version given as previously validated). Answers the snapshot of the canonical destination.
// A top-level folder or link in the package is unsupportedTopLevelEntry; every other failure,
// whatever its kind, is invalidSaveDestination.
SaveDestinationSnapshot validatedSaveDestinationSnapshot(const Url&, const std::optional<ValidatedProjectBundleVersion>& previouslyValidated,
    FileSystem& = FileSystem::real());

// The canonical form of the requested URL validated as above, kept with the URL as given.
PreparedSaveDestination prepareSaveDestination(const Url& requestedURL, const std::optional<ValidatedProjectBundleVersion>& previouslyValidated,
    FileSystem& = FileSystem::real());

// Whether a save may write at the URL; the validation's error when not.
void validateSaveDestination(const Url&, FileSystem& = FileSystem::real());

// The snapshot of a package a commit just installed (app-owned files required), which must carry the
// expected fingerprint; invalidSaveDestination otherwise. With allowNewPackageAccessGrant a
// fingerprint that differs only by the system's access grant is accepted too, when the package read
// again still gives the same snapshot. `describeInstalled` reads the snapshot; saveDestinationSnapshot
// with app-owned files required when empty.
SaveDestinationSnapshot verifiedInstalledDestinationSnapshot(const Url& installedURL, const StoredBytes& expectedManifestFingerprint,
    bool allowNewPackageAccessGrant, const std::function<SaveDestinationSnapshot(const Url&)>& describeInstalled = {},
    FileSystem& = FileSystem::real());

// Whether the earlier package at the location is still exactly the one the save displaced: the same
// object as the evidence names, with the identity and fingerprint it had as the save's destination.
// Never fails: a failing read is `changed`.
DisplacedRecoveryVerification verifyDisplacedRecoveryForCleanup(const Url& location, const SaveDestinationSnapshot& matching,
    const ProjectBundleDisplacementEvidence& evidence, FileSystem& = FileSystem::real()) noexcept;

}

}
