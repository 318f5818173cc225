#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// A copy-on-write clone of a managed asset into another folder: no data is copied, and the clone is
// proven to be a private, single-link, unchanged copy before it is kept. Where the file system cannot
// share extents, or the source is not a private file of this user, there is no clone (absent) and the
// caller copies the bytes; where something changed, it fails and removes what it made.
namespace ProjectBundleAssetClone {

std::optional<Url> copyIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination,
    FileSystem& = FileSystem::real());

// Whether the held file may share its data with a copy in the destination folder at all: it is the
// expected version, this user's private file (mode 0600, no flags, one link, no access list) on the
// folder's device, and the folder has no access list either.
bool permitsSharing(const ProjectBundleDescriptorSnapshot& source, const ProjectBundleDescriptorSnapshot& expected,
    const ProjectBundleDescriptorSnapshot& folder, int sourceDescriptor, int folderDescriptor, FileSystem&);

// Attributes the kernel or a security module keeps on every file; they carry nothing of the source.
bool isSystemAttribute(const std::string& name);

}

}
