#pragma once

#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"

#include <cstdint>
#include <vector>

namespace kestrovane {

// What an editor's own successful save at a path proves to the next save there: which request
// installed the package, what it looked like right after, and how to move requests captured against
// earlier packages onto it (newest first). Kept in memory per canonical destination path.
struct ProjectSaveCommitToken {
    std::uint64_t requestSequence = 0;
    ProjectBundleIO::ValidatedProjectBundleVersion validatedVersion;
    std::vector<ProjectSaveInputLeaseHandoff::BundleInputRebase> bundleInputRebases;

    bool operator==(const ProjectSaveCommitToken&) const = default;
};

}
