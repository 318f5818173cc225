#pragma once

#include "app/model/project/EditDraftOpenedBundleStamp.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane::EditDraftOpenedBundleSnapshot {

// The package's save-destination snapshot, but only while the package still carries the stamp the
// editor took when it loaded it: stamp, snapshot, identity match, stamp again. So a fingerprint is
// never attached to a package version other than the one that was loaded. Reads the disk and may take
// time (run it off the main thread); every failure gives none.
std::optional<ProjectBundleIO::SaveDestinationSnapshot> destinationSnapshot(const Url& of, const EditDraftOpenedBundleStamp& matching,
    FileSystem& = FileSystem::real());

}
