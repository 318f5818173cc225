#pragma once

#include "platform/fs/AtomicRenameCapabilities.h"

#include <exception>
#include <string>
#include <string_view>

namespace kestrovane {

class FileSystem;
class Log;

// Installing a finished temporary package at its destination.
namespace ProjectBundleIO {

using AtomicRenameCapabilities = kestrovane::AtomicRenameCapabilities;

// The stages at which a commit hands control to a test hook, in the order a commit reaches them.
enum class AtomicRenameTestingPhase {
    afterRename,
    afterInstalledValidationBeforeCleanup,
    afterValidationFailureOwnershipInspection,
};
std::string_view atomicRenameTestingPhaseName(AtomicRenameTestingPhase);

// The logger of the commits (category "ProjectBundleAtomicCommit").
const Log& projectBundleAtomicLogger();

// The atomic rename modes: `exclusive` refuses an existing target (RENAME_NOREPLACE), `swap`
// exchanges two existing entries (RENAME_EXCHANGE).
enum class AtomicRenameMode { exclusive, swap };

// Renames one entry to another, each a single name in its folder, in the given mode. Fails with the
// PosixError of renameat2.
void renameEntry(const std::string& name, int directory, const std::string& targetName, int targetDirectory, AtomicRenameMode,
    FileSystem&);

// fsync of an open folder. Fails with a PosixError.
void synchronizeDirectoryDescriptor(int directory, FileSystem&);

// Whether a rename failed because the mount has no such mode (EINVAL, EOPNOTSUPP or ENOSYS from
// renameat2), so that the commit may fall back to non-atomic moves.
bool isUnsupportedAtomicRenameError(const std::exception&);

}

}
