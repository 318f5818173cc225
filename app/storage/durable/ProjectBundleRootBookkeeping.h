#pragma once

#include "app/storage/durable/DurableFileMetadataVersion.h"
#include "platform/fs/FileSystem.h"

#include <array>
#include <string_view>

namespace kestrovane {

// The system's own bookkeeping on a package root, which checks must not take for a change made by
// someone else and which must never be copied onto a new root.
//
// On Linux the kernel's own attribute namespaces are system-managed: "security.*" (labels),
// "system.*" (views of the access lists, which reach a metadata version through its own ACL part)
// and "trusted.*". There are no provider packages, Finder information or access grants here, so
// the provider state is always false and the new-package flag writes nothing; their checks stay.
namespace ProjectBundleRootBookkeeping {

inline constexpr std::array<std::string_view, 0> systemManagedAttributeNames {};
inline constexpr std::array<std::string_view, 3> systemManagedAttributePrefixes { "security.", "system.", "trusted." };

// Names compare as bytes, with case.
bool isSystemManagedAttributeName(std::string_view name);

// The version of the root's attributes and ACL without the system-managed names. PosixError when the
// descriptor cannot be examined.
DurableFileMetadataVersion metadataVersion(int descriptor, bool excludingNewPackageAccessGrant, FileSystem& = FileSystem::real());
// As above, starting from the descriptor's status the caller has just taken.
DurableFileMetadataVersion metadataVersion(int descriptor, bool excludingNewPackageAccessGrant, FileSystem&, const FileStatus& statusJustTaken);

// Whether the descriptor is a file provider's package. PosixError when it cannot be examined.
bool hasProviderPackageState(int descriptor, FileSystem& = FileSystem::real());

}

}
