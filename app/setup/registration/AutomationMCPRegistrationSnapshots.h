#pragma once

#include "app/setup/registration/ACLSnapshot.h"
#include "app/setup/registration/ConfigurationFileAccess.h"
#include "app/setup/registration/ConfigurationSnapshot.h"
#include "app/setup/registration/XattrSnapshot.h"
#include "platform/fs/FileStatus.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>

// The one way the registration reads a file it edits, journals or copies, and the checks on the folder
// that holds it. Nothing here keeps state or takes a lock; every descriptor is closed before the answer.
namespace kestrovane::AutomationMCPRegistration {

// The largest file read: 4 MiB.
inline constexpr std::int64_t configurationByteLimit = 4'194'304;
inline constexpr std::size_t configurationReadChunkBytes = 16'384;
// How every file meant for reading is opened. Without O_NONBLOCK a FIFO put at the path would block
// the open, and with it a worker that holds a configuration lock, until someone writes to it; the
// descriptor's type is checked before anything is read.
inline constexpr int configurationReadOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
// The inode flags that a replacement written beside a file cannot take over. Compressed and encrypted
// come from the folder, so a replacement made beside the file has them too.
inline constexpr std::uint32_t protectiveFileFlags = FileFlags::immutable | FileFlags::appendOnly | FileFlags::noDump | FileFlags::verity;

// The file at the path, read whole through one descriptor whose identity is the same before and after
// the read. Absent (no data, no identity) when the file or its folder does not exist. Throws:
// - configurationIsSymbolicLink with the path when the file is a symbolic link;
// - configurationTooLarge with the path above 4 MiB;
// - configurationNotReadable with the path for a file the user may not open for reading;
// - unsupportedConfigurationMetadata with the path, unless allowUnsupportedMetadata, for a protective
//   flag, a set-user-ID, set-group-ID or sticky bit, any access-list entry beyond the mode bits, or an
//   attribute whose name is not one of allowedStagedXattrNames;
// - configurationReadFailed for a relative path, a folder that fails secureConfigurationDirectory
//   (a link among them), a file that is not regular, has further hard links, is not the user's or is
//   writable by anyone else, a failed call, and a file that changed while it was read.
// With allowUnsupportedMetadata the identity still records flags, lists and attributes, so that a later
// write sees any change to them.
ConfigurationSnapshot readSecureSnapshot(const std::filesystem::path& url, bool allowUnsupportedMetadata,
    const std::set<std::string>& allowedStagedXattrNames, const ConfigurationFileAccess& = {});

// Whether the folder, with pathInfo its status taken by the caller without following a link, is one the
// registration may keep files in: a folder of the user or of root that nobody else can write, which
// opens without a link as that same folder and whose access lists let nobody else in. Only the folder
// itself is judged, not its ancestors. Never throws.
bool secureConfigurationDirectory(const std::filesystem::path& directory, const FileStatus& pathInfo,
    const ConfigurationFileAccess& = {});

// Makes sure the folder exists and is secure: an existing one must pass secureConfigurationDirectory; a
// missing one (its own parent must exist) is created 0700 with no access list beyond its mode and then
// checked. Throws registrationWriteFailed, or what clearing the new folder's access list throws; a
// folder created stays when a later step fails.
void ensureConfigurationParent(const std::filesystem::path& directory, const ConfigurationFileAccess& = {});

// Equality without the status-change time: recovery still knows a file whose change time moved (a link
// count that went up and down, a backup tool's touch) but which is otherwise the one recorded.
bool transactionIdentityMatches(const ConfigurationFileIdentity&, const ConfigurationFileIdentity&);

// The access lists and carried attributes of an open file, and the identity they make with its status.
struct DescriptorInspection {
    ACLSnapshot acl;
    XattrSnapshot xattrs;
    ConfigurationFileIdentity identity;
};
// Throws what the metadata snapshots throw.
DescriptorInspection inspectDescriptor(int descriptor, const FileStatus&, FileSystem&);

// What no replacement file can carry over: a protective flag, or a set-user-ID, set-group-ID or sticky
// bit in the mode.
bool hasUnpreservableModeOrFlags(std::uint32_t mode, std::uint32_t flags);

// Whether the snapshots hold any access-list entry or an attribute outside the allowed names.
bool hasMetadataOutside(const ACLSnapshot&, const XattrSnapshot&, const std::set<std::string>& allowedNames);

}
