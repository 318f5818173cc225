#pragma once

#include "platform/fs/Url.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane {

// Name rules shared by the package reader, the writer's primitives and the managed URL policy. Every
// check fails with ProjectBundleError::invalidSaveDestination before any system call sees the name.
namespace ProjectBundleEntryName {

// A C call would read a name or path only up to a NUL byte and so act on another entry than the
// one checked; no name or path holding one reaches the system.
void requireNoNulByte(std::string_view nameOrPath);

// One entry directly inside a folder: not empty, not "." or "..", no "/", "\" or NUL.
void requireSafeSingleName(std::string_view);

// A file URL split into its folder (standardized: dot segments and doubled slashes removed, links
// kept) and its last component as written, so that ".../a/.." names the entry ".." of "a" and never
// "a" itself. Refuses URLs that name no local absolute path (Url::localFilePath), and paths holding NUL.
struct FolderAndName {
    std::filesystem::path folder;
    std::string name;
};
FolderAndName folderAndName(const Url&);

// The name a new entry tries on its attempt'th try when the ones before were taken: the preferred
// name itself, then "stem_1.ext", "stem_2.ext", ...
std::string numberedCandidate(const std::string& preferredName, int attempt);

}

}
