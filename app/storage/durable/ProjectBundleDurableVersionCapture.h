#pragma once

#include "app/storage/durable/ProjectBundleDurableVersion.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

namespace kestrovane {

class FileSystem;
struct FileStatus;

// The version of a project package on disk: a depth-first walk through directory descriptors that
// follows no link, digesting for every entry its relative path, its whole status record (the package
// directory's change time and the system's tracked and hidden flags left out, so that moving the
// package aside keeps its version), the content digest of every regular file and the root's metadata
// version. Every listing and status is taken twice and must agree, so a package that changes during
// the capture fails rather than giving a mixed version.
namespace ProjectBundleDurableVersionCapture {

inline constexpr std::string_view manifestTag = "kestrovane.package-durable-version.v1";
static_assert(manifestTag.size() == 37);
inline constexpr std::string_view contentTag = "kestrovane.package-content.v1";
static_assert(contentTag.size() == 29);

inline constexpr std::uint64_t maximumEntryCount = 100'000; // the package directory included
inline constexpr int maximumDepth = 64;                     // levels below the package directory
inline constexpr std::size_t readBufferSize = 262'144;

// invalidSaveDestination for a changed, oversized or too deep package, a directory seen twice or an
// entry that is neither a directory nor a regular file; PosixError when a call fails. Only reads.
//
// The root "project.json" is digested whole and outside the content budget (the load bounds it);
// any other file whose ranges no longer fit the budget is digested by its size alone, so a package
// the load accepts always has a version.
ProjectBundleDurableVersion capture(const std::filesystem::path& package, FileSystem&);
ProjectBundleDurableVersion capture(const std::filesystem::path& package);

// The versions of two packages, each as capture gives it and with its errors, the second's window
// holding the whole first capture: its first checks come before the first capture and its walk after.
// A file both hold (a link) that the second walk finds as the first proved it, same object and same
// status, is not read twice: that read was made inside the second window too.
std::pair<ProjectBundleDurableVersion, ProjectBundleDurableVersion> captureTogether(const std::filesystem::path& first,
    const std::filesystem::path& second, FileSystem&);

// The content digest of one open regular file: its size and the bytes of its ranges, proven
// unchanged against its status. With requiresCompleteDigest the whole file is read and nothing is
// counted; otherwise the ranges are read and counted when they fit the budget after
// signatureBytesRead, and left out (the size alone) when they do not.
StoredBytes digestStableContents(int file, const FileStatus& expected, bool requiresCompleteDigest, std::int64_t& signatureBytesRead,
    FileSystem&);

}

}
