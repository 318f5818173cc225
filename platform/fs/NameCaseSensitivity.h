#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// Whether names at an existing path are told apart by letter case. False on the file systems that fold
// case for every name (FAT, exFAT, NTFS, SMB shares) and in folders marked case-folding (the casefold
// inode flag of ext4, f2fs and tmpfs); true elsewhere. A file is judged by its folder, a folder by its
// own flag, which the names created in it inherit. Nothing when the answer cannot be read.
std::optional<bool> namesAreCaseSensitive(const std::string& existingPath);

}
