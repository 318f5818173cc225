#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/package/ProjectBundleManagedURLPolicy.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kestrovane {

// Reading a project package through open folder descriptors. Every name is resolved relative to its
// parent's descriptor, nothing follows a symbolic link, and every opened entry is proven to be the
// entry its name refers to by comparing the descriptor's snapshot with the name's.
//
// A failing system call throws PosixError; a failed check throws
// ProjectBundleError::invalidSaveDestination. An operation that succeeds hands its descriptors to the
// caller; one that fails closes what it opened; none closes a descriptor it was given.
// Every failed check of a save destination throws the one error the user is shown.
[[noreturn]] void refuseSaveDestination();
// Refuses unless two snapshots of one entry agree.
void requireSameSnapshot(const ProjectBundleDescriptorSnapshot&, const ProjectBundleDescriptorSnapshot&);

namespace ProjectBundleDescriptorIO {

inline constexpr std::size_t copyBufferSize = 262'144;

struct OpenedEntry {
    FileDescriptor descriptor;
    ProjectBundleDescriptorSnapshot snapshot;
};

struct CreatedEntry {
    FileDescriptor descriptor;
    std::string name; // the name actually used
};

ProjectBundleDescriptorSnapshot snapshot(int descriptor, FileSystem& = FileSystem::real());
// The path itself: a final symbolic link is described, not followed.
ProjectBundleDescriptorSnapshot pathSnapshotWithoutFollowingSymlink(const std::filesystem::path&, FileSystem& = FileSystem::real());
// The entry itself; the name is used as given (only a NUL byte is refused).
ProjectBundleDescriptorSnapshot entrySnapshot(const std::string& name, int parent, FileSystem& = FileSystem::real());

// Fails unless the name is one safe entry: not empty, ".", "..", and without "/", "\" or NUL.
void requireSafeEntryName(std::string_view);

// A directory opened by path whose descriptor matches the path's own snapshot (allowing the root
// bookkeeping the system does by itself). A final symbolic link is refused by the open.
OpenedEntry openRootDirectory(const std::filesystem::path&, FileSystem& = FileSystem::real());
OpenedEntry openDirectoryEntry(const std::string& name, int parent, FileSystem& = FileSystem::real());
// Opened without blocking, so a named pipe put where a file belongs is refused, not waited on.
OpenedEntry openRegularEntry(const std::string& name, int parent, FileSystem& = FileSystem::real());

// Exactly the bytes of the file the expected snapshot describes: read from offset 0 with positioned
// reads, no byte beyond the expected size, and the snapshot unchanged afterwards. A file that shrank
// gives PosixError EIO; one that grew or changed, invalidSaveDestination.
std::string readStableData(int descriptor, const ProjectBundleDescriptorSnapshot& expected, FileSystem& = FileSystem::real());

// A new private file (mode 0600 whatever the umask) under the preferred name or its first free
// numbered variant: "clip.mov", "clip_1.mov", ... 10,000 names in all, then FileError 516.
CreatedEntry createUniqueRegularEntry(const std::string& preferredName, int directory, FileSystem& = FileSystem::real());

// Every byte of the source from offset 0 (its file offset untouched) to the destination's current
// offset, through one buffer of copyBufferSize bytes.
void copyBytes(int from, int to, FileSystem& = FileSystem::real());

// Reading a whole package.

inline constexpr std::int64_t maximumProjectFileBytes = 268'435'456;
inline constexpr std::size_t maximumManagedReferences = 4096;
inline constexpr const char* projectFileName = ProjectDocument::fileName;
inline constexpr const char* mediaDirectoryName = "media";
inline constexpr const char* backgroundsDirectoryName = "backgrounds";

using ReferenceSet = std::unordered_set<ProjectBundleManagedURLPolicy::Reference>;

// Turns the bytes of "project.json" into the caller's value (kept by the step itself) and answers
// the managed files to capture.
using DecodeStep = std::function<ReferenceSet(const std::string& projectFileBytes)>;

// The secure read of a package: the root and "project.json" opened without following links,
// the file read stably (at most maximumProjectFileBytes), decoded, every referenced managed file
// captured and checked again, and the package checked once more at the end. Nothing is narrowed.
ProjectBundleSourceProvenance readBundle(const Url& bundleURL, const DecodeStep&, FileSystem& = FileSystem::real());
// The provenance of a package whose references the caller already knows; the bytes are not decoded.
ProjectBundleSourceProvenance captureProvenance(const Url& bundleURL, const ReferenceSet& references,
    FileSystem& = FileSystem::real());

// The managed directories and referenced assets of an open package, as recorded for a provenance.
struct CapturedPackage {
    std::map<std::string, ProjectBundleDescriptorSnapshot> directories;
    std::map<std::string, ProjectBundleSourceProvenance::Asset> assets; // by canonical path
};

// "media" then "backgrounds", names in text order. An absent referenced file is missingMedia (or
// iCloudOffloaded for an undownloaded placeholder); an absent directory without references is skipped.
CapturedPackage captureManagedDirectories(int bundle, const Url& bundleURL, const ReferenceSet&, FileSystem& = FileSystem::real());
// Opens everything captured once more and proves nothing moved.
void validateCapturedManagedAssets(const CapturedPackage&, int bundle, const Url& bundleURL, FileSystem& = FileSystem::real());

}

}
