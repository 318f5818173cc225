#pragma once

#include "platform/fs/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace kestrovane {

// Opening files that only trusted owners can have changed: every folder from "/" (or from an open
// folder) down to the file is opened without following a symbolic link and must satisfy the trust
// test, as must the file, so nobody outside it can swap anything on the way.
namespace TrustedPath {

// Whether a file's owner and mode leave it to those we trust.
using Trust = std::function<bool(const struct stat&)>;

// Owned by root or by the given user, and writable by nobody else by the owner-only write rule (a
// group-writable entry of the user's private group passes).
bool isOwnedByRootOrUser(const struct stat&, uid_t user);

// The folder at the path, component by component; an absolute path from "/" when startFd is
// negative, else a relative one below startFd (whose own trust the caller has checked). "." and ".."
// are refused. A folder on the way that root owns with the sticky bit (as /tmp) passes too; the
// folder reached must pass the trust test itself. Not open when any step fails.
FileDescriptor openFolder(const std::filesystem::path&, const Trust&, int startFd = -1);

// The first folder from "/" down to the absolute path that does not open as a real folder or fails the
// trust test as openFolder applies it; nothing when every one passes. For telling a person which
// folder to fix.
std::optional<std::filesystem::path> firstUntrustedFolder(const std::filesystem::path&, const Trust&);

// A trusted regular file in the open folder, opened for reading without following a link.
FileDescriptor openFile(int folderFd, const std::string& name, struct stat& status, const Trust&);

// A trusted regular file at an absolute path, its folders trusted too.
FileDescriptor openFile(const std::filesystem::path&, struct stat& status, const Trust&);

}

}
