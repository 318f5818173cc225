#pragma once

#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "app/storage/package/ProjectBundleSaveIntent.h"
#include "app/storage/package/ProjectSaveRequestSnapshot.h"

#include <cstdint>
#include <string>

namespace kestrovane {

// One save waiting in an editor's serial save queue. Its content is replaced by a rebased copy before
// it runs when an earlier save of the same package installed a newer one.
struct QueuedProjectSaveRequest {
    ProjectSaveRequestSnapshot content;
    ProjectBundleIO::PreparedSaveDestination destination;
    std::string canonicalQueuePath; // the registry's canonical path of the destination; the token key
    std::uint64_t sequence = 0;     // strictly increasing per editor
    ProjectBundleSaveIntent intent = ProjectBundleSaveIntent::independentCopy;
};

}
