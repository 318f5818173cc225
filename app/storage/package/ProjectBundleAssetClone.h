#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <functional>
#include <optional>

namespace kestrovane {

// A copy-on-write clone of a managed asset into another folder: no data is copied, and the clone is
// proven to be a private, single-link, unchanged copy before it is kept. Where the file system cannot
// share extents, or the source is not a private file of this user, there is no clone (absent) and the
// caller copies the bytes; where something changed, it fails and removes what it made.
namespace ProjectBundleAssetClone {

// Test seams; production passes none.
struct Hooks {
    // Called at stage 0 (source checked, before the clone), 1 (clone opened), 2 (clone flushed)
    // and 3 (folder flushed) with the clone's URL (the destination at stage 0); may throw.
    std::function<void(int stage, const Url&)> stage;
    // errno values that replace the clone call and the metadata reset.
    std::optional<int> forcedCloneError;
    std::optional<int> forcedNormalizationError;
};

std::optional<Url> copyIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination,
    const Hooks& = {}, FileSystem& = FileSystem::real());

}

}
