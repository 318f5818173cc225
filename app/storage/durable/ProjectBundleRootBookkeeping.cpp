#include "app/storage/durable/ProjectBundleRootBookkeeping.h"

#include <algorithm>
#include <unistd.h>

namespace kestrovane::ProjectBundleRootBookkeeping {

bool isSystemManagedAttributeName(std::string_view name)
{
    auto equals = [&](std::string_view managed) { return name == managed; };
    auto beginsWith = [&](std::string_view prefix) { return name.starts_with(prefix); };
    return std::ranges::any_of(systemManagedAttributeNames, equals) || std::ranges::any_of(systemManagedAttributePrefixes, beginsWith);
}

DurableFileMetadataVersion metadataVersion(int descriptor, bool excludingNewPackageAccessGrant, FileSystem& fileSystem)
{
    return metadataVersion(descriptor, excludingNewPackageAccessGrant, fileSystem, fileSystem.status(descriptor));
}

DurableFileMetadataVersion metadataVersion(int descriptor, bool excludingNewPackageAccessGrant, FileSystem& fileSystem, const FileStatus& statusJustTaken)
{
    // No access grant exists here: the flag is kept for callers that pass it, and excludes nothing.
    (void)excludingNewPackageAccessGrant;
    // The provider state cannot move here (there is none), so it is not read around the capture: the
    // capture's own first and last reads are status reads of this descriptor, which fail as the state's
    // read would for a descriptor that cannot be examined.
    return DurableFileMetadataVersion::capture(descriptor, isSystemManagedAttributeName, fileSystem, statusJustTaken);
}

bool hasProviderPackageState(int descriptor, FileSystem& fileSystem)
{
    // The status read still proves the descriptor usable, as callers rely on its errors.
    (void)fileSystem.status(descriptor);
    return false;
}

}
