#include "app/storage/durable/ProjectBundleRootBookkeeping.h"

#include "app/model/project/ProjectBundleError.h"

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
    // No access grant exists here: the flag is kept for callers that pass it, and excludes nothing.
    (void)excludingNewPackageAccessGrant;
    bool providerState = hasProviderPackageState(descriptor, fileSystem);
    auto version = DurableFileMetadataVersion::capture(descriptor, isSystemManagedAttributeName, fileSystem);
    if (hasProviderPackageState(descriptor, fileSystem) != providerState)
        throw ProjectBundleError::invalidSaveDestination();
    return version;
}

bool hasProviderPackageState(int descriptor, FileSystem& fileSystem)
{
    // The status read still proves the descriptor usable, as callers rely on its errors.
    (void)fileSystem.status(descriptor);
    return false;
}

}
