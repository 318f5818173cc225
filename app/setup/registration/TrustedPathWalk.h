#pragma once

#include "platform/fs/FileDescriptor.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

// The steps the trusted path checks are made of: entries looked at without following a link, opened
// as what they were seen to be, and folders walked down one component at a time through descriptors,
// so that nothing can be swapped in between a look and the next step.
namespace kestrovane::AutomationMCPRegistration::TrustedPathWalk {

// An open entry with the status of the object opened.
struct OpenedEntry {
    FileDescriptor descriptor;
    struct stat status {};
};

// The path standardized when it is absolute and holds no NUL; nothing otherwise.
std::optional<std::string> absolutePath(const std::filesystem::path&);

// The same object (device, inode and type).
bool isSameObject(const struct stat&, const struct stat&);

// The folder `name` of the open folder `parent` (or a path, with AT_FDCWD): seen as a folder without
// following a link, then opened as the same folder.
std::optional<OpenedEntry> openDirectory(int parent, const char* name);

// The regular file at the absolute path, seen as one without following a link, then opened for
// reading as the same file, without following a final link and without blocking; nothing for
// anything else.
std::optional<OpenedEntry> openFile(const std::string& path);

// Walks from the open folder down the components, each of which must be a real folder (openDirectory)
// that passes the check; true when all do, or there are none.
bool walkDown(FileDescriptor from, const std::vector<std::string>& components, const std::function<bool(const OpenedEntry&)>& check);

}
