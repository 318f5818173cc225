#pragma once

#include "app/storage/StoredBytes.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <string_view>

namespace kestrovane {

// The metadata of a package root that a save carries from the old root to the new one, and the
// stable fingerprint of a root that the package fingerprint covers.
struct ProjectBundleRootMetadata {
    static constexpr std::string_view stableFingerprintTag = "kestrovane.package-root.stable.v1";
    static_assert(stableFingerprintTag.size() == 33);

    // A digest of the root's status (all but the change time and the system's tracked and hidden
    // flags) and of its metadata version. invalidSaveDestination when the root moved while it was read.
    static StoredBytes stableFingerprint(const Url& root, bool excludingNewPackageAccessGrant, FileSystem& = FileSystem::real());
};

}
