#include "app/storage/ProjectSaveRequestSnapshot.h"

#include "app/storage/ProjectBundleAssetReadLease.h"

namespace kestrovane {

void ProjectSaveRequestSnapshot::releaseBundleAssetReadLeases() const
{
    for (const auto& [path, lease] : bundleAssetReadLeasesByPath) {
        if (lease)
            lease->release();
    }
}

}
