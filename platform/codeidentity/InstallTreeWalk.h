#pragma once

#include "platform/fs/FileDescriptor.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace kestrovane::InstallTreeWalk {

// The tree's root folder, opened without following a link at its last component.
FileDescriptor openRoot(const std::string& path);

// The regular file at a relative path, opened component by component with O_NOFOLLOW, and its status.
// Throws InstallTreeError when any step is missing, or is not a folder or a regular file.
FileDescriptor openFile(int rootFd, std::string_view relativePath, struct stat& status);
// The same for a folder; not open when nothing is at the path. Throws InstallTreeError when something
// other than a folder is there or on the way.
FileDescriptor openFolderIfPresent(int rootFd, std::string_view relativePath);

// The bytes of the regular file at a relative path, opened as openFile does. Throws InstallTreeError
// as openFile does, or when the file is larger than maximumSize.
std::string readFile(int rootFd, std::string_view relativePath, std::size_t maximumSize);
// The same for a regular file the caller opened and checked, whose status is given, read from its
// start; the path names it in the error only.
std::string readOpenFile(int fd, const struct stat&, std::string_view relativePath, std::size_t maximumSize);

// Calls the visitor with every regular file below the folder, its path (the folder's relative path,
// given as prefix, joined to the file's path below it), open descriptor and status, in no particular
// order. Anything that is neither a folder nor a regular file throws InstallTreeError.
using Visitor = std::function<void(const std::string& relativePath, int fd, const struct stat&)>;
void visitFiles(int folderFd, const Visitor&, const std::string& prefix = {});

}
