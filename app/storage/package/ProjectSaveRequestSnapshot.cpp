#include "app/storage/package/ProjectSaveRequestSnapshot.h"

#include "app/storage/package/ProjectBundleAssetReadLease.h"

namespace kestrovane {

void ProjectSaveRequestSnapshot::releaseBundleAssetReadLeases() const
{
    for (const auto& [path, lease] : bundleAssetReadLeasesByPath) {
        if (lease)
            lease->release();
    }
}

}
