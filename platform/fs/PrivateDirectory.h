#pragma once

#include "platform/fs/FileDescriptor.h"

#include <optional>
#include <string>

namespace kestrovane {

class FileSystem;

// Opens the folder `name` in `directory`, creating it with mode 0700 (whatever the umask) when it is
// missing. The opened object must be a folder itself, never reached through a symbolic link, and
// owned by this process's user; anything else throws PosixError (ELOOP or ENOTDIR for a link or a
// file, EPERM for another owner), so that nothing private is ever written where another user could
// read it or swap it out. A folder that already exists keeps its mode.
FileDescriptor openOrCreatePrivateDirectoryAt(FileSystem&, int directory, const std::string& name);

// The same checks on a folder that must already exist: nothing when it is missing.
std::optional<FileDescriptor> openPrivateDirectoryIfPresent(FileSystem&, int directory, const std::string& name);

}
