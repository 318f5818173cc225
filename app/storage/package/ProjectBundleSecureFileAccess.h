#pragma once

#include "app/storage/durable/StoredBytes.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

struct DurableTemporaryIdentity;
namespace ProjectBundleIO {
struct FileIdentity;
}

// How strictly a regular file is checked: any regular file, or one that only this user can have
// written (owner, one link, no group or other write bit, no extended access list), or such an asset
// of a managed directory, which may have a second name: a save carries an unchanged asset over by a
// link, and the new package shares it with the package it replaces until that one is gone.
enum class ProjectBundleRegularFileValidation { anyRegularFile, appOwned, appOwnedAsset };

// The writer's side of the package layer: reading, creating and copying files inside packages and
// the folders next to them relative to verified folder descriptors, never following a final
// symbolic link and never trusting a path twice. Separate from the reader's
// ProjectBundleDescriptorIO on purpose: each compares snapshots its own way.
//
// A failing system call throws PosixError; a failed check ProjectBundleError::invalidSaveDestination.
// Files this namespace creates are private single-link regular files of the current user, and they
// are removed again on failure only while their name still refers to them.
namespace ProjectBundleSecureFileAccess {

inline constexpr std::size_t copyBufferSize = 262'144;
inline constexpr std::size_t maximumDirectoryEntries = 4096;

// The writer's snapshot of an entry. A file it reads or copies must keep its identity, owner, link
// count, permission bits, size and times (sameOwnerLinksPermissionsSizeAndTimes); group, birth time,
// flags and the set-id and sticky bits may move meanwhile.
using Snapshot = FileSnapshot;

// Eleven decimal fields joined by ":" (the generation is left out): device, inode, file type, owner,
// link count, permission bits (the set-id and sticky bits aside), size and the modification and
// change times.
std::string manifestSignature(const Snapshot&);
// An asset's: the same without the link count and the change time, which move when a save links the
// asset into its new package and again when the package it replaced is removed, while the data stays.
std::string assetManifestSignature(const Snapshot&);

struct OpenedFile {
    FileDescriptor descriptor;
    Snapshot snapshot;
};

struct CreatedFile {
    FileDescriptor descriptor;
    std::string name;
};

Snapshot snapshot(int descriptor, FileSystem& = FileSystem::real());
// The entry itself (a link gives its own snapshot); nothing when there is no such entry.
std::optional<Snapshot> entrySnapshot(const std::string& name, int directory, FileSystem& = FileSystem::real());
// A directory opened by path, proven to be what the path names now.
FileDescriptor openVerifiedDirectory(const std::filesystem::path&, FileSystem& = FileSystem::real());
bool descriptorHasExtendedACL(int descriptor, FileSystem& = FileSystem::real());
void requireRegularFile(const Snapshot&, int descriptor, ProjectBundleRegularFileValidation, FileSystem& = FileSystem::real());
OpenedFile openRegularEntry(const std::string& name, int directory, ProjectBundleRegularFileValidation,
    FileSystem& = FileSystem::real());
FileDescriptor openDirectoryEntry(const std::string& name, int directory, FileSystem& = FileSystem::real());
// The names in the directory, unsorted, decoded as UTF-8 with U+FFFD in place of bad bytes (such a
// name then fails its lookup). More than maximumDirectoryEntries fails.
std::vector<std::string> directoryEntryNames(int directory, FileSystem& = FileSystem::real());
// The whole file from the descriptor's current offset, proven unchanged against the snapshot.
std::string readStableData(int descriptor, const Snapshot& expected, FileSystem& = FileSystem::real());
// A new private file that must not exist yet (EEXIST when it does), mode 0600 whatever the umask.
FileDescriptor createExclusiveRegularEntry(const std::string& name, int directory, FileSystem& = FileSystem::real());
// As createExclusiveRegularEntry under the preferred name or its first free numbered variant.
CreatedFile createUniqueRegularEntry(const std::string& preferredName, int directory, FileSystem& = FileSystem::real());
// The source's remaining bytes from its current offset to the destination's current offset.
void copyBytes(int from, int to, FileSystem& = FileSystem::real());
// Moves the entry aside under ".kestrovane-partial-<UUID>" and removes it there only when it is still
// the expected object; otherwise it goes back under its name. Never fails.
void unlinkEntryIfIdentityMatches(const std::string& name, int directory, const DurableTemporaryIdentity& expected,
    FileSystem& = FileSystem::real()) noexcept;
// Removes an entry this process just created through the descriptor it holds, when the name still
// refers to that object. Never fails.
void removeCreatedEntry(const std::string& name, int directory, int createdDescriptor, FileSystem& = FileSystem::real()) noexcept;

// Whole packages: "project.json" (or the given project file name) at the root, the managed
// directories (assets only, no folders inside) and any other top-level regular files.

// Appends the text and one line feed.
void appendManifestLine(std::string_view line, std::string& manifest);

// The SHA-256 digest of the package's canonical manifest: the root's metadata version, the project
// file's signature and content, and the signatures of every other top-level file, managed directory
// and asset, names in text order, all read once under identity and stability checks. A top-level
// entry that is not a regular file is ProjectBundleError::unsupportedTopLevelEntry naming it; a
// project file over 256 MiB is FileError fileReadTooLarge.
StoredBytes manifestFingerprint(const Url& root, const std::string& projectJSONName,
    const std::vector<std::string>& managedDirectoryNames, bool requireAppOwnedFiles, bool excludingNewPackageAccessGrant,
    FileSystem& = FileSystem::real());

// Proves that the project file and every entry of every managed directory are regular files (or
// app-owned ones) and that the root did not change meanwhile. Other top-level entries are not looked at.
void validateManagedLayout(const Url& root, const std::string& projectJSONName, const std::vector<std::string>& managedDirectoryNames,
    bool requireManagedDirectories, bool requireAppOwnedFiles, FileSystem& = FileSystem::real());

// Carries every top-level regular file of an old package that is not among the managed names into
// the new package, byte for byte under the same name as a private file, within maximumPreservedBytes
// in all. The old package must be the expected folder, and unchanged at the end in every field.
// Anything but a regular file at its top level fails with unsupportedTopLevelEntry naming it.
inline constexpr std::int64_t maximumPreservedBytes = 67'108'864;
void copyPreservedTopLevelItems(const Url& from, const Url& to, const ProjectBundleIO::FileIdentity& expectedBundleIdentity,
    const std::set<std::string>& managedNames, FileSystem& = FileSystem::real());

// Copies the regular file `from` into the folder of `to`, under the last component of `to` or its
// first free numbered variant, proving that neither the source nor the copy changed; returns the
// copy's URL.
Url copyStableRegularFile(const Url& from, const Url& to, FileSystem& = FileSystem::real());

}

}
