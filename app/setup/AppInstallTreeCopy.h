#pragma once

#include <string>

namespace kestrovane {

// A faithful copy of an install tree, walked through folder descriptors: no symbolic link is ever
// followed, folders and files keep their permission bits, and file data moves with copy_file_range
// (a plain read and write where the two volumes cannot share it). Anything but folders and regular
// files stops the copy with a PosixError, as does every failed call; what was copied so far stays for
// the caller to remove.
namespace AppInstallTreeCopy {

// Copies the folder at sourcePath (its last component must not be a link) to the new entry `name` of
// the open folder, which must not exist yet.
void copy(const std::string& sourcePath, int destinationFolder, const std::string& name);

}

}
