#pragma once

#include "app/storage/ProjectBundleDurableVersion.h"

#include <filesystem>

namespace kestrovane {

class FileSystem;

// The version of a project package on disk: a walk through folder descriptors that follows no link,
// counting every entry (the package folder included) and digesting, for each entry below the folder,
// its relative path, type, size, modification time and content. The folder's own times stay out:
// moving the package into a cleanup claim may touch them.
namespace ProjectBundleDurableVersionCapture {

inline constexpr std::string_view manifestTag = "com.kestrovane.project-bundle-manifest.v1";

// Throws PosixError when the package cannot be walked or read, and when an entry changed during the
// walk; callers treat any failure as a change and keep the package.
ProjectBundleDurableVersion capture(const std::filesystem::path& package, FileSystem&);
ProjectBundleDurableVersion capture(const std::filesystem::path& package);

}

}
